/*
 * Serves the body as a view over the built-in array or as a fresh drawing, chosen by the ratio
 * alone.
 */
#include "frontend/window/built_body_picture.h"

#include "frontend/window/body_picture.h"

QImage CalculatorBodyPicture(qreal devicePixelRatio) {
    // Only exactly 1.0 fits the array's 560 x 250 pixels; 1.25, say, is drawn.
    if (devicePixelRatio != 1.0)
        return RenderCalculatorBody(DisplayPlace, devicePixelRatio);
    // The program's own pages, shared and never copied.
    return QImage(reinterpret_cast<const uchar*>(BuiltBodyPixels), BodyWidth, BodyHeight,
                  BodyWidth * static_cast<int>(sizeof(std::uint32_t)),
                  QImage::Format_ARGB32_Premultiplied);
}
