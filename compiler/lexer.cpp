/*
 * Cuts text into names, numbers and operator tokens, one per NextToken call. No state is kept
 * between calls: the caller passes the returned position back in as the next start. Blanks are not
 * skipped, so the token after a name begins at the very next character. ScanNumber calls itself
 * for the fraction and the exponent and carries what it has met so far in its flags.
 */
#include "compiler/lexer.h"

#include "compiler/operator_table.h"

#include <QChar>

bool IsLetter(char16_t unit) {
    if (unit < 128) {
        return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z');
    }
    // Works on single UTF-16 units, so a character stored as a surrogate pair does not count as a
    // letter.
    switch (QChar::category(unit)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
        return true;
    default:
        return false;
    }
}

bool IsDigit(char16_t unit) {
    if (unit < 256) {
        return unit >= u'0' && unit <= u'9';
    }
    // Decimal digits of other scripts count too, so a number token may hold more than 0 to 9.
    return QChar::category(unit) == QChar::Number_DecimalDigit;
}

namespace {

bool IsExponentLetter(char16_t unit) {
    return unit == u'D' || unit == u'E' || unit == u'd' || unit == u'e';
}

// Kind and end position of an operator or other-character token at start.
int OperatorToken(const QString& text, int start, int& tokenKind) {
    const char16_t c = text.at(start).unicode();
    // At the last character the zero stands in for the missing neighbour, so looking ahead never
    // reads past the end.
    const char16_t next = start + 1 < text.size() ? text.at(start + 1).unicode() : u'\0';
    // The first matching row wins, so a two-character spelling must come before the one-character
    // spelling it starts with.
    for (const ROperatorInfo& row : OperatorTable) {
        if (row.TokenKind == TokenOther || row.Spelling[0] != c ||
            (row.Spelling.size() == 2 && row.Spelling[1] != next))
            continue;
        tokenKind = row.TokenKind;
        return start + static_cast<int>(row.Spelling.size());
    }
    tokenKind = TokenOther;
    // An unknown character is still consumed, so a caller that loops over tokens moves forward.
    return start + 1;
}

} // namespace

// For 12.5E-3 the first call reads 12 and the dot, the second reads 5, E and the sign, and the
// third reads 3, ending at 7 as TokenReal.
int ScanNumber(const QString& text, int position, bool seenDot, bool seenExponent, int& tokenKind) {
    const int length = static_cast<int>(text.size());
    int p = position;
    auto finish = [&]() {
        tokenKind = seenDot ? TokenReal : TokenInteger;
        return p;
    };

    while (p < length && IsDigit(text.at(p).unicode())) {
        ++p;
    }
    if (p >= length) {
        return finish();
    }

    const char16_t c = text.at(p).unicode();
    if (c == u'.') {
        ++p;
        // A dot that ends the text is taken into the token but leaves the kind as it was, so a
        // final 12. is still TokenInteger.
        if (p >= length || seenDot || seenExponent) {
            return finish();
        }
        return ScanNumber(text, p, true, false, tokenKind);
    }
    if (IsExponentLetter(c)) {
        if (p + 1 >= length || seenExponent) {
            return finish();
        }
        const char16_t n = text.at(p + 1).unicode();
        const bool sign = n == u'+' || n == u'-';
        // Without a sign or digit behind it the letter is left for the next token: 2EX gives 2 and
        // then EX.
        if (!sign && !IsDigit(n)) {
            return finish();
        }
        if (sign) {
            ++p;
            if (p + 1 >= length) {
                return finish();
            }
        }
        // Passing seenDot as true makes a number with an exponent real even without a dot, as in
        // 1E3.
        return ScanNumber(text, p + 1, true, true, tokenKind);
    }
    return finish();
}

int NextToken(const QString& text, int start, QString& tokenText, int& tokenKind) {
    tokenText.clear();
    tokenKind = TokenOther;
    const int length = static_cast<int>(text.size());
    if (start < 0 || start >= length) {
        return -1;
    }

    const char16_t c = text.at(start).unicode();
    int end;
    if (IsLetter(c)) {
        end = start + 1;
        while (end < length) {
            const char16_t u = text.at(end).unicode();
            if (!IsLetterOrDigit(u) && u != u'_') {
                break;
            }
            ++end;
        }
        // A dot starts a number only when a digit follows, so .5 is a number while a lone dot goes
        // to OperatorToken.
        tokenKind = TokenName;
    } else if (IsDigit(c) ||
               (c == u'.' && start + 1 < length && IsDigit(text.at(start + 1).unicode()))) {
        end = ScanNumber(text, start, false, false, tokenKind);
    } else {
        end = OperatorToken(text, start, tokenKind);
    }
    tokenText = text.mid(start, end - start);
    return end;
}

bool IsEqualToken(const QString& text, int position, int& after) {
    QString token;
    int kind = 0;
    // Written whether or not the token is "=", and -1 at the end of the text, so it is a valid
    // value start only when the result is true.
    after = NextToken(text, position, token, kind);
    return after >= 0 && kind == TokenEqual;
}
