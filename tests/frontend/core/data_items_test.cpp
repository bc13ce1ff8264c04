/*
 * The steps that turn a data file's bytes into values are tested one by one: SplitTextLines cuts
 * bytes into lines, SplitCommaText cuts a line into items, and ParseNumberItem and
 * ParseIntegerItem read a single item. Each stage accepts the kind of value the stage before it
 * produces, though the tests call them separately. The two parsers answer unusable text with an
 * empty optional, leaving it to the caller to decide whether that is an error. Numbers must be
 * read the same way whatever locale the C library is in.
 */
#include "file_fixture.h"
#include "frontend/core/comma_split.h"
#include "frontend/core/number_items.h"
#include "frontend/core/text_file.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Used for failure messages, where the bars and brackets make blanks at the ends of items visible.
QString Joined(const QStringList& items) {
    return u'[' + items.join(u'|') + u']';
}

TEST(CommaSplitTest, CutsLinesIntoItems) {
    struct Row {
        const char* Line;
        QStringList Items;
    };
    // Blanks around a comma belong to the separator, yet a blank between two words separates by
    // itself. A closing quote also ends its item, so "ab"cd gives ab and cd. In the row with hi,
    // the last three quotes are one doubled quote, kept as a single character, and then the
    // closing one.
    const Row rows[] = {
        {"X,100", {"X", "100"}},
        {"  x  ,  -5  ", {"x", "-5"}},
        {"", {}},
        {"   \t ", {}},
        {"A", {"A"}},
        // A comma at the very end adds an empty item, but not when blanks follow it.
        {"FORMAT,", {"FORMAT", ""}},
        {"FORMAT, ", {"FORMAT"}},
        {",a", {"", "a"}},
        {"a,,b", {"a", "", "b"}},
        // A blank ends an unquoted item and starts the next one.
        {"FORMAT,%.3f m", {"FORMAT", "%.3f", "m"}},
        {"a b,c", {"a", "b", "c"}},
        {"a\tb", {"a", "b"}},
        // Quotes group, a doubled quote stands for one, an unclosed quote runs to the end.
        {"FORMAT,\"%.3f m, s\"", {"FORMAT", "%.3f m, s"}},
        {"K,\"say \"\"hi\"\"\"", {"K", "say \"hi\""}},
        {"K,\"open to the end", {"K", "open to the end"}},
        {"K,\"\"", {"K", ""}},
        {"\"ab\"cd,e", {"ab", "cd", "e"}},
        {"A,  1.5e3 , 2", {"A", "1.5e3", "2"}},
        {"1,2x", {"1", "2x"}},
    };
    for (const Row& row : rows) {
        const QStringList actual = SplitCommaText(QString::fromUtf8(row.Line));
        EXPECT_EQ(actual, row.Items)
            << "line: " << row.Line << "\nexpected: " << Joined(row.Items).toStdString()
            << "\nactual:   " << Joined(actual).toStdString();
    }
}

TEST(NumberItemsTest, ReadsDecimalNumbersAndRefusesTheRest) {
    struct Row {
        const char* Item;
        std::optional<double> Value;
    };
    // At least one digit is needed, on either side of the point, and an exponent needs a digit of
    // its own. Blanks at the ends are ignored but not inside. A value too small for a double is
    // accepted as zero, as with 1e-400, while one too large, as with 1e999, is refused, so no
    // infinity gets through.
    const Row rows[] = {
        {"2", 2.0},
        {"-2.5", -2.5},
        {"+.5", 0.5},
        {"5.", 5.0},
        {" 1.5E300 ", 1.5e300},
        {"1e-3", 1e-3},
        {"3.00000000000000e-01", 0.3},
        {"1e-400", 0.0},
        {"", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"1,5", std::nullopt},
        {"1.2.3", std::nullopt},
        {"2e", std::nullopt},
        {"2e+", std::nullopt},
        {"0x10", std::nullopt},
        {"1 2", std::nullopt},
        {"1e999", std::nullopt},
        {"INF", std::nullopt},
        {"-INF", std::nullopt},
        {"NAN", std::nullopt},
        {"nan", std::nullopt},
        {"\xEF\xBC\x91", std::nullopt}, // a full-width digit one
    };
    for (const Row& row : rows) {
        const std::optional<double> actual = ParseNumberItem(QString::fromUtf8(row.Item));
        // Comparing the optionals covers both cases: two empty ones are equal, and two filled ones
        // must hold exactly the same double, with no tolerance.
        EXPECT_EQ(actual, row.Value)
            << "item: \"" << row.Item
            << "\" expected: " << (row.Value ? std::to_string(*row.Value) : "no number")
            << " actual: " << (actual ? std::to_string(*actual) : "no number");
    }
}

TEST(NumberItemsTest, ReadsAFullStopUnderADecimalCommaLocale) {
    ZT9_USE_DECIMAL_COMMA(locale);
    // Under this locale strtod would stop at the full stop and read 0, and would accept 0,1 as a
    // tenth.
    EXPECT_EQ(ParseNumberItem(QStringLiteral("0.1")), 0.1);
    EXPECT_EQ(ParseNumberItem(QStringLiteral("0,1")), std::nullopt);
}

TEST(NumberItemsTest, ReadsIntegersThatFitAnInt) {
    struct Row {
        const char* Item;
        std::optional<int> Value;
    };
    // Both limits of a 32-bit int are accepted and one above the upper limit is refused. The lower
    // limit is written as a subtraction because 2147483648 alone does not fit an int, so its
    // negation would have a wider type. 1e3 is refused although its value is whole.
    const Row rows[] = {
        {"100", 100},
        {"-80", -80},
        {"+7", 7},
        {" 0 ", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"+-5", std::nullopt},
        {"-", std::nullopt},
        {"", std::nullopt},
        {"$10", std::nullopt},
        {"12a", std::nullopt},
    };
    for (const Row& row : rows) {
        const std::optional<int> actual = ParseIntegerItem(QString::fromUtf8(row.Item));
        EXPECT_EQ(actual, row.Value) << "item: \"" << row.Item << "\"";
    }
}

TEST(TextLinesTest, SkipsTheByteOrderMarkAndAcceptsEveryLineEnd) {
    struct Row {
        QByteArray Bytes;
        QStringList Lines;
    };
    // A line break ends a line and does not start another, so a single carriage return gives one
    // empty line, not two. A carriage return followed by a line feed is one break, but the reverse
    // order is two. Text after the last break still counts as a line. Literals are split after the
    // byte order mark because a hex escape would swallow a following a or b.
    const Row rows[] = {
        {"", {}},
        {"\xEF\xBB\xBF", {}},
        {"\xEF\xBB\xBF"
         "a\r\nb\r\n",
         {"a", "b"}},
        {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
        {"a\r\n\r\nb\n\n", {"a", "", "b", ""}},
        {"\r", {""}},
        {"\n\r", {"", ""}},
        // Only a mark at the very start is skipped.
        {"a\r\n\xEF\xBB\xBF"
         "b",
         {"a", QString(QChar(0xFEFF)) + u'b'}},
        {"\xC3\xA9t\xC3\xA9", {QString::fromUtf8("\xC3\xA9t\xC3\xA9")}},
    };
    for (const Row& row : rows) {
        const QStringList actual = SplitTextLines(row.Bytes);
        // The bytes are shown in hex because line breaks and the mark would be invisible in the
        // message.
        EXPECT_EQ(actual, row.Lines) << "bytes: " << row.Bytes.toHex().toStdString()
                                     << "\nactual: " << Joined(actual).toStdString();
    }
}

} // namespace
