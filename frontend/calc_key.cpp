/*
 * Paints a calculator key as a gradient cap lying on a darker skirt. The constructor takes
 * position, caption and role from the definition; the setters store later changes and request a
 * repaint. Painting derives its look from that stored state and from the button's own pressed,
 * hovered and enabled flags, working back to front: skirt, cap, rim, then picture or caption.
 */
#include "frontend/calc_key.h"

#include "frontend/body_picture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

struct RKeyColours {
    QColor Top;
    QColor Bottom;
    QColor Caption;
};

RKeyColours ColoursOf(RKeyRole role) {
    switch (role) {
    case RKeyRole::Character:
        return {QColor(78, 82, 90), QColor(50, 53, 59), QColor(242, 242, 240)};
    case RKeyRole::Pad:
        return {QColor(112, 117, 126), QColor(80, 84, 92), QColor(255, 255, 255)};
    case RKeyRole::Command:
        return {QColor(58, 101, 132), QColor(37, 71, 96), QColor(226, 238, 247)};
    case RKeyRole::Enter:
        return {QColor(236, 134, 52), QColor(197, 95, 24), QColor(255, 255, 255)};
    case RKeyRole::Power:
        return {QColor(196, 58, 48), QColor(148, 36, 30), QColor(255, 240, 236)};
    case RKeyRole::Window:
    case RKeyRole::Small:
        return {QColor(96, 100, 108), QColor(66, 69, 76), QColor(236, 236, 236)};
    }
    // Reached only by a value outside the cases above. Without a default label, compilers can warn
    // when a new role has no colours.
    return {};
}

const QColor LatchedCaption(255, 196, 70);

} // namespace

RCalcKey::RCalcKey(const RKeyDef& def, QWidget* owner)
    : QAbstractButton(owner), KeyCaption(def.Caption), KeyRole(def.Role) {
    setObjectName(QString::fromLatin1(def.Name));
    setGeometry(def.Place);
    // Clicking a key leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    // Makes Qt repaint on enter and leave, which the lit colours need because paintEvent reads
    // underMouse().
    setAttribute(Qt::WA_Hover);
    setFont(CaptionFont());
    if (!def.Tip.isEmpty()) {
        setToolTip(def.Tip);
        setAccessibleName(def.Tip);
    } else {
        setAccessibleName(AccessibleKeyName(def.Caption));
    }
}

void RCalcKey::SetCaption(const QString& caption) {
    if (caption == KeyCaption)
        return;
    KeyCaption = caption;
    setAccessibleName(AccessibleKeyName(caption));
    update();
}

void RCalcKey::SetLatched(bool latched) {
    if (latched == Latched)
        return;
    Latched = latched;
    update();
}

void RCalcKey::SetPicture(const QPixmap& picture) {
    Picture = picture;
    update();
}

QSize RCalcKey::sizeHint() const {
    return size();
}

void RCalcKey::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    const RKeyColours colours = ColoursOf(KeyRole);
    const bool pressed = isDown();
    const bool lit = underMouse() && isEnabled() && !pressed;
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = KeyRole == RKeyRole::Small ? 3.0 : 3.5;

    // The key's skirt: darker sides and a shadow below the cap; pressed keys sink into it.
    QPainterPath skirt;
    skirt.addRoundedRect(outer, radius, radius);
    painter.fillPath(skirt, colours.Bottom.darker(pressed ? 150 : 175));

    const qreal drop = pressed ? 1.0 : 2.0;
    // The cap moves but keeps its height: a key 30 high leaves 29 after the inset, then 29 - 0.5 -
    // 2 = 26.5 at rest and 29 - 1.5 - 1 = 26.5 pressed, one unit lower. Change both sets of
    // offsets together.
    const QRectF cap = outer.adjusted(1.0, pressed ? 1.5 : 0.5, -1.0, -drop);
    QLinearGradient face(cap.topLeft(), cap.bottomLeft());
    QColor top = colours.Top;
    QColor bottom = colours.Bottom;
    if (pressed) {
        top = top.darker(118);
        bottom = bottom.darker(112);
    } else if (lit) {
        top = top.lighter(112);
        bottom = bottom.lighter(108);
    }
    face.setColorAt(0.0, top);
    face.setColorAt(1.0, bottom);
    QPainterPath capPath;
    capPath.addRoundedRect(cap, radius - 0.5, radius - 0.5);
    painter.fillPath(capPath, face);

    // A thin light rim along the top edge of the cap reads as a moulded edge catching light.
    painter.save();
    // The clip keeps the rim inside the rounded cap; restore() lifts it before the picture or
    // caption is drawn.
    painter.setClipPath(capPath);
    painter.setPen(QPen(QColor(255, 255, 255, pressed ? 25 : 60), 1.0));
    painter.drawLine(QPointF(cap.left() + radius, cap.top() + 0.5),
                     QPointF(cap.right() - radius, cap.top() + 0.5));
    painter.restore();

    // A picture replaces the caption altogether, so the latched colour has no effect on such a
    // key.
    if (!Picture.isNull()) {
        // Measured in logical units: a pixmap 48 pixels wide with a device pixel ratio of 2 counts
        // as 24, which keeps it centred on dense screens.
        const QSizeF size = Picture.deviceIndependentSize();
        const QPointF at(cap.center().x() - size.width() / 2, cap.center().y() - size.height() / 2);
        painter.setOpacity(isEnabled() ? 1.0 : 0.4);
        painter.drawPixmap(at, Picture);
        painter.setOpacity(1.0);
        return;
    }

    QColor captionColour = Latched ? LatchedCaption : colours.Caption;
    if (!isEnabled())
        captionColour.setAlpha(90);
    painter.setPen(captionColour);
    painter.setFont(font());
    painter.drawText(cap.adjusted(0, 0, 0, -0.5), Qt::AlignCenter, KeyCaption);
}
