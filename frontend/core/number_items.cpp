/*
 * Checks an item against its own grammar first and converts it only afterwards. That keeps out
 * spellings a C conversion may accept, such as hexadecimal numbers, and text left over after the
 * number. Both parsers trim blanks and return no value for what they refuse.
 */
#include "frontend/core/number_items.h"

#include "engine/c_format.h"
#include "frontend/core/text_file.h"

#include <charconv>
#include <cmath>

namespace {

// QChar::isDigit would also accept digits of other scripts, which toLatin1 cannot carry over.
bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Skips digits from pos and returns how many there were.
qsizetype SkipDigits(const QString& text, qsizetype& pos) {
    const qsizetype start = pos;
    while (pos < text.size() && IsAsciiDigit(text.at(pos))) {
        ++pos;
    }
    return pos - start;
}

bool IsSign(QChar c) {
    return c == u'+' || c == u'-';
}

bool IsDecimalNumber(const QString& text) {
    qsizetype pos = 0;
    if (pos < text.size() && IsSign(text.at(pos))) {
        ++pos;
    }
    qsizetype digits = SkipDigits(text, pos);
    if (pos < text.size() && text.at(pos) == u'.') {
        ++pos;
        digits += SkipDigits(text, pos);
    }
    // Digits on both sides of the point count together: "5." and ".5" pass, "." does not.
    if (digits == 0) {
        return false;
    }
    if (pos < text.size() && (text.at(pos) == u'e' || text.at(pos) == u'E')) {
        ++pos;
        if (pos < text.size() && IsSign(text.at(pos))) {
            ++pos;
        }
        // An exponent mark needs digits after it, so "1e" and "1e+" are refused.
        if (SkipDigits(text, pos) == 0) {
            return false;
        }
    }
    return pos == text.size();
}

} // namespace

std::optional<double> ParseNumberItem(const QString& item) {
    const QString text = TrimBlanks(item);
    if (!IsDecimalNumber(text)) {
        return std::nullopt;
    }
    const QByteArray ascii = text.toLatin1();
    const double value = CStringToDouble(ascii.constData());
    // "1e999" has the right form but lies beyond the double range.
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> ParseIntegerItem(const QString& item) {
    const QString text = TrimBlanks(item);
    qsizetype pos = 0;
    if (pos < text.size() && IsSign(text.at(pos))) {
        ++pos;
    }
    if (SkipDigits(text, pos) == 0 || pos != text.size()) {
        return std::nullopt;
    }
    // std::from_chars takes a minus sign but no plus sign.
    const QByteArray ascii = text.toLatin1().sliced(text.startsWith(u'+') ? 1 : 0);
    int value = 0;
    const char* end = ascii.constData() + ascii.size();
    const auto [ptr, ec] = std::from_chars(ascii.constData(), end, value);
    // Digits alone do not prove the range: 2147483648 is one too large for a 32-bit int and is
    // refused here.
    if (ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}
