/*
 * Checks how NextToken cuts a line into names, numbers, operators and single other characters, and
 * how ScanNumber finds the end of a number. NextToken takes a start position and returns the
 * position after the token, which serves as the next start, or -1 at the end of the text. The
 * lexer judges only the shape of a number: it hands on literals such as "1.2." whole, and
 * ConvertNumberLiteral refuses them later.
 */
#include "compiler/lexer.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct Token {
    QString Text;
    int Kind;
};

// Cuts the whole line into tokens, as callers do by feeding each end back in as the next start.
std::vector<Token> Tokens(const QString& line) {
    std::vector<Token> tokens;
    QString text;
    int kind = 0;
    int position = 0;
    // Only a negative position ends the loop, so a token has to move the position forward by at
    // least one character.
    while ((position = NextToken(line, position, text, kind)) >= 0) {
        tokens.push_back({text, kind});
    }
    return tokens;
}

QString Describe(const std::vector<Token>& tokens) {
    QStringList parts;
    for (const Token& token : tokens) {
        // A blank is a token too, so "A B" is described with two blanks in a row: the separator
        // and then the token's own text.
        parts << QStringLiteral("%1:%2").arg(token.Text).arg(token.Kind);
    }
    return parts.join(QLatin1Char(' '));
}

struct LexRow {
    const char16_t* Line;
    const char16_t* Expected; // "text:kind" items separated by blanks
};

// A second dot, or a dot after an exponent, still belongs to the literal but ends it: "1.2.3"
// gives "1.2." and "3". An exponent letter is taken only with a digit or a sign behind it, so "2E"
// splits into 2 and the name E. Operators take the longest match from the left, which makes "><="
// the pair "><" and "=". Both spellings of a comparison, such as "=>" and ">=", share one kind.
const LexRow LexRows[] = {
    {u"X1_A+2", u"X1_A:1001 +:1021 2:1002"},
    {u"3.5E-2", u"3.5E-2:1003"},
    {u"1D3", u"1D3:1003"},
    {u"1d3", u"1d3:1003"},
    {u".5", u".5:1003"},
    {u".", u".:1000"},
    {u".A", u".:1000 A:1001"},
    {u"12.", u"12.:1002"},
    {u"1.2.3", u"1.2.:1003 3:1002"},
    {u"1..2", u"1..:1003 2:1002"},
    {u"1E5E3", u"1E5:1003 E3:1001"},
    {u"2E", u"2:1002 E:1001"},
    {u"2EX", u"2:1002 EX:1001"},
    {u"2E+", u"2E:1002 +:1021"},
    {u"2E+X", u"2E+:1003 X:1001"},
    {u"1E5.5", u"1E5.:1003 5:1002"},
    {u"1E+5", u"1E+5:1003"},
    {u"2.5e-3*4", u"2.5e-3:1003 *:1023 4:1002"},
    {u"_A", u"_:1000 A:1001"},
    {u"=>>=", u"=>:1029 >=:1029"},
    {u"=<<=", u"=<:1031 <=:1031"},
    {u"<>><", u"<>:1032 ><:1032"},
    {u"==", u"=:1027 =:1027"},
    {u"***", u"**:1025 *:1023"},
    {u"-/^~", u"-:1022 /:1024 ^:1026 ~:1033"},
    {u"><=", u"><:1032 =:1027"},
    {u">", u">:1028"},
    {u"<", u"<:1030"},
    {u"*", u"*:1023"},
    {u"(,):%&|{}#$", u"(:1000 ,:1000 ):1000 ::1000 %:1000 &:1000 |:1000 {:1000 }:1000 #:1000 "
                     u"$:1000"},
    {u"A B", u"A:1001  :1000 B:1001"},
    // Letters and digits outside ASCII by their Unicode category.
    {u"\u00e9t\u00e9=1", u"\u00e9t\u00e9:1001 =:1027 1:1002"},
    {u"\u4e2d\u6587_2", u"\u4e2d\u6587_2:1001"},
    {u"\uff11\uff12.\uff15", u"\uff11\uff12.\uff15:1003"},
    {u"A\uff11", u"A\uff11:1001"},
    {u"\u0661\u0662", u"\u0661\u0662:1002"},
    {u"\u00b2", u"\u00b2:1000"},
    {u"\u00bd", u"\u00bd:1000"},
};

TEST(LexerTest, TokenSequences) {
    for (const LexRow& row : LexRows) {
        const QString line = QString::fromUtf16(row.Line);
        const QString expected = QString::fromUtf16(row.Expected);
        EXPECT_EQ(Describe(Tokens(line)), expected) << "line: " << line.toStdString();
    }
}

TEST(LexerTest, EndOfTextGivesMinusOneAndResetsOutputs) {
    // Stale values show that the outputs are cleared even when there is no token to return.
    QString text = QStringLiteral("stale");
    int kind = 1001;
    EXPECT_EQ(NextToken(QStringLiteral("AB"), 2, text, kind), -1);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(kind, TokenOther);

    text = QStringLiteral("stale");
    kind = 1001;
    EXPECT_EQ(NextToken(QString(), 0, text, kind), -1);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(kind, TokenOther);
    // A start beyond the end counts as the end of the text.
    EXPECT_EQ(NextToken(QStringLiteral("AB"), 7, text, kind), -1);
}

TEST(LexerTest, ReturnsEndPositionFromMidLineStart) {
    QString text;
    int kind = 0;
    // The token covers indexes 1 and 2, so the end 3 is where the number starts; that one ends at
    // 9, the index of "+".
    EXPECT_EQ(NextToken(QStringLiteral("X=>12.5E3+"), 1, text, kind), 3);
    EXPECT_EQ(text, QStringLiteral("=>"));
    EXPECT_EQ(NextToken(QStringLiteral("X=>12.5E3+"), 3, text, kind), 9);
    EXPECT_EQ(text, QStringLiteral("12.5E3"));
    EXPECT_EQ(kind, TokenReal);
}

TEST(LexerTest, ScanNumberHonoursItsFlags) {
    int kind = 0;
    // A caller that has already seen a dot makes the next "." end the literal.
    EXPECT_EQ(ScanNumber(QStringLiteral("12.3"), 0, true, false, kind), 3);
    // The end 3 lies behind the dot, so the dot is part of the literal "12.".
    EXPECT_EQ(kind, TokenReal);
    // After an exponent no second exponent letter is taken.
    EXPECT_EQ(ScanNumber(QStringLiteral("5E3"), 0, true, true, kind), 1);
    // The kind follows from the flags as well as the text: "5" alone is real here because a dot
    // and an exponent were seen before it.
    EXPECT_EQ(kind, TokenReal);
    EXPECT_EQ(ScanNumber(QStringLiteral("42"), 0, false, false, kind), 2);
    EXPECT_EQ(kind, TokenInteger);
}

} // namespace
