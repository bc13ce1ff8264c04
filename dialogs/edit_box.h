#pragma once

#include <QLineEdit>
#include <QRect>

// An edit box of the dialogs: Qt's line edit, read by assistive technology through
// RAccessibleEditBox, with two changes to the order of what a screen reader hears:
// - entering the box by Tab or a mnemonic selects its text after the focus has been told,
//   not before: told the other way round, Orca takes the caret's news for the focus and the
//   focus itself for one it already knew, and says nothing (Tab into an empty box was silent);
// - leaving the box keeps its selection, as Qt does when the window goes inactive, instead of
//   clearing it on the way out, which Orca reads as "unselected" just before the next control.
class REditBox : public QLineEdit {
    Q_OBJECT

public:
    explicit REditBox(QWidget* parent);
    REditBox(const QString& text, QWidget* parent);

    // Where the character at offset of the shown text is drawn, in the box's coordinates; an
    // offset at the end is the caret's place after the last character.
    QRect CharacterRect(int offset) const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
