// Draws the calculator's body at one device pixel per pixel and writes it as C++ source that
// defines BuiltBodyPixels (built_body_picture.h), so that the program carries its face
// ready-made.
//
// usage: body_picture_maker OUT.cpp
#include "frontend/window/body_picture.h"
#include "frontend/window/built_source.h"

#include <QImage>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: body_picture_maker OUT.cpp\n");
        return 2;
    }
    const QImage picture = RenderCalculatorBody(DisplayPlace, 1.0);
    const bool written =
        WriteBuiltSource("body_picture_maker", argv[1], [&picture](std::FILE* out) {
            std::fprintf(out, "#include \"frontend/window/built_body_picture.h\"\n\n"
                              "alignas(64) const std::uint32_t BuiltBodyPixels[] = {\n");
            WritePixelElements(out, picture);
            std::fprintf(out, "};\n");
        });
    return written ? 0 : 1;
}
