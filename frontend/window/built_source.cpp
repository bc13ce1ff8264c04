/*
 * WriteBuiltSource opens and closes the file and lends it to a callback, which can fill an array
 * through WritePixelElements.
 */
#include "frontend/window/built_source.h"

bool WriteBuiltSource(const char* maker, const char* path,
                      const std::function<void(std::FILE*)>& body) {
    std::FILE* out = std::fopen(path, "w");
    if (out == nullptr) {
        std::perror(path);
        return false;
    }
    std::fprintf(out, "// Written by %s when the program was built.\n", maker);
    body(out);
    const bool written = std::fflush(out) == 0 && std::ferror(out) == 0;
    // fclose stands first in the condition so that the file is closed even when an earlier write
    // failed.
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "%s: %s could not be written\n", maker, path);
        return false;
    }
    return true;
}

// The picture must hold 32-bit pixels; the comma after the last one is legal in an initializer.
void WritePixelElements(std::FILE* out, const QImage& picture) {
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            std::fprintf(out, "0x%08xu,%c", row[x], x % 8 == 7 ? '\n' : ' ');
        std::fprintf(out, "\n");
    }
}
