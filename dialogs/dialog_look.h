#pragma once

#include <QFont>

class QString;
class QWidget;

// Fonts of the dialogs. Each asks for the face the dialogs were laid out for first and names
// Debian's faces of the same role after it, with a style hint as the last resort, so the
// layout keeps its proportions where only DejaVu is installed.
QFont SansFontOfPoints(int points);      // Tahoma
QFont SansFontOfPixels(int pixels);      // Tahoma
QFont MonospaceFontOfPixels(int pixels); // Consolas
QFont ListFontOfPixels(int pixels);      // the MS Gothic face, a monospaced one

// Places a top-level widget so that it is centred on its parent's window and lies on the
// screen the parent is on. Without a parent the widget is left where it is.
void CentreOnParent(QWidget& dialog);

// A plain message box with an OK button, as the dialogs report a user's error: the fixed text,
// and below it, when given, the detail of what went wrong.
void ShowPlainMessage(QWidget* parent, const QString& text, const QString& detail = QString());
