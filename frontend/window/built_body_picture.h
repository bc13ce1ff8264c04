#pragma once

#include <QImage>
#include <cstdint>

// The body with the display at DisplayPlace (body_picture.h). At one device pixel per pixel,
// the screen of nearly every desktop, it is the picture that RenderCalculatorBody drew when
// the program was built, kept in the program itself: the first frame does not wait for it to
// be drawn. At other ratios it is drawn now.
QImage CalculatorBodyPicture(qreal devicePixelRatio);

// That picture: BodyWidth x BodyHeight premultiplied ARGB pixels, row by row, written by
// body_picture_maker.
extern const std::uint32_t BuiltBodyPixels[];
