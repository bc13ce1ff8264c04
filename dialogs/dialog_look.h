#pragma once

#include <QFont>
#include <QMessageBox>

class QString;
class QWidget;

// Fonts of the dialogs, of the program's families (display/text_faces.h) at the sizes the
// dialogs were laid out for.
QFont SansFontOfPoints(int points);      // Tahoma
QFont SansFontOfPixels(int pixels);      // Tahoma
QFont MonospaceFontOfPixels(int pixels); // Consolas
QFont ListFontOfPixels(int pixels);      // the MS Gothic face, a monospaced one

// Places a top-level widget so that it is centred on its parent's window and lies on the
// screen the parent is on. Without a parent the widget is left where it is.
void CentreOnParent(QWidget& dialog);

// A message box titled "ZT-9" with an OK button: the text, and below it, when given, the
// detail. Both are plain text, so a "<" quoted from a file shows as it is. The box is as wide
// as its longest line and its title need, up to half the screen: a path in it is never broken
// in two, and the title is not cut short beside the window manager's buttons.
void ShowFittedMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                       const QString& detail = QString());

// A plain message box, as the dialogs report a user's error: the fixed text, and below it, when
// given, the detail of what went wrong.
void ShowPlainMessage(QWidget* parent, const QString& text, const QString& detail = QString());

// Widens a message box's text as ShowFittedMessage does; for boxes built elsewhere.
void FitMessageBoxToText(QMessageBox& box);
