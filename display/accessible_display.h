#pragma once

#include "display/accessible_text.h"

class RCalcPanel;

// The display as assistive technology sees it: a text of the three rows (RDisplayText's
// ShownText) with the cursor as its caret, named by the panel's accessible name, and described
// by what the indicator strip shows. Each character's rectangle is its cell on the screen, so a
// magnifier follows the caret.
//
// The display moves its cursor only by the calculator's keys: the caret cannot be set and no
// text can be selected from outside. In the answer state the rows that show the answer are
// its selection.
class RAccessibleDisplay : public RAccessibleText {
public:
    explicit RAccessibleDisplay(RCalcPanel* panel);

    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;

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

private:
    QString WholeText() const override;
    const RCalcPanel& Panel() const;
};

// Makes Qt give every RCalcPanel an RAccessibleDisplay. Installed once, by the first panel.
void InstallDisplayAccessibility();
