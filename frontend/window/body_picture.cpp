#include "frontend/window/body_picture.h"

#include "display/dot_font.h"
#include "display/text_faces.h"
#include "frontend/core/key_layout.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace {

constexpr qreal CaseRadius = 8.0;

const QColor CaseTop(58, 62, 70);
const QColor CaseBottom(31, 33, 38);
const QColor WellColour(14, 15, 17);
const QColor Engraving(150, 156, 166);
const QColor Accent(236, 134, 52);

void PaintCase(QPainter& painter) {
    const QRectF body(0, 0, BodyWidth, BodyHeight);
    QPainterPath outline;
    outline.addRoundedRect(body, CaseRadius, CaseRadius);

    QLinearGradient shade(body.topLeft(), body.bottomLeft());
    shade.setColorAt(0.0, CaseTop);
    // A factor of 118 divides the brightness by 1.18, taking the top colour's 70 to about 59.
    shade.setColorAt(0.45, CaseTop.darker(118));
    shade.setColorAt(1.0, CaseBottom);
    painter.fillPath(outline, shade);

    // A faint light from the upper left over the whole face.
    QRadialGradient sheen(QPointF(120, -60), 420);
    // The centre lies 60 units above the case, so the face never gets the full alpha of 28:
    // straight below it, at the top edge, about 24 is left.
    sheen.setColorAt(0.0, QColor(255, 255, 255, 28));
    sheen.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.fillPath(outline, sheen);

    // Rims: a light one just inside the edge, a dark one on the edge itself.
    painter.setBrush(Qt::NoBrush);
    // The half-unit insets centre a one-unit pen on whole pixels at ratio 1: the light line covers
    // the band from 1 to 2, the dark one from 0 to 1. The radii shrink by the same amounts, which
    // keeps the corners concentric with the case.
    painter.setPen(QPen(QColor(255, 255, 255, 38), 1.0));
    painter.drawRoundedRect(body.adjusted(1.5, 1.5, -1.5, -1.5), CaseRadius - 1.5,
                            CaseRadius - 1.5);
    painter.setPen(QPen(QColor(0, 0, 0, 160), 1.0));
    painter.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), CaseRadius - 0.5,
                            CaseRadius - 0.5);
}

void PaintBezel(QPainter& painter, const QRect& display) {
    // The fill covers the display's own area as well as the rim, which is 5 units wide at the top
    // and sides and 3 below.
    const QRectF bezel = QRectF(display).adjusted(-5, -5, 5, 3);
    QPainterPath frame;
    frame.addRoundedRect(bezel, 5, 5);
    QLinearGradient shade(bezel.topLeft(), bezel.bottomLeft());
    shade.setColorAt(0.0, QColor(16, 17, 20));
    shade.setColorAt(1.0, QColor(26, 28, 32));
    painter.fillPath(frame, shade);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, 30), 1.0));
    painter.drawRoundedRect(bezel.adjusted(-0.5, -0.5, 0.5, 0.5), 5.5, 5.5);
    // The glass edge right around the dots.
    painter.setPen(QPen(QColor(0, 0, 0, 200), 1.0));
    // Half a unit outside the display, the line covers just the ring around it and none of its
    // pixels.
    painter.drawRect(QRectF(display).adjusted(-0.5, -0.5, 0.5, 0.5));
}

// Every key sits in a well. Each is filled on its own: one path of all the wells costs the
// rasterizer more, as it walks every edge across the whole face.
void PaintWells(QPainter& painter) {
    QList<QLineF> lips;
    painter.setPen(Qt::NoPen);
    painter.setBrush(WellColour);
    const auto addWell = [&painter, &lips](const QRect& key) {
        const QRectF well = QRectF(key).adjusted(-1.0, -1.0, 1.0, 1.0);
        painter.drawRoundedRect(well, 4.5, 4.5);
        // The lip lies directly under the well and stops 4 units short of each side, about where
        // the corners curve away. A key of 30 by 20 at (10, 10) has a well from 9 to 41 across and
        // down to 31, and so a lip from 13 to 37 at 31.5. Lips are collected and drawn after the
        // wells, so pen and brush change once, not for each key.
        lips.append(
            QLineF(well.left() + 4, well.bottom() + 0.5, well.right() - 4, well.bottom() + 0.5));
    };
    for (const RKeyDef& key : CalculatorKeys())
        addWell(key.Place);
    for (const RKeyDef& key : WindowButtons())
        addWell(key.Place);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, 22), 1.0));
    painter.drawLines(lips);
}

// Lettering of the face in the display's own dot font: it suits a dot-matrix machine, stays
// crisp at any scale, and needs no font engine of its own, which would cost a noticeable part
// of the start-up for a few words.
QList<QRectF> DotLettering(const QString& text, QPointF topLeft, qreal pitch, qreal dot,
                           int spacing) {
    QList<QRectF> dots;
    qreal x = topLeft.x();
    for (const QChar ch : text) {
        const int code = ch.unicode();
        // A character outside the font's range gives no dots but still advances x, leaving a gap
        // as wide as a letter.
        if (code >= FirstGlyphCode && code < FirstGlyphCode + GlyphCount) {
            const RGlyph& glyph = DotFont[static_cast<std::size_t>(code - FirstGlyphCode)];
            for (int column = 0; column < 7; ++column) {
                for (int row = 0; row < 8; ++row) {
                    // Each glyph entry is a column, with bit 0 as its top row.
                    if ((glyph[static_cast<std::size_t>(column)] >> row) & 1)
                        dots.append(
                            QRectF(x + column * pitch, topLeft.y() + row * pitch, dot, dot));
                }
            }
        }
        // The advance is 6 columns although 7 are read, so with no spacing a glyph's seventh
        // column falls on the next one's first. At pitch 1 and spacing 2 a letter takes 8 units,
        // and eight letters take 64.
        x += (6 + spacing) * pitch;
    }
    return dots;
}

// The pitch is the distance from dot to dot and dot the side of each square, so 3.5 and 3.2 leave
// gaps of 0.3. Saving and restoring the painter keeps the changed hint or the shear from reaching
// later drawing.
void PaintLettering(QPainter& painter, const QString& text, QPointF topLeft, qreal pitch, qreal dot,
                    const QColor& colour, qreal slant = 0, int spacing = 0) {
    painter.save();
    if (slant == 0) {
        // Upright dots lie on whole pixels: plain rectangles, the painter's fastest path.
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (const QRectF& cell : DotLettering(text, topLeft, pitch, dot, spacing))
            painter.fillRect(cell, colour);
    } else {
        // Sheared about the text's baseline, so the letters lean without moving.
        const qreal baseline = topLeft.y() + 7 * pitch;
        // Shearing works about y = 0, so the baseline is moved there and back. A point shifts
        // right by slant times its height above the baseline: at pitch 3.5 the baseline is 24.5
        // below the top, and a slant of 0.18 moves the top by about 4.4.
        painter.translate(0, baseline);
        painter.shear(-slant, 0);
        painter.translate(0, -baseline);
        QPainterPath dots;
        // Dots must not overlap here: the path's default odd-even filling would leave the shared
        // area empty.
        for (const QRectF& cell : DotLettering(text, topLeft, pitch, dot, spacing))
            dots.addRect(cell);
        painter.fillPath(dots, colour);
    }
    painter.restore();
}

void PaintNameplate(QPainter& painter) {
    // The space between the display and the OFF and HIDE keys.
    PaintLettering(painter, QStringLiteral("NUMERANT"), QPointF(419, 14), 1.0, 1.0, Engraving, 0,
                   2);
    PaintLettering(painter, QStringLiteral("ZT-9"), QPointF(421, 27), 3.5, 3.2,
                   QColor(236, 238, 242), 0.18);
    painter.fillRect(QRectF(419, 55, 92, 2), Accent);
    PaintLettering(painter, QStringLiteral("PROGRAMMABLE"), QPointF(419, 61), 1.0, 1.0, Engraving,
                   0, 1);
    painter.fillRect(QRectF(433, 95, 109, 1), QColor(255, 255, 255, 24));
}

void PaintFooter(QPainter& painter) {
    PaintLettering(painter, QStringLiteral("DOT-MATRIX 3X24"), QPointF(12, 238), 1.0, 1.0,
                   Engraving);
    PaintLettering(painter, QStringLiteral("MACRO LANGUAGE"), QPointF(456, 238), 1.0, 1.0,
                   Engraving);
    // Grille lines left of the space bar, as over a tiny speaker.
    painter.setPen(QPen(QColor(0, 0, 0, 150), 1.0));
    // Dark lines run from 212.5 to 228.5 in steps of 4; the second loop puts a light one directly
    // below each, so that a pair reads as a groove lit from above.
    for (int i = 0; i < 5; ++i) {
        const qreal y = 212.5 + 4 * i;
        painter.drawLine(QPointF(14, y), QPointF(84, y));
    }
    painter.setPen(QPen(QColor(255, 255, 255, 18), 1.0));
    for (int i = 0; i < 5; ++i) {
        const qreal y = 213.5 + 4 * i;
        painter.drawLine(QPointF(14, y), QPointF(84, y));
    }
}

} // namespace

QFont CaptionFont() {
    QFont font = FontOfFamilies(SansFamilies(), QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

void PaintCalculatorBody(QPainter& painter, const QRect& displayPlace) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    PaintCase(painter);
    PaintBezel(painter, displayPlace);
    PaintWells(painter);
    PaintNameplate(painter);
    PaintFooter(painter);
    painter.restore();
}

QImage RenderCalculatorBody(const QRect& displayPlace, qreal devicePixelRatio) {
    // A ratio of zero or less counts as 1. The size is rounded up so that a fractional last row or
    // column still has pixels.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QImage picture(QSize(qCeil(BodyWidth * ratio), qCeil(BodyHeight * ratio)),
                   QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    // A new image holds undefined pixels; clearing them also leaves the corners outside the
    // rounded case transparent.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    PaintCalculatorBody(painter, displayPlace);
    return picture;
}

QPixmap ConfigurationPicture(qreal devicePixelRatio) {
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QPixmap picture(QSize(qCeil(14 * ratio), qCeil(14 * ratio)));
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPointF centre(7, 7);
    QPainterPath cog;
    constexpr int Teeth = 8;
    // Sixteen steps of 22.5 degrees alternate between tooth tips at radius 6.6 and gaps at 5.0.
    // Step 0 spans -11.25 to 11.25 degrees, so a tooth points right. Each step starts at the angle
    // where the last one ended but at the other radius, and the line joining them forms the
    // tooth's flank. The largest radius stays within the 7 units from centre to edge.
    for (int i = 0; i < Teeth * 2; ++i) {
        const qreal angle = (i - 0.5) * M_PI / Teeth;
        const qreal next = (i + 0.5) * M_PI / Teeth;
        const qreal r = i % 2 == 0 ? 6.6 : 5.0;
        const QPointF a = centre + QPointF(std::cos(angle) * r, std::sin(angle) * r);
        const QPointF b = centre + QPointF(std::cos(next) * r, std::sin(next) * r);
        if (i == 0)
            cog.moveTo(a);
        else
            cog.lineTo(a);
        cog.lineTo(b);
    }
    cog.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(centre, 2.2, 2.2);
    painter.fillPath(cog.subtracted(hole), QColor(236, 236, 236));
    return picture;
}

QRegion BodyOutline() {
    // Corners of 16 x 16 pixels: a quarter of a circle of radius 8 cut from each.
    constexpr int Corner = 16;
    constexpr int Width = BodyWidth;
    // One row taller than the painted body; the lower corner circles move down with it.
    constexpr int Height = BodyHeight + 1;
    // The two rectangles form a cross that leaves out an 8 by 8 square at each corner. Each
    // ellipse then adds the quarter disc inside its square, its other three quarters being covered
    // already.
    QRegion region(0, Corner / 2, Width, Height - Corner);
    region += QRegion(Corner / 2, 0, Width - Corner, Height);
    region += QRegion(0, 0, Corner, Corner, QRegion::Ellipse);
    region += QRegion(Width - Corner, 0, Corner, Corner, QRegion::Ellipse);
    region += QRegion(0, Height - Corner, Corner, Corner, QRegion::Ellipse);
    region += QRegion(Width - Corner, Height - Corner, Corner, Corner, QRegion::Ellipse);
    return region;
}
