/*
 * Answers a button's shortcut event from an event filter that the button owns, clicking before
 * focusing; ambiguous shortcuts and disabled buttons are left to Qt.
 */
#include "dialogs/check_before_focus.h"

#include <QAbstractButton>
#include <QEvent>
#include <QObject>
#include <QShortcutEvent>

namespace {

class RCheckBeforeFocus : public QObject {
public:
    explicit RCheckBeforeFocus(QAbstractButton& button) : QObject(&button) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Shortcut)
            return false;
        auto* button = static_cast<QAbstractButton*>(watched);
        // Two controls sharing a mnemonic only take turns at the focus; Qt does that.
        if (static_cast<QShortcutEvent*>(event)->isAmbiguous() || !button->isEnabled())
            return false;
        // Slots connected to clicked run here, before the focus moves.
        button->click();
        if (button->focusPolicy() != Qt::NoFocus)
            button->setFocus(Qt::ShortcutFocusReason);
        // Ends the event here: Qt's own handling would click again and turn a check box back.
        return true;
    }
};

} // namespace

void CheckBeforeFocus(QAbstractButton& button) {
    button.installEventFilter(new RCheckBeforeFocus(button));
}
