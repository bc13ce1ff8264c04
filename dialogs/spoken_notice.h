#pragma once

class QString;
class QWidget;

// Tells a screen reader a short text about a change in a control ("V(7) added" about the list
// of arrays), without moving the focus. Screen readers speak of the control that holds the
// focus, so the text comes from that control when it is in the same window, and from the
// changed control otherwise. Does nothing while no assistive technology listens.
//
// Qt 6.8 and later send it as an announcement. Qt 6.4 has none, and the screen reader of
// Debian 12, Orca 43, speaks neither Qt's name nor its description changes, which come
// without their text; what Orca speaks for the focused control without a key to explain it is
// a description change that carries its text. So the text goes to the accessibility bus as
// the control's new description, over the connection Qt's bridge opened there, so that it
// comes from the control itself; Qt's own description change follows at once, and a client
// that asks after that reads the control's real description again.
void TellScreenReader(QWidget& changed, const QString& text);
