/*
 * Checks ConvertNumberLiteral against tables of good and bad literals, first in the default locale
 * and then in a German one, and checks what its exception reports.
 */
#include "compiler/number_literal.h"

#include <QLocale>
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

struct LiteralRow {
    const char16_t* Literal;
    double Value;
};

// D works as an exponent letter like E, and decimal digits of other scripts count. A value too
// small for a double becomes 0, whereas one too large is refused in the table below.
const LiteralRow GoodRows[] = {
    {u"0", 0},
    {u"12", 12},
    {u"12.", 12},
    {u".5", 0.5},
    {u"3.5E-2", 0.035},
    {u"1D3", 1000},
    {u"1d-3", 0.001},
    {u"2e+2", 200},
    {u"1.E2", 100},
    {u"\uff11\uff12.\uff15", 12.5},
    {u"\u0661\u0662", 12},
    {u"1.7976931348623157E308", 1.7976931348623157e308},
    {u"4.9E-324", 4.9e-324},
    {u"1E-400", 0},
};

// The whole text has to be a plain decimal literal, so signs, hexadecimal and a trailing blank are
// refused, although strtod would accept or skip over them.
const char16_t* const BadRows[] = {
    u"1.2.",  u"1..",     u"1E5.", u"2E+", u"2E",    u".",    u"",
    u"1E400", u"1.8E308", u"1,5",  u"+1",  u"1E+-2", u"0x10", u"1 ",
};

void CheckRows() {
    for (const LiteralRow& row : GoodRows) {
        const QString literal = QString::fromUtf16(row.Literal);
        EXPECT_DOUBLE_EQ(ConvertNumberLiteral(literal), row.Value) << literal.toStdString();
    }
    for (const char16_t* row : BadRows) {
        const QString literal = QString::fromUtf16(row);
        EXPECT_THROW(ConvertNumberLiteral(literal), RNumberConversionError)
            << literal.toStdString();
    }
}

TEST(NumberLiteralTest, ConvertsDecimalLiteralsOnly) {
    CheckRows();
}

TEST(NumberLiteralTest, FullStopWhateverTheLocale) {
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const QLocale previousDefault;
    // A failed setlocale changes nothing, so leaving the test here needs no restoring.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "de_DE.UTF-8 not generated";
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    CheckRows();
    QLocale::setDefault(previousDefault);
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(NumberLiteralTest, MessageNamesTheLiteral) {
    try {
        ConvertNumberLiteral(QStringLiteral("1.2."));
        // FAIL() returns from the test and does not throw, so the handler below cannot hide it.
        FAIL() << "no exception";
    } catch (const RNumberConversionError& error) {
        EXPECT_EQ(error.Literal(), QStringLiteral("1.2."));
        EXPECT_STREQ(error.what(), "'1.2.' is not a valid number");
    }
}

} // namespace
