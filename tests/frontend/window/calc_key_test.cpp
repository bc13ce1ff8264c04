// The keys of the face as a user reads them: every caption stands out from its cap, and a key
// that does nothing looks unlike one that works.

#include "frontend/core/key_layout.h"
#include "frontend/window/calc_key.h"

#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QStringList>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// How far apart two colours are: the sum of the channels' differences.
int Distance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
           std::abs(qBlue(a) - qBlue(b));
}

QImage Picture(RCalcKey& key) {
    return key.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Where the key with a caption differs from the same key bare: its caption's ink. Strong ink
// stands out from the cap as a glyph's stroke does, not as the fringe of one.
struct RInk {
    int Strong = 0;
    QRect Area;
};

constexpr int StrongContrast = 240;

RInk CaptionInk(const RKeyDef& def, const QString& caption, bool enabled = true) {
    RCalcKey key(def, nullptr);
    key.setEnabled(enabled);
    key.SetCaption(QString());
    const QImage bare = Picture(key);
    key.SetCaption(caption);
    const QImage shown = Picture(key);
    RInk ink;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const int contrast = Distance(shown.pixel(x, y), bare.pixel(x, y));
            if (contrast > 0)
                ink.Area |= QRect(x, y, 1, 1);
            if (contrast >= StrongContrast)
                ++ink.Strong;
        }
    }
    return ink;
}

TEST(CalcKeyTest, EveryCaptionStandsOutInsideItsCap) {
    std::vector<RKeyDef> keys(CalculatorKeys().begin(), CalculatorKeys().end());
    keys.insert(keys.end(), WindowButtons().begin(), WindowButtons().end());
    for (const RKeyDef& def : keys) {
        for (const QString& caption : {def.Caption, def.ShiftedCaption}) {
            if (caption.trimmed().isEmpty())
                continue;
            SCOPED_TRACE(std::string(def.Name) + " \"" + caption.toStdString() + "\"");
            const RInk ink = CaptionInk(def, caption);
            // A backquote of two faint pixels, as at the letters' size, is not enough.
            EXPECT_GE(ink.Strong, 6);
            const QRect inside = QRect(QPoint(0, 0), def.Place.size()).adjusted(1, 1, -1, -2);
            EXPECT_TRUE(inside.contains(ink.Area)) << ink.Area.x() << "," << ink.Area.y() << " "
                                                   << ink.Area.width() << "x" << ink.Area.height();
        }
    }
}

TEST(CalcKeyTest, DisabledKeyLooksUnlikeAWorkingOne) {
    for (const RKeyDef& def : WindowButtons()) {
        if (def.Caption.isEmpty())
            continue;
        SCOPED_TRACE(def.Name);
        EXPECT_GE(CaptionInk(def, def.Caption, true).Strong, 6);
        EXPECT_EQ(CaptionInk(def, def.Caption, false).Strong, 0) << "a disabled caption is faint";

        // The caps differ as well, not only their captions.
        RCalcKey key(def, nullptr);
        key.SetCaption(QString());
        const QImage working = Picture(key);
        key.setEnabled(false);
        const QImage resting = Picture(key);
        int changed = 0;
        for (int y = 0; y < working.height(); ++y) {
            for (int x = 0; x < working.width(); ++x) {
                if (Distance(working.pixel(x, y), resting.pixel(x, y)) > 30)
                    ++changed;
            }
        }
        EXPECT_GT(changed, working.width() * working.height() / 3);
    }
}

} // namespace
