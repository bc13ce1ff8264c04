#pragma once

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QRegion>

class QPainter;

// The calculator's face: the case the display and keys stand on, drawn as vectors so that it
// is crisp at any device pixel ratio.

inline constexpr int BodyWidth = 560;
inline constexpr int BodyHeight = 250;

// Where the display lies on the face.
inline constexpr QRect DisplayPlace(8, 8, 400, 100);

// The keys' caption face: Tahoma at 11 pixels where it is installed, else a sans serif of the
// same role.
QFont CaptionFont();

// Paints the case, the bezel around the display at displayPlace, the wells the keys sit in
// and the maker's lines, in window coordinates.
void PaintCalculatorBody(QPainter& painter, const QRect& displayPlace);

// The body painted into a premultiplied ARGB image at the given device pixel ratio.
QImage RenderCalculatorBody(const QRect& displayPlace, qreal devicePixelRatio);

// The 14 x 14 picture of the configuration button: a small cog.
QPixmap ConfigurationPicture(qreal devicePixelRatio);

// The window's outline: a rectangle from (0, 0) to (560, 251) whose corners are rounded by
// quarter ellipses 16 pixels across.
QRegion BodyOutline();
