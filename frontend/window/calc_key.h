#pragma once

#include "frontend/window/key_layout.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QRectF>
#include <QString>

// One key of the face. It never takes the keyboard focus, so typing always reaches the
// window, and it draws itself as a moulded key in a colour that tells its role.
//
// The caption is kept apart from QAbstractButton's text, which would read "&" as a shortcut
// marker: what the key shows is exactly what its click acts on.
class RCalcKey : public QAbstractButton {
    Q_OBJECT

public:
    RCalcKey(const RKeyDef& def, QWidget* owner);

    const QString& Caption() const { return KeyCaption; }
    void SetCaption(const QString& caption);
    RKeyRole Role() const { return KeyRole; }

    // A latched key (shift while shifted) shows its caption lit, and assistive technology reads
    // it as on.
    void SetLatched(bool latched);
    void SetPicture(const QPixmap& picture);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void SetCaptionFont();

    QString KeyCaption;
    // The ink of a backquote or apostrophe caption about its baseline origin; empty for every
    // other caption, which the face's metrics place well.
    QRectF CaptionInk;
    RKeyRole KeyRole;
    QPixmap Picture;
    bool Latched = false;
};
