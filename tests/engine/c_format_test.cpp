/*
 * Checks that CFormat, given printf-style formats, writes a full stop even while the C locale uses
 * a decimal comma, and that long results come back whole. The fixture saves, switches and restores
 * the process-wide locale around its test.
 */
#include "engine/c_format.h"
#include "tests/support/missing_locale.h"
#include "tests/support/qt_print.h"

#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

// Switches the process to a locale with a decimal comma for one test, and back.
class DecimalCommaLocale : public ::testing::Test {
protected:
    void SetUp() override {
        const char* current = std::setlocale(LC_ALL, nullptr);
        // Copied at once, because a later setlocale call may overwrite the string returned here.
        Saved = current ? current : "C";
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
            ZT9_MISSING_LOCALE("de_DE.UTF-8")
        }
        // Without this probe, a locale that kept the full stop would let the test pass vacuously.
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        ASSERT_STREQ(probe, "1,5") << "the locale should write a decimal comma";
    }
    void TearDown() override { std::setlocale(LC_ALL, Saved.c_str()); }

private:
    std::string Saved;
};

TEST_F(DecimalCommaLocale, CFormatKeepsTheFullStop) {
    EXPECT_EQ(CFormat("%15.8E", 1.5), QStringLiteral(" 1.50000000E+00"));
    EXPECT_EQ(CFormat("%15.8E", -123456.789), QStringLiteral("-1.23456789E+05"));
    EXPECT_EQ(CFormat("%22.14e", 0.1), QStringLiteral("  1.00000000000000e-01"));
    EXPECT_EQ(CFormat("%.12g", 1.0 / 3.0), QStringLiteral("0.333333333333"));
    EXPECT_EQ(CFormat("Group:%2d Pointer:%06d", 0, 17), QStringLiteral("Group: 0 Pointer:000017"));
    EXPECT_EQ(CFormat("%s|%d", "x", -5), QStringLiteral("x|-5"));
}

TEST(CFormat, LongOutputIsNotCut) {
    // The width pads three characters with 397 blanks on the left.
    const QString text = CFormat("%400.1f", 2.5);
    EXPECT_EQ(text.size(), 400);
    EXPECT_TRUE(text.endsWith(QStringLiteral("2.5")));
}

} // namespace
