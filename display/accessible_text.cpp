/*
 * Answers the text queries that need only WholeText(), which is asked afresh on each call.
 */
#include "display/accessible_text.h"

#include <algorithm>

RAccessibleText::RAccessibleText(QWidget* widget, QAccessible::Role role)
    : QAccessibleWidget(widget, role) {}

void* RAccessibleText::interface_cast(QAccessible::InterfaceType type) {
    // The cast adjusts the pointer to the second base class, which is impossible once it is a
    // void*.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

int RAccessibleText::characterCount() const {
    return static_cast<int>(WholeText().size());
}

QString RAccessibleText::attributes(int /*offset*/, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}

// With a size of 5, ends of -1 and 9 both give 5, and 3 stays 3.
int RAccessibleText::EndWithin(int endOffset, int size) {
    return endOffset < 0 ? size : std::min(endOffset, size);
}
