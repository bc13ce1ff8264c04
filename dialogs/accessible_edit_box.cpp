/*
 * Translates the calls of Qt's accessibility interfaces into calls on one edit box, and registers
 * the factory through which Qt obtains the translator. The class keeps no copy of the text or
 * selection: answers are read from the box when asked. Ranges for reading, selecting and editing
 * pass through Clamp first. Deleting and inserting are both done by replaceText, which leaves a
 * read-only box alone. The value and the text ranges come from the displayed text, so a masked box
 * yields its mask characters.
 */
#include "dialogs/accessible_edit_box.h"

#include "dialogs/edit_box.h"

#include <QAccessible>
#include <algorithm>
#include <utility>

RAccessibleEditBox::RAccessibleEditBox(REditBox* box)
    : RAccessibleText(box, QAccessible::EditableText) {}

// The cast holds because the constructor accepts nothing but an REditBox.
REditBox& RAccessibleEditBox::Box() const {
    return *static_cast<REditBox*>(widget());
}

QString RAccessibleEditBox::WholeText() const {
    return Box().displayText();
}

void RAccessibleEditBox::Clamp(int& startOffset, int& endOffset) const {
    const int size = characterCount();
    endOffset = EndWithin(endOffset, size);
    startOffset = std::clamp(startOffset, 0, size);
    // Callers compute lengths as end minus start, so a backward range is turned round: start 7 and
    // end 3 become 3 and 7.
    if (startOffset > endOffset)
        std::swap(startOffset, endOffset);
}

void* RAccessibleEditBox::interface_cast(QAccessible::InterfaceType type) {
    // The editing interface is a second base class with its own address inside the object, and a
    // void pointer cannot be adjusted later, so the cast must happen here.
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return RAccessibleText::interface_cast(type);
}

QAccessible::State RAccessibleEditBox::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = Box().isReadOnly();
    state.editable = !Box().isReadOnly();
    state.selectableText = true;
    // Echo modes that hide typing in other ways, such as NoEcho, count as password entry too.
    state.passwordEdit = Box().echoMode() != QLineEdit::Normal;
    return state;
}

QString RAccessibleEditBox::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Value)
        return Box().displayText();
    return QAccessibleWidget::text(kind);
}

void RAccessibleEditBox::setText(QAccessible::Text kind, const QString& text) {
    if (kind != QAccessible::Value) {
        QAccessibleWidget::setText(kind, text);
        return;
    }
    // QLineEdit::setText clears the undo history, unlike the insertion made by replaceText.
    if (!Box().isReadOnly())
        Box().setText(text);
}

void RAccessibleEditBox::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
    // A line edit has at most one selection, so index 0 is the only one with an answer; otherwise
    // both offsets stay 0.
    if (selectionIndex != 0 || !Box().hasSelectedText())
        return;
    *startOffset = Box().selectionStart();
    *endOffset = Box().selectionEnd();
}

int RAccessibleEditBox::selectionCount() const {
    return Box().hasSelectedText() ? 1 : 0;
}

void RAccessibleEditBox::addSelection(int startOffset, int endOffset) {
    // With a single selection available, adding one replaces the present one.
    setSelection(0, startOffset, endOffset);
}

void RAccessibleEditBox::removeSelection(int selectionIndex) {
    if (selectionIndex == 0)
        Box().deselect();
}

void RAccessibleEditBox::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0)
        return;
    Clamp(startOffset, endOffset);
    // QLineEdit wants a start and a length: the range 3 to 7 is passed as 3 and 4.
    Box().setSelection(startOffset, endOffset - startOffset);
}

int RAccessibleEditBox::cursorPosition() const {
    return Box().cursorPosition();
}

void RAccessibleEditBox::setCursorPosition(int position) {
    Box().setCursorPosition(std::clamp(position, 0, characterCount()));
}

QString RAccessibleEditBox::text(int startOffset, int endOffset) const {
    Clamp(startOffset, endOffset);
    return WholeText().mid(startOffset, endOffset - startOffset);
}

QRect RAccessibleEditBox::characterRect(int offset) const {
    const QRect local = Box().CharacterRect(offset);
    return QRect(Box().mapToGlobal(local.topLeft()), local.size());
}

int RAccessibleEditBox::offsetAtPoint(const QPoint& point) const {
    const QPoint local = Box().mapFromGlobal(point);
    // Tested first, because cursorPositionAt returns a position whatever the point.
    if (!Box().rect().contains(local))
        return -1;
    return Box().cursorPositionAt(local);
}

void RAccessibleEditBox::scrollToSubstring(int startIndex, int endIndex) {
    // The box scrolls to keep its cursor in sight: visiting the end first and then the start
    // brings as much of the stretch into view as fits.
    Clamp(startIndex, endIndex);
    Box().setCursorPosition(endIndex);
    Box().setCursorPosition(startIndex);
}

void RAccessibleEditBox::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, QString());
}

void RAccessibleEditBox::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

void RAccessibleEditBox::replaceText(int startOffset, int endOffset, const QString& text) {
    if (Box().isReadOnly())
        return;
    Clamp(startOffset, endOffset);
    // As typing would: over the selection, or at the cursor, so that undo takes it back.
    if (endOffset > startOffset)
        Box().setSelection(startOffset, endOffset - startOffset);
    else
        Box().setCursorPosition(startOffset);
    // QLineEdit::insert replaces the selection and validates the result, so a validator or maximum
    // length still applies.
    Box().insert(text);
}

namespace {

QAccessibleInterface* EditBoxAccessibleFactory(const QString& className, QObject* object) {
    // Qt asks for the object's own class name and then for those of its base classes, so a class
    // derived from REditBox is reached too. Null lets Qt go on looking.
    if (className == QLatin1String("REditBox")) {
        if (auto* box = qobject_cast<REditBox*>(object))
            return new RAccessibleEditBox(box);
    }
    return nullptr;
}

} // namespace

void InstallEditBoxAccessibility() {
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory(EditBoxAccessibleFactory);
        return true;
    }();
}
