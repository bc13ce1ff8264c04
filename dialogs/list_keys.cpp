#include "dialogs/list_keys.h"

#include <QAccessible>
#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListWidget>
#include <QObject>
#include <QPointer>

namespace {

class RListKeys : public QObject {
public:
    explicit RListKeys(QListWidget& list) : QObject(&list), List(list) {}

    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            EnterList();
        } else if (event->type() == QEvent::KeyPress) {
            return PickLine(*static_cast<QKeyEvent*>(event));
        }
        return false;
    }

private:
    void EnterList() {
        if (List.currentIndex().isValid()) {
            // Qt tells of the list's focus once the focus event is handled: the line follows.
            QMetaObject::invokeMethod(
                &List, [list = QPointer<QListWidget>(&List)] { TellCurrentLine(list); },
                Qt::QueuedConnection);
            return;
        }
        // Told once which line is current, even none, the view no longer makes the first
        // line current on its own. With no current line nothing is selected, so the
        // selection this clears is empty.
        if (List.selectedItems().isEmpty())
            List.setCurrentIndex(QModelIndex());
    }

    bool PickLine(const QKeyEvent& key) {
        if (List.currentIndex().isValid() || List.count() == 0 || key.modifiers() != Qt::NoModifier)
            return false;
        int row = 0;
        switch (key.key()) {
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_PageUp:
            row = 0;
            break;
        case Qt::Key_Up:
        case Qt::Key_End:
        case Qt::Key_PageDown:
            row = List.count() - 1;
            break;
        default:
            return false;
        }
        const QModelIndex line = List.model()->index(row, 0);
        List.selectionModel()->setCurrentIndex(line, QItemSelectionModel::NoUpdate);
        List.scrollTo(line);
        return true;
    }

    static void TellCurrentLine(const QPointer<QListWidget>& list) {
        if (list == nullptr || !list->hasFocus() || !QAccessible::isActive())
            return;
        const QModelIndex line = list->currentIndex();
        if (!line.isValid())
            return;
        QAccessibleEvent focus(list.data(), QAccessible::Focus);
        focus.setChild(line.row());
        QAccessible::updateAccessibility(&focus);
    }

    QListWidget& List;
};

} // namespace

void LetArrowKeysPickTheLine(QListWidget& list) {
    list.installEventFilter(new RListKeys(list));
}
