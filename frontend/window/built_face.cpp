#include "frontend/window/built_face.h"

#include "frontend/window/body_picture.h"

#include <cstddef>
#include <cstdint>

// Written by face_picture_maker when the program was built: BuiltFacePixelCount pixels (none
// when no face was drawn) and what its keys show, in UTF-8.
extern const std::uint32_t BuiltFacePixels[];
extern const std::size_t BuiltFacePixelCount;
extern const char BuiltFaceKeysLook[];

RBuiltFace BuiltFace() {
    RBuiltFace face;
    if (BuiltFacePixelCount != static_cast<std::size_t>(BodyWidth) * BodyHeight)
        return face;
    // The program's own pages, shared and never copied.
    face.Picture = QImage(reinterpret_cast<const uchar*>(BuiltFacePixels), BodyWidth, BodyHeight,
                          BodyWidth * static_cast<int>(sizeof(std::uint32_t)),
                          QImage::Format_ARGB32_Premultiplied);
    face.KeysLook = QString::fromUtf8(BuiltFaceKeysLook);
    return face;
}
