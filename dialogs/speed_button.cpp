/*
 * Turns Return and Enter into animated clicks and leaves other keys to QToolButton.
 */
#include "dialogs/speed_button.h"

#include <QKeyEvent>

RSpeedButton::RSpeedButton(const QString& caption, QWidget* parent) : QToolButton(parent) {
    setText(caption);
    setFocusPolicy(Qt::TabFocus);
}

void RSpeedButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A held key clicks once; its repeats are still accepted below.
        if (!event->isAutoRepeat())
            animateClick();
        event->accept();
        return;
    }
    QToolButton::keyPressEvent(event);
}
