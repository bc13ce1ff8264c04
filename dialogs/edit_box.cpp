#include "dialogs/edit_box.h"

#include "dialogs/accessible_edit_box.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <algorithm>

REditBox::REditBox(QWidget* parent) : REditBox(QString(), parent) {}

REditBox::REditBox(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    InstallEditBoxAccessibility();
}

QRect REditBox::CharacterRect(int offset) const {
    const QString shown = displayText();
    const int end = static_cast<int>(shown.size());
    const int place = std::clamp(offset, 0, end);
    const int cursor = cursorPosition();
    // The caret is the one place Qt tells; the characters run from it at their widths.
    const QFontMetrics metrics(font());
    const QRect caret = cursorRect();
    const int x =
        place >= cursor
            ? caret.center().x() + metrics.horizontalAdvance(shown.mid(cursor, place - cursor))
            : caret.center().x() - metrics.horizontalAdvance(shown.mid(place, cursor - place));
    const int width = place < end ? metrics.horizontalAdvance(shown.at(place)) : 1;
    return QRect(x, caret.top(), std::max(width, 1), caret.height());
}

void REditBox::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason &&
        reason != Qt::ShortcutFocusReason) {
        QLineEdit::focusInEvent(event);
        return;
    }
    // Qt tells of the focus only once this handler is done, and for these reasons the handler
    // selects the text first. The selection waits here until the focus has been told.
    QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
    QLineEdit::focusInEvent(&plain);
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (hasFocus() && !hasSelectedText())
                selectAll();
        },
        Qt::QueuedConnection);
}

void REditBox::focusOutEvent(QFocusEvent* event) {
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    // Qt keeps the selection only when the focus leaves for another window.
    QFocusEvent keeping(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QLineEdit::focusOutEvent(&keeping);
}
