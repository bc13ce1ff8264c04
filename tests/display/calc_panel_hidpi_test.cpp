#include "display/calc_panel.h"
#include "display/dot_font.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

int Distance(QRgb a, const QColor& b) {
    return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) +
           std::abs(qBlue(a) - b.blue());
}

} // namespace

// On a screen with two device pixels per logical pixel the image has device resolution, so a
// dot is about four device pixels across and its middle is solid dot colour; the geometry is
// the same in logical pixels.
TEST(CalcPanelHighDpi, ImageHasDeviceResolutionAndLogicalGeometry) {
    RDisplayText text(24, 3);
    RCalcPanel panel(nullptr, 400, 100, text);
    text.SetView(&panel);
    ASSERT_DOUBLE_EQ(panel.devicePixelRatioF(), 2.0);
    const QImage& image = panel.OffscreenImage();
    EXPECT_EQ(image.size(), QSize(800, 200));
    EXPECT_DOUBLE_EQ(image.devicePixelRatio(), 2.0);
    EXPECT_EQ(panel.size(), QSize(400, 100));

    text.InsertText("8");
    text.EditMode = 0; // the cursor bar would cover the glyph's seventh column
    text.Redraw();
    const double gx = 400.0 / 24 * 0.125;
    const double gy = 89.0 / 3 * 0.1;
    const RGlyph& eight = DotFont['8' - 0x20];
    const QColor dot(50, 50, 50);
    const QColor background(210, 210, 150);
    for (int i = 0; i < 7; ++i) {
        for (int j = 0; j < 8; ++j) {
            const double x = gx * (i + 1.5);
            const double y = 11 + gy * (j + 0.5) + gx / 2;
            const QRgb pixel = image.pixel(static_cast<int>(std::floor(x * 2)),
                                           static_cast<int>(std::floor(y * 2)));
            if ((eight[static_cast<size_t>(i)] >> j) & 1U) {
                EXPECT_LE(Distance(pixel, dot), 6) << i << "," << j;
            } else {
                EXPECT_EQ(Distance(pixel, background), 0) << i << "," << j;
            }
        }
    }

    // The strip text has the same logical size as on a plain screen.
    text.ToggleDefIndicator();
    int top = 100;
    int bottom = -1;
    for (int y = 0; y < 24; ++y) {
        for (int x = 90; x < 130; ++x) {
            if (Distance(image.pixel(x, y), background) > 60) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    EXPECT_GE(bottom - top + 1, 12);
    EXPECT_LE(bottom - top + 1, 22);

    text.StatusText = "$ROOT";
    text.DrawStatusText();
    text.ClearText();
    text.InsertText("SQR(2)*PAI_");
    const QString folder = QStringLiteral(ZT9_DISPLAY_ARTEFACTS);
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + "/high_dpi.png"));

    const QImage shown = panel.grab().toImage().convertToFormat(image.format());
    EXPECT_EQ(shown.size(), image.size());
    EXPECT_EQ(shown, image);
}

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_SCALE_FACTOR", "2", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
