#pragma once

#include "display/accessible_text.h"

class REditBox;

// An edit box as assistive technology sees it: an editable text holding what the box shows,
// named by its label. It stands in for Qt 6.4's own reading of a line edit for the text
// attributes' sake (RAccessibleText): with Qt's, Orca read "%.12g" as "%.12", and a lone "v"
// not at all.
class RAccessibleEditBox : public RAccessibleText, public QAccessibleEditableTextInterface {
public:
    explicit RAccessibleEditBox(REditBox* box);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text kind, const QString& text) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    QString WholeText() const override;
    REditBox& Box() const;
    // An offset range clamped to the shown text, start first.
    void Clamp(int& startOffset, int& endOffset) const;
};

// Makes Qt give every REditBox an RAccessibleEditBox. Installed once, by the first box.
void InstallEditBoxAccessibility();
