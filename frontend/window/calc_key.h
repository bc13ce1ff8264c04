#pragma once

#include "frontend/core/key_layout.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QRectF>
#include <QString>

// One key of the face. It never takes the keyboard focus, so typing always reaches the
// window, and it draws itself as a moulded key in a colour that tells its role.
//
// The caption is kept apart from QAbstractButton's text, which would read "&" as a shortcut
// marker: the key shows its caption exactly as the key table writes it.
class RCalcKey : public QAbstractButton {
    Q_OBJECT

public:
    // def stays valid while the key lives: the key table's entries do.
    RCalcKey(const RKeyDef& def, QWidget* owner);

    const RKeyDef& Def() const { return KeyDef; }
    const QString& Caption() const { return KeyCaption; }
    void SetCaption(const QString& caption);

    // A latched key (shift while shifted) shows its caption lit, and assistive technology reads
    // it as on.
    void SetLatched(bool latched);
    void SetPicture(const QPixmap& picture);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void SetCaptionFont();

    // Where the caption's baseline starts on the cap, worked out at the first paint after the
    // caption or the size changed: the window is built without touching a font, so making the
    // keys does not wait for the font database, which the start-up thread reads meanwhile
    // (RStartWork).
    QPointF CaptionOrigin(const QRectF& cap);

    const RKeyDef& KeyDef;
    QString KeyCaption;
    // The caption's advance and vertical offset from the cap's centre, and for a backquote or
    // apostrophe its ink about the baseline origin (empty for every other caption, which the
    // face's metrics place well). Valid while CaptionMeasured.
    qreal CaptionAdvance = 0.0;
    qreal CaptionDrop = 0.0;
    QRectF CaptionInk;
    bool CaptionMeasured = false;
    QPixmap Picture;
    bool Latched = false;
};
