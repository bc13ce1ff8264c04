#pragma once

#include <QAccessibleWidget>

// A widget that assistive technology reads as a plain text, as the display and the dialogs'
// edit boxes are: what the two readings share. Offsets come as AT-SPI sends them, where an
// end of -1 means "to the end". The text has no attributes, one span from its first character
// to its last: Qt 6.4's own readings report an empty span at every offset, and Orca, which
// reads a line span by span, then drops its last character ("%.12g" read as "%.12").
class RAccessibleText : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    void* interface_cast(QAccessible::InterfaceType type) override;
    int characterCount() const override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

protected:
    RAccessibleText(QWidget* widget, QAccessible::Role role);

    // The text as it is read, whole.
    virtual QString WholeText() const = 0;
    // An end offset within a text of size characters: a negative end, or one beyond the text,
    // is its end.
    static int EndWithin(int endOffset, int size);
};
