/*
 * Pins down how a calculated double becomes answer text, then the shorter text a display of
 * limited width shows. FormatDouble applies one printf-style conversion or returns an empty
 * optional; AnswerText uses the user's format when IsValidFormatString would accept it and
 * otherwise gives the GeneralFormat text; FittedAnswer takes value, text and width and chooses
 * what is shown. Most cases are tables of input and exact expected text, looped over with the
 * failing row named in the message. One test runs the same path through RCalculationRun, from a
 * typed line to the shown answer.
 */
#include "engine/equation_eval.h"
#include "file_fixture.h"
#include "frontend/core/answer_format.h"
#include "frontend/core/calculation_run.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
// Rows also use this negated: flipping the sign of a NaN must not put a minus sign in front of the
// text.
const double NotANumber = std::nan("");

// Rounding to 15 significant digits comes before the choice between plain and exponent form. So
// 999999999999999 stays plain, while 999999999999999.5 rounds up to 1E15 and takes an exponent; at
// the small end 0.000099999999999999995 rounds to 0.0001 and stays plain, but 0.000012 becomes
// 1.2E-5. Exponents carry no plus sign and no padding zeros, and negative zero loses its sign.
TEST(GeneralFormatTest, FifteenDigitsPlainOrWithExponent) {
    struct Row {
        double Value;
        const char* Text;
    };
    const Row rows[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {-0.5, "-0.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {100000.0, "100000"},
        {123.45678901234, "123.45678901234"},
        {2 * 3.141592653589793, "6.28318530717959"},
        {999999999999999.0, "999999999999999"},
        {999999999999999.5, "1E15"},
        {1e15, "1E15"},
        {-1e15, "-1E15"},
        {1.5e300, "1.5E300"},
        {0.0001, "0.0001"},
        {0.00012, "0.00012"},
        {0.000012, "1.2E-5"},
        {0.00001, "1E-5"},
        {2.5e-7, "2.5E-7"},
        {-1.25e-100, "-1.25E-100"},
        {0.000099999999999999995, "0.0001"},
        {5e-324, "4.94065645841247E-324"},
        {1.7976931348623157e308, "1.79769313486232E308"},
        {123456789012345678.0, "1.23456789012346E17"},
        {Infinity, "INF"},
        {-Infinity, "-INF"},
        {NotANumber, "NAN"},
        {-NotANumber, "NAN"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(GeneralFormat(row.Value).toStdString(), row.Text)
            << "value: " << std::to_string(row.Value);
    }
}

// The decimal comma must not leak in through the locale, in the general format or in a user
// format.
TEST(GeneralFormatTest, WritesAFullStopUnderADecimalCommaLocale) {
    ZT9_USE_DECIMAL_COMMA(locale);
    EXPECT_EQ(GeneralFormat(-1.5), QStringLiteral("-1.5"));
    EXPECT_EQ(GeneralFormat(2.5e-7), QStringLiteral("2.5E-7"));
    EXPECT_EQ(AnswerText(123.45678901234, QStringLiteral("%.3f")), QStringLiteral("123.457"));
    EXPECT_EQ(AnswerText(0.5, QStringLiteral("%e")), QStringLiteral("5.000000e-01"));
}

// Plain text without a conversion, even an empty string, counts as valid, and %% is a literal
// percent sign. Width and precision may each have up to four digits: 9999 passes, 10000 does not.
// Length modifiers, * and positional arguments are refused, as these would change which arguments
// a printf-style call reads.
TEST(IsValidFormatStringTest, AcceptsOneDoubleConversionAndNothingElse) {
    struct Row {
        const char* Format;
        bool Valid;
    };
    const Row rows[] = {
        {"%.12g", true},
        {"%10.4f", true},
        {"%+E", true},
        {"abc", true},
        {"%.3f m", true},
        {"100%%", true},
        {"%%%g", true},
        {"", true},
        {"%-#0 +12.G", true},
        {"%.f", true},
        {"%9999.9999e", true},
        {"%d", false},
        {"%s", false},
        {"%.3d", false},
        {"%", false},
        {"%5", false},
        {"%*g", false},
        {"%.*g", false},
        {"%lf", false},
        {"%Lg", false},
        {"%g %g", false},
        {"%n", false},
        {"%x", false},
        {"%c", false},
        {"%p", false},
        {"%a", false},
        {"abc%", false},
        {"%1$g", false},
        {"%10000f", false},
        {"%.10000f", false},
        {"%99999999999999999999f", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(IsValidFormatString(QString::fromUtf8(row.Format)), row.Valid)
            << "format: \"" << row.Format << "\"";
    }
}

// An empty format selects the general format, which is why 1/3 shows 15 digits there and 12 with
// %.12g. User formats keep printf's own lower-case exponent, as in 1e+20; upper-casing is left to
// DisplayAnswer.
TEST(AnswerTextTest, AppliesAValidUserFormatAndFallsBackOtherwise) {
    struct Row {
        double Value;
        const char* Format;
        const char* Text;
    };
    const Row rows[] = {
        {1.0 / 3.0, "", "0.333333333333333"},
        {1.0 / 3.0, "%.12g", "0.333333333333"},
        {123.45678901234, "%.3f", "123.457"},
        {1e20, "%g", "1e+20"},
        {1e20, "%E", "1.000000E+20"},
        {12.5, "%e", "1.250000e+01"},
        {2.0, "%8.2f", "    2.00"},
        {2.0, "%-8.2f|", "2.00    |"},
        {2.0, "%+.1f", "+2.0"},
        {50.0, "%.0f%%", "50%"},
        {3.0, "abc", "abc"},
        {1.5, "%.3f m", "1.500 m"},
        {1.5, "\xE2\x82\xAC %.2f", "\xE2\x82\xAC 1.50"},
        // A stored format that is not valid is never applied.
        {1.5, "%d", "1.5"},
        {1.5, "%s", "1.5"},
        {1.5, "%n", "1.5"},
        {1.5, "%g %g", "1.5"},
        {1.5, "%10000f", "1.5"},
        // Values that are not finite look alike in every format.
        {Infinity, "%.3f", "INF"},
        {-Infinity, "%e", "-INF"},
        {-NotANumber, "%g", "NAN"},
    };
    for (const Row& row : rows) {
        const QString actual = AnswerText(row.Value, QString::fromUtf8(row.Format));
        EXPECT_EQ(actual, QString::fromUtf8(row.Text))
            << "value: " << std::to_string(row.Value) << " format: \"" << row.Format
            << "\" expected: \"" << row.Text << "\" actual: \"" << actual.toStdString() << '"';
    }
}

// The two bytes C3 A9 are one letter outside ASCII and must come through unchanged while the m
// after it becomes M.
TEST(DisplayAnswerTest, UpperCasesAsciiLettersOnly) {
    EXPECT_EQ(DisplayAnswer(QStringLiteral("1e+20")), QStringLiteral("1E+20"));
    EXPECT_EQ(DisplayAnswer(QStringLiteral("nan")), QStringLiteral("NAN"));
    EXPECT_EQ(DisplayAnswer(QStringLiteral("ERROR F")), QStringLiteral("ERROR F"));
    EXPECT_EQ(DisplayAnswer(QString::fromUtf8("\xC3\xA9m 2.5")),
              QString::fromUtf8("\xC3\xA9M 2.5"));
}

// The display holds 72 characters; an answer text longer than that falls back so that its
// leading digits show.
TEST(FittedAnswerTest, AnAnswerThatDoesNotFitTheDisplayShowsWhole) {
    // 1E69 has 70 digits before the point; the point and one decimal bring the text to 72
    // characters.
    const QString seventy = AnswerText(1e69, "%.1f");
    // The rows below use this text as the longest that still fits, so the test stops here if its
    // length is off.
    ASSERT_EQ(seventy.size(), 72) << "1E69 in %.1f fills the display exactly";
    struct Row {
        double Value;
        QString Text;
        int Cells;
        QString Shown;
    };
    // 1E70 with one decimal needs 73 characters, one too many, and falls back to 1E70. With
    // %100.2f the padding can be dropped, leaving 2.00, but in %-100.2f| the bar closes the
    // padding in, so the general format 2 is shown. The last row narrows the display to 24 cells,
    // where the 29 characters of 1E25 no longer fit.
    const Row rows[] = {
        {1e100, AnswerText(1e100, "%.2f"), 72, "1E100"},
        {-1.5e300, AnswerText(-1.5e300, "%.1f"), 72, "-1.5E300"},
        {1.0 / 3.0, AnswerText(1.0 / 3.0, "%.80f"), 72, "0.333333333333333"},
        {1e69, seventy, 72, seventy},
        {1e70, AnswerText(1e70, "%.1f"), 72, "1E70"},
        {1e30, AnswerText(1e30, "%.2f"), 72, AnswerText(1e30, "%.2f")},
        // Blanks of a field width are all that may go.
        {2.0, AnswerText(2.0, "%100.2f"), 72, "2.00"},
        {2.0, AnswerText(2.0, "%-100.2f"), 72, "2.00"},
        {2.0, AnswerText(2.0, "%-100.2f|"), 72, "2"},
        {2.0, "ERROR F", 72, "ERROR F"},
        {1e25, AnswerText(1e25, "%.2f"), 24, "1E25"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Text.toStdString());
        EXPECT_EQ(FittedAnswer(row.Value, row.Text, row.Cells), row.Shown);
    }
}

// The answer path: the log keeps every digit, the display shows what fits, error codes stay.
TEST(FittedAnswerTest, TheRunLogsTheFormattedTextAndShowsWhatFits) {
    REquationEval evaluator(1);
    double pi = PiValue;
    PrepareEvaluator(evaluator, &pi);
    RMacroList macros;
    RCalculationRun run(evaluator, macros);
    // The format is a field of the run, so it can be changed between two calculations, as is done
    // again before the last check.
    run.FormatString = QStringLiteral("%.2f");
    const RCalculationRun::Outcome big = run.Begin(QStringLiteral("1E100"));
    EXPECT_EQ(big.AnswerText, AnswerText(1e100, "%.2f"));
    // ShownAnswer is passed no value, only text and width, so here each call comes before the next
    // Begin.
    EXPECT_EQ(run.ShownAnswer(big.AnswerText, 72), "1E100");
    const RCalculationRun::Outcome small = run.Begin(QStringLiteral("2/3"));
    EXPECT_EQ(run.ShownAnswer(small.AnswerText, 72), "0.67");
    const RCalculationRun::Outcome warned = run.Begin(QStringLiteral("1/0"));
    EXPECT_EQ(run.ShownAnswer(warned.AnswerText, 72), "ERROR F");
    run.FormatString = QStringLiteral("%.2e");
    // In exponent form 1E100 takes nine characters, so the user's format survives and is merely
    // upper-cased.
    EXPECT_EQ(run.ShownAnswer(run.Begin(QStringLiteral("1E100")).AnswerText, 72), "1.00E+100");
}

TEST(FormatDouble, UserFormatsKeepTheFullStopUnderADecimalCommaLocale) {
    ZT9_USE_DECIMAL_COMMA(locale);
    // FormatDouble returns an optional; comparing it directly with a string also fails when it is
    // empty.
    EXPECT_EQ(FormatDouble("%.3f", 123.45678901234), QStringLiteral("123.457"));
    EXPECT_EQ(FormatDouble("%10.4E", 1234.5), QStringLiteral("1.2345E+03"));
}

TEST(FormatDouble, AppliesOneDoubleConversionAmongText) {
    struct Row {
        const char* Format;
        double Value;
        const char* Expected;
    };
    // Flags behave as in printf: %08.2f puts the zeros after the sign, giving -0001.50, and %#.0f
    // keeps the point. A precision of just a point means zero decimals, and the tie 2.5 goes to
    // the even digit 2.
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
        // This has to stop the test, because the next line dereferences the optional.
        ASSERT_TRUE(text.has_value()) << row.Format;
        EXPECT_EQ(text->toStdString(), row.Expected) << "format " << row.Format;
    }
}

TEST(FormatDouble, RefusesAnythingButOneDoubleConversion) {
    // %F is refused although %f is accepted, so the conversion letter is case-sensitive here,
    // while E and G are allowed in both cases.
    const char* const formats[] = {"%d",  "%s",    "%.3d", "%",     "%5",      "%*g",
                                   "%lf", "%g %g", "%n",   "%.*f",  "%10000f", "%.10000f",
                                   "%Lg", "%a",    "%F",   "abc %", "%1$g"};
    for (const char* format : formats)
        EXPECT_FALSE(FormatDouble(QString::fromUtf8(format), 1.0).has_value()) << format;
    // The counterpart to the refused %10000f: the largest width allowed still gives a text.
    EXPECT_TRUE(FormatDouble("%9999.1f", 1.0).has_value());
}

} // namespace
