#pragma once

#include <QString>

// Token kinds given by NextToken. Kinds 1004 to 1020 are never produced.
inline constexpr int TokenOther = 1000;
inline constexpr int TokenName = 1001;
inline constexpr int TokenInteger = 1002;
inline constexpr int TokenReal = 1003;
inline constexpr int TokenPlus = 1021;
inline constexpr int TokenMinus = 1022;
inline constexpr int TokenTimes = 1023;
inline constexpr int TokenDivide = 1024;
inline constexpr int TokenPower = 1025;
inline constexpr int TokenCaret = 1026;
inline constexpr int TokenEqual = 1027;
inline constexpr int TokenGreater = 1028;
inline constexpr int TokenGreaterEqual = 1029;
inline constexpr int TokenLess = 1030;
inline constexpr int TokenLessEqual = 1031;
inline constexpr int TokenNotEqual = 1032;
inline constexpr int TokenTilde = 1033;

// Character classes of the language, decided per UTF-16 code unit by its Unicode category.
bool IsLetter(char16_t unit);
bool IsDigit(char16_t unit);
inline bool IsLetterOrDigit(char16_t unit) {
    return IsLetter(unit) || IsDigit(unit);
}

// Cuts the token that begins at start. Returns its end position, or -1 when start is at or past
// the end of the text (tokenText is then empty and tokenKind TokenOther). Blanks are not skipped
// and letter case is kept.
int NextToken(const QString& text, int start, QString& tokenText, int& tokenKind);

// Scans a number literal from position; returns its end and sets tokenKind to TokenReal when
// a "." was taken on the way (an exponent implies it), else TokenInteger.
int ScanNumber(const QString& text, int position, bool seenDot, bool seenExponent, int& tokenKind);

// Whether the token at position is "=", the assignment of a statement; after gets the position
// after it (-1 at the end of the text).
bool IsEqualToken(const QString& text, int position, int& after);
