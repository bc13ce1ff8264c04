#include "engine/c_format.h"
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
        Saved = current ? current : "C";
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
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

TEST_F(DecimalCommaLocale, UserFormatsKeepTheFullStop) {
    EXPECT_EQ(FormatDouble("%.3f", 123.45678901234), QStringLiteral("123.457"));
    EXPECT_EQ(FormatDouble("%10.4E", 1234.5), QStringLiteral("1.2345E+03"));
}

TEST(CFormat, LongOutputIsNotCut) {
    const QString text = CFormat("%400.1f", 2.5);
    EXPECT_EQ(text.size(), 400);
    EXPECT_TRUE(text.endsWith(QStringLiteral("2.5")));
}

TEST(FormatDouble, AppliesOneDoubleConversionAmongText) {
    struct Row {
        const char* Format;
        double Value;
        const char* Expected;
    };
    const Row rows[] = {
        {"%.12g", 1.0 / 3.0, "0.333333333333"},
        {"%.3f", 123.45678901234, "123.457"},
        {"%g", 1e20, "1e+20"},
        {"%e", 12.5, "1.250000e+01"},
        {"%+E", 2.0, "+2.000000E+00"},
        {"%10.4f", 3.14159265, "    3.1416"},
        {"%-8.2f|", 1.5, "1.50    |"},
        {"%#.0f", 3.0, "3."},
        {"%08.2f", -1.5, "-0001.50"},
        {"% G", 1e-5, " 1E-05"},
        {"abc", 1.0, "abc"},
        {"%.3f m", 2.0, "2.000 m"},
        {"100%%", 1.0, "100%"},
        {"%%%g", 7.0, "%7"},
        {"%.f", 2.5, "2"},
        {"\u00b1%.1f\u00b2", 2.0, "\u00b12.0\u00b2"},
    };
    for (const Row& row : rows) {
        const auto text = FormatDouble(QString::fromUtf8(row.Format), row.Value);
        ASSERT_TRUE(text.has_value()) << row.Format;
        EXPECT_EQ(text->toStdString(), row.Expected) << "format " << row.Format;
    }
}

TEST(FormatDouble, RefusesAnythingButOneDoubleConversion) {
    const char* const formats[] = {"%d",  "%s",    "%.3d", "%",     "%5",      "%*g",
                                   "%lf", "%g %g", "%n",   "%.*f",  "%10000f", "%.10000f",
                                   "%Lg", "%a",    "%F",   "abc %", "%1$g"};
    for (const char* format : formats)
        EXPECT_FALSE(FormatDouble(QString::fromUtf8(format), 1.0).has_value()) << format;
    EXPECT_TRUE(FormatDouble("%9999.1f", 1.0).has_value());
}

} // namespace
