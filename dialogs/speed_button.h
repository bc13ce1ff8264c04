#pragma once

#include <QToolButton>

// A speed button of the dialogs: drawn as a tool button, and pressed from the keyboard as a
// push button is. Tab reaches it, and Space, Return and Enter press it; Return and Enter
// would otherwise go to the dialog's default button and close the dialog.
class RSpeedButton : public QToolButton {
    Q_OBJECT

public:
    RSpeedButton(const QString& caption, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
