// Draws the window at rest, as a fresh start shows it, at one device pixel per pixel, and
// writes it as C++ source for BuiltFace() (built_face.h): its pixels and what its keys show.
// Where none of the caption faces is installed (a build machine without fonts), it writes no
// pixels, and the program always draws its keys.
//
// usage: face_picture_maker OUT.cpp
#include "frontend/window/body_picture.h"
#include "frontend/window/built_body_picture.h"
#include "frontend/window/built_source.h"
#include "frontend/window/calc_form.h"

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// A C string literal of UTF-8 text, every byte outside printable ASCII escaped.
QByteArray CString(const QString& text) {
    QByteArray literal = "\"";
    for (const char byte : text.toUtf8()) {
        const auto code = static_cast<unsigned char>(byte);
        if (code >= 0x20 && code < 0x7f && byte != '"' && byte != '\\' && byte != '?')
            literal += byte;
        else
            literal += QByteArray("\\") + QByteArray::number(code, 8).rightJustified(3, '0');
    }
    return literal + '"';
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: face_picture_maker OUT.cpp\n");
        return 2;
    }
    // A build has no display; the raster engine draws the same pixels on every platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "face_picture_maker: no temporary folder\n");
        return 1;
    }
    TCalcForm form(home.path() + QStringLiteral("/"));
    QImage face = form.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Where the body is not opaque (the rounded corners, which the window's outline cuts
    // along their soft edge), the face is the body itself, so that the first frame leaves
    // there exactly what the body leaves in every later one.
    const QImage body = CalculatorBodyPicture(1.0);
    if (face.size() == body.size()) {
        for (int y = 0; y < face.height(); ++y) {
            auto* row = reinterpret_cast<quint32*>(face.scanLine(y));
            const auto* bodyRow = reinterpret_cast<const quint32*>(body.constScanLine(y));
            for (int x = 0; x < face.width(); ++x) {
                if (qAlpha(bodyRow[x]) != 255)
                    row[x] = bodyRow[x];
            }
        }
    }
    const QString family = QFontInfo(CaptionFont()).family();
    const QStringList wanted = CaptionFont().families();
    const bool drawn = face.size() == QSize(BodyWidth, BodyHeight) &&
                       face.devicePixelRatio() == 1.0 && wanted.contains(family);
    if (!drawn)
        std::fprintf(stderr,
                     "face_picture_maker: captions in \"%s\", not one of the caption "
                     "faces: the program will draw its keys at start\n",
                     qPrintable(family));

    const bool written = WriteBuiltSource("face_picture_maker", argv[1], [&](std::FILE* out) {
        std::fprintf(out, "#include <cstddef>\n#include <cstdint>\n\n"
                          "extern const std::uint32_t BuiltFacePixels[];\n"
                          "extern const std::size_t BuiltFacePixelCount;\n"
                          "extern const char BuiltFaceKeysLook[];\n\n"
                          "alignas(64) const std::uint32_t BuiltFacePixels[] = {\n");
        if (drawn)
            WritePixelElements(out, face);
        else
            std::fprintf(out, "0u\n");
        std::fprintf(out, "};\nconst std::size_t BuiltFacePixelCount = %lld;\n",
                     drawn ? static_cast<long long>(face.width()) * face.height() : 0LL);
        std::fprintf(out, "const char BuiltFaceKeysLook[] = %s;\n",
                     CString(drawn ? form.KeysLook() : QString()).constData());
    });
    return written ? 0 : 1;
}
