// Draws the calculator's body at one device pixel per pixel and writes it as C++ source that
// defines BuiltBodyPixels (built_body_picture.h), so that the program carries its face
// ready-made.
//
// usage: body_picture_maker OUT.cpp
#include "frontend/window/body_picture.h"

#include <QImage>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: body_picture_maker OUT.cpp\n");
        return 2;
    }
    const QImage picture = RenderCalculatorBody(DisplayPlace, 1.0);
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Written by body_picture_maker when the program was built.\n"
                      "#include \"frontend/window/built_body_picture.h\"\n\n"
                      "alignas(64) const std::uint32_t BuiltBodyPixels[] = {\n");
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            std::fprintf(out, "0x%08xu,%c", row[x], x % 8 == 7 ? '\n' : ' ');
        std::fprintf(out, "\n");
    }
    std::fprintf(out, "};\n");
    const bool written = std::fflush(out) == 0 && std::ferror(out) == 0;
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "body_picture_maker: %s could not be written\n", argv[1]);
        return 1;
    }
    return 0;
}
