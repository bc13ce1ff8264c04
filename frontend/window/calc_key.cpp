#include "frontend/window/calc_key.h"

#include "frontend/window/body_picture.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmapCache>
#include <QtMath>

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
    return {};
}

const QColor LatchedCaption(255, 196, 70);

// The least room between a caption's ink and the top of its cap.
constexpr qreal CaptionMargin = 4.0;

// A disabled key's caption: faint enough that nobody takes the key for a live one.
constexpr int DisabledCaptionAlpha = 70;

// Signs such as the backquote, the comma or the full stop are a pixel or two across in the
// letters' face and size, and "!" and the arrows hairlines: a caption of one sign is set larger
// and bold.
constexpr int MarkCaptionPixels = 14;

bool IsMarkCaption(const QString& caption) {
    return caption.size() == 1 && !caption.at(0).isLetterOrNumber() && !caption.at(0).isSpace();
}

// The backquote and the apostrophe are ticks at the top of their face, smaller still than a
// full stop: they get a size of their own.
constexpr int HighTickCaptionPixels = 20;

bool IsHighTickCaption(const QString& caption) {
    return caption == QStringLiteral("`") || caption == QStringLiteral("'");
}

QFont CaptionFontOf(const QString& caption) {
    QFont font = CaptionFont();
    if (IsMarkCaption(caption)) {
        font.setPixelSize(IsHighTickCaption(caption) ? HighTickCaptionPixels : MarkCaptionPixels);
        font.setBold(true);
    }
    return font;
}

// The cap stands on its skirt, two pixels high at the front; pressed, it sinks by one.
QRectF CapOf(const QRectF& outer, bool pressed) {
    return outer.adjusted(1.0, pressed ? 1.5 : 0.5, -1.0, pressed ? -1.0 : -2.0);
}

} // namespace

RCalcKey::RCalcKey(const RKeyDef& def, QWidget* owner)
    : QAbstractButton(owner), KeyDef(def), KeyCaption(def.Caption) {
    setObjectName(QString::fromLatin1(def.Name));
    setGeometry(def.Place);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    SetCaptionFont();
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
    SetCaptionFont();
    setAccessibleName(AccessibleKeyName(caption));
    update();
}

void RCalcKey::SetCaptionFont() {
    setFont(CaptionFontOf(KeyCaption));
    CaptionMeasured = false;
}

QPointF RCalcKey::CaptionOrigin(const QRectF& cap) {
    if (!CaptionMeasured) {
        const QFontMetricsF metrics(font());
        // A single character needs no shaping to be measured; most captions are one.
        CaptionAdvance = KeyCaption.size() == 1 ? metrics.horizontalAdvance(KeyCaption.at(0))
                                                : metrics.horizontalAdvance(KeyCaption);
        CaptionDrop = (metrics.ascent() - metrics.descent()) / 2 - 0.25;
        CaptionInk =
            IsHighTickCaption(KeyCaption) ? metrics.tightBoundingRect(KeyCaption) : QRectF();
        CaptionMeasured = true;
    }
    QPointF baseline(cap.center().x() - CaptionAdvance / 2, cap.center().y() + CaptionDrop);
    // A mark set high in its face, as the enlarged backquote is, would touch the cap's lit rim.
    const qreal inkTop = baseline.y() + CaptionInk.top();
    if (!CaptionInk.isNull() && inkTop < cap.top() + CaptionMargin)
        baseline.ry() += cap.top() + CaptionMargin - inkTop;
    return baseline;
}

// Not the checked state of a checkable button: assistive technology toggles such a button
// without a click, past the window's handler.
void RCalcKey::SetLatched(bool latched) {
    if (latched == Latched)
        return;
    Latched = latched;
    setAccessibleDescription(latched ? QStringLiteral("on") : QString());
    update();
}

void RCalcKey::SetPicture(const QPixmap& picture) {
    Picture = picture;
    update();
}

QSize RCalcKey::sizeHint() const {
    return size();
}

namespace {

// The cap of a key without its caption. Most keys share a role and a size, so the window's
// first frame draws a dozen faces instead of one per key. A disabled key is drawn sunk into
// its well, flat and dark, so that it differs from a live key by its shape as well as by its
// caption.
QPixmap KeyFace(RKeyRole role, QSize size, bool pressed, bool lit, bool enabled, qreal ratio) {
    // One number names the face: building the name is on the way to every key's first paint.
    const quint64 ratioMille = static_cast<quint64>(qRound(qBound(0.0, ratio, 1000.0) * 1000));
    const quint64 name = static_cast<quint64>(role) | quint64(size.width() & 0xffff) << 8 |
                         quint64(size.height() & 0xffff) << 24 | quint64(pressed) << 40 |
                         quint64(lit) << 41 | quint64(enabled) << 42 | ratioMille << 43;
    const QString cacheKey = QStringLiteral("zt9-key-") + QString::number(name, 16);
    QPixmap face;
    if (QPixmapCache::find(cacheKey, &face))
        return face;

    face = QPixmap(QSize(qCeil(size.width() * ratio), qCeil(size.height() * ratio)));
    face.setDevicePixelRatio(ratio);
    face.fill(Qt::transparent);
    QPainter painter(&face);
    painter.setRenderHint(QPainter::Antialiasing, true);

    const RKeyColours colours = ColoursOf(role);
    const QRectF outer = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = role == RKeyRole::Small ? 3.0 : 3.5;

    // The key's skirt: darker sides and a shadow below the cap; pressed keys sink into it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.Bottom.darker(pressed ? 150 : 175));
    painter.drawRoundedRect(outer, radius, radius);

    const QRectF cap = CapOf(outer, pressed || !enabled);
    if (!enabled) {
        painter.setBrush(colours.Bottom.darker(135));
        painter.drawRoundedRect(cap, radius - 0.5, radius - 0.5);
        painter.end();
        QPixmapCache::insert(cacheKey, face);
        return face;
    }
    QLinearGradient shade(cap.topLeft(), cap.bottomLeft());
    QColor top = colours.Top;
    QColor bottom = colours.Bottom;
    if (pressed) {
        top = top.darker(118);
        bottom = bottom.darker(112);
    } else if (lit) {
        top = top.lighter(112);
        bottom = bottom.lighter(108);
    }
    shade.setColorAt(0.0, top);
    shade.setColorAt(1.0, bottom);
    painter.setBrush(shade);
    painter.drawRoundedRect(cap, radius - 0.5, radius - 0.5);

    // A thin light rim along the top edge of the cap reads as a moulded edge catching light.
    painter.setPen(QPen(QColor(255, 255, 255, pressed ? 25 : 60), 1.0));
    painter.drawLine(QPointF(cap.left() + radius, cap.top() + 0.5),
                     QPointF(cap.right() - radius, cap.top() + 0.5));
    painter.end();

    QPixmapCache::insert(cacheKey, face);
    return face;
}

} // namespace

void RCalcKey::paintEvent(QPaintEvent*) {
    const bool pressed = isDown();
    const bool enabled = isEnabled();
    const bool lit = underMouse() && enabled && !pressed;
    QPainter painter(this);
    painter.drawPixmap(0, 0,
                       KeyFace(KeyDef.Role, size(), pressed, lit, enabled, devicePixelRatioF()));

    const QRectF cap = CapOf(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), pressed || !enabled);
    if (!Picture.isNull()) {
        const QSizeF size = Picture.deviceIndependentSize();
        const QPointF at(cap.center().x() - size.width() / 2, cap.center().y() - size.height() / 2);
        painter.setOpacity(enabled ? 1.0 : DisabledCaptionAlpha / 255.0);
        painter.drawPixmap(at, Picture);
        return;
    }

    QColor captionColour = Latched ? LatchedCaption : ColoursOf(KeyDef.Role).Caption;
    if (!enabled)
        captionColour.setAlpha(DisabledCaptionAlpha);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(captionColour);
    // Placed by the font's metrics rather than by alignment flags, which lay the text out
    // through the slower general text path on every paint of every key.
    painter.setFont(font());
    painter.drawText(CaptionOrigin(cap), KeyCaption);
}
