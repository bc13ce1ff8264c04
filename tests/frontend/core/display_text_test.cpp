/*
 * Drives the calculator's text display without a window and checks the text, the cursor, the
 * scrolled window, the character cells and the number of redraws. Most editing tests describe
 * their input as a list of steps, which Apply turns into calls on a CountingText of 3 rows by 24
 * columns. The text is edited first, the cells follow from it, and the attached view is told to
 * redraw. Other tests cover the mapping of foreign characters to drawable ones and the text handed
 * to screen readers. A random test finally compares the cells updated in place with a full
 * rebuild.
 */
#include "frontend/core/display_text.h"

#include <QString>
#include <QStringList>
#include <array>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

// GoogleTest finds PrintTo by looking in the namespace of the printed type. Qt can be built inside
// a namespace of its own, and these macros open that namespace when there is one; without it the
// function is global, as QString then is.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// 36 distinct characters, so that a cell's content tells which position of the text it shows.
const QString Digits = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");

// The character at position n of Digits stands for n, so Seq(7, 23) is what columns 7 to 29 of a
// pasted Seq(0, 30) show. QString::mid stops at the end of the string: a range that goes past
// position 35 comes back shorter than count.
QString Seq(int from, int count) {
    return Digits.mid(from, count);
}

// Counts what the text has its view draw.
class RedrawCounter final : public RDisplayView {
public:
    void Redraw() override { ++Count; }
    void DefIndicatorChanged() override {}
    void StatusTextChanged() override {}
    int Count = 0;
};

// The view is attached in the constructor's body, when the member Counter already exists. Redraws
// is another name for Counter.Count, so a test can set it to 0 after its preparations. A copy of
// this object would have a Redraws that still refers to the counter of the first one.
class CountingText : public RDisplayText {
public:
    CountingText() : RDisplayText(24, 3) { SetView(&Counter); }
    RedrawCounter Counter;
    int& Redraws = Counter.Count;
};

// The order is part of the contract with Describe, which uses the value as an index into its list
// of names: Del is 10 and finds "delete" there. A new operation needs a name at the same position
// and a case in Apply.
enum class Op { Type, Paste, Left, Right, Up, Down, Back, Split, Result, Answer, Del, Home, End };

// Text matters to typing, pasting and answers; the other steps leave it empty. Times repeats the
// whole step, so 0 would do nothing.
struct Step {
    Op Kind;
    QString Text;
    int Times = 1;
};

Step Type(const QString& text) {
    return {Op::Type, text};
}
Step Paste(const QString& text) {
    return {Op::Paste, text};
}
Step Left(int times = 1) {
    return {Op::Left, {}, times};
}
Step Right(int times = 1) {
    return {Op::Right, {}, times};
}
Step Up(int times = 1) {
    return {Op::Up, {}, times};
}
Step Down(int times = 1) {
    return {Op::Down, {}, times};
}
Step Back(int times = 1) {
    return {Op::Back, {}, times};
}
Step Split() {
    return {Op::Split, {}};
}
Step Del(int times = 1) {
    return {Op::Del, {}, times};
}
Step Home() {
    return {Op::Home, {}};
}
Step End() {
    return {Op::End, {}};
}
// ShowResult followed by the switch to the answer state, as every answer is shown.
Step Answer(const QString& text) {
    return {Op::Result, text};
}

// Carries out one step through the public editing calls, as key presses would. No step checks
// whether it had an effect, so a move that cannot happen passes quietly and shows up in the state
// compared afterwards.
void Apply(CountingText& text, const Step& step) {
    for (int n = 0; n < step.Times; ++n) {
        switch (step.Kind) {
        case Op::Type:
            // Typing goes through InsertChar one character at a time, and pasting hands InsertText
            // the whole string. Both end up with the same text on an empty line, but they place
            // the window by different rules when the cursor is inside a long one. Neither changes
            // lower case to capitals, which is why some cases expect small letters in the lines.
            for (const QChar ch : step.Text) {
                text.InsertChar(ch);
            }
            break;
        case Op::Paste:
            text.InsertText(step.Text);
            break;
        case Op::Left:
            text.CursorLeft();
            break;
        case Op::Right:
            text.CursorRight();
            break;
        case Op::Up:
            text.CursorUp();
            break;
        case Op::Down:
            text.CursorDown();
            break;
        case Op::Back:
            text.Backspace();
            break;
        case Op::Split:
            text.SplitLine();
            break;
        case Op::Result:
            text.ShowResult(step.Text);
            // ShowResult leaves the state to its caller. With EditMode at 0 the answer state is
            // on, in which the first cursor key brings the typed text back.
            text.EditMode = 0;
            break;
        case Op::Answer:
            break;
        case Op::Del:
            text.DeleteAtCursor();
            break;
        case Op::Home:
            text.CursorHome();
            break;
        case Op::End:
            text.CursorEnd();
            break;
        }
    }
}

// Spells out the steps for a failure message: Type("12") followed by Left(2) reads type("12")
// leftx2. The text is left out when empty and the count when it is 1.
std::string Describe(const std::vector<Step>& steps) {
    static const char* const names[] = {"type",  "paste",  "left", "right",  "up",   "down", "bs",
                                        "split", "answer", "?",    "delete", "home", "end"};
    QString out;
    for (const Step& step : steps) {
        out += QLatin1String(names[static_cast<int>(step.Kind)]);
        if (!step.Text.isEmpty()) {
            out += QStringLiteral("(\"%1\")").arg(step.Text);
        }
        if (step.Times != 1) {
            out += QStringLiteral("x%1").arg(step.Times);
        }
        out += u' ';
    }
    return out.toStdString();
}

// Blanks at the front are kept on purpose, since they are what shows that a short answer is
// right-aligned.
QString RightTrimmed(QString s) {
    while (!s.isEmpty() && s.back() == u' ') {
        s.chop(1);
    }
    return s;
}

QString Blanks(int n) {
    return QString(n, u' ');
}

// The cursor and the window's corner are given in positions of the text, not of the display: with
// LeftColumn 7, a cursor at column 30 stands in cell 23 of its row. EditMode is 1 while the text
// is edited and 0 while an answer shows.
struct EditCase {
    const char* Name;
    std::vector<Step> Steps;
    QStringList Lines;
    int CursorLine;
    int CursorColumn;
    int TopLine;
    int LeftColumn;
    int EditMode;
    std::array<QString, 3> Rows; // compared without trailing blanks
};

} // namespace

TEST(DisplayText, GlyphIndexAndDisplayText) {
    // The index is the character code less 32, the code of the blank: A is 65 and gives 33, ~ is
    // 126 and gives 94. Control characters, everything tried above ~ and half of a surrogate pair
    // give -1.
    const struct {
        char16_t Ch;
        int Index;
    } indexes[] = {{u' ', 0},  {u'~', 94}, {u'A', 33},   {u'\t', -1}, {0x7F, -1},
                   {0x1F, -1}, {0xE9, -1}, {0x20AC, -1}, {0xD83D, -1}};
    for (const auto& c : indexes) {
        EXPECT_EQ(RDisplayText::GlyphIndex(QChar(c.Ch)), c.Index) << "U+" << std::hex << int(c.Ch);
    }
    EXPECT_GE(RDisplayText::GlyphIndex(QChar(RDisplayText::NoGlyphMark)), 0)
        << "the mark must show on the display";
}

// What pasted, typed and imported text becomes: look-alikes of the display's characters mean
// what they look like, anything else without a glyph shows as the mark, once per character.
TEST(DisplayText, ToDisplayTextMapsLookAlikesAndMarksTheRest) {
    const struct {
        const char* Name;
        QString In;
        QString Out;
    } texts[] = {
        {"capitals", "x=1", "X=1"},
        {"the display's own characters", "sin(pai)/2 {~} `|\\", "SIN(PAI)/2 {~} `|\\"},
        {"nothing", "", ""},
        {"minus sign and dashes used as minus", u"5\u22123\u20132\u20101\u2011\u2012\uFE63"_qs,
         "5-3-2-1---"},
        {"multiplication signs", u"2\u00D73\u00B74\u22C55\u22196\u22177"_qs, "2*3*4*5*6*7"},
        {"division signs", u"8\u00F72\u22154\u20442"_qs, "8/2/4/2"},
        {"comparisons", u"A\u2264B\u2265C\u2260D"_qs, "A<=B>=C<>D"},
        {"full-width forms", u"\uFF11\uFF12\uFF0B\uFF58\uFF1D\uFF08\uFF5E\uFF09"_qs, "12+X=(~)"},
        {"spaces of every kind and the tab", u"1\u00A02\u20093\u202F4\u30005\t6\u20037"_qs,
         "1 2 3 4 5 6 7"},
        {"curly quotes and primes", u"\u2018a\u2019 \u201Cb\u201D \u201Ec\u201F d\u2032\u2033"_qs,
         "'A' \"B\" \"C\" D'\""},
        {"letters and signs without a glyph", u"caf\u00E9 \u20AC5 \u00E6\u00DF \u00AB1\u00BB"_qs,
         "CAF? ?5 ?? ?1?"},
        {"a dash that is no minus", u"5\u20143"_qs, "5?3"},
        {"an accent as a combining mark counts with its letter", u"cafe\u0301=1"_qs, "CAF?=1"},
        {"a character beyond the first plane is one mark", u"1\U0001F6002"_qs, "1?2"},
        {"halves of a pair on their own are a mark each",
         u"1\xD83D"
         "2\xDE00"
         "3"_qs,
         "1?2?3"},
        {"line breaks", "a\r\nb\nc\rd", "A??B?C?D"},
        {"line and paragraph separators", u"1\u20282\u20293\u00854"_qs, "1?2?3?4"},
        {"control characters", QString::fromLatin1("\x1b\x01\x7f\x1a") + QChar(0x9B), "?????"},
        {"invisible characters show", u"1\u200B2\uFEFF3\u00AD4"_qs, "1?2?3?4"},
        {"the mark itself", "?", "?"},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.Name);
        const QString shown = RDisplayText::ToDisplayText(t.In);
        EXPECT_EQ(shown, t.Out);
        // Pasting or importing what the display holds changes nothing again.
        EXPECT_EQ(RDisplayText::ToDisplayText(shown), shown);
        for (const QChar ch : shown)
            EXPECT_GE(RDisplayText::GlyphIndex(ch), 0) << "U+" << std::hex << int(ch.unicode());
    }
}

// Whatever the clipboard holds, broken UTF-16 included: the display gets only characters it
// can draw, and the text read back maps to itself.
TEST(DisplayText, ToDisplayTextOfAnyTextShowsOnlyGlyphs) {
    // A fixed seed gives the same texts in each run, so a failure can be repeated.
    std::mt19937 random(20261215);
    // Mostly the ranges the table deals with, some of anything.
    const char16_t ranges[][2] = {{0x00, 0x7F},     {0x80, 0x2FF},    {0x300, 0x36F},
                                  {0x2000, 0x206F}, {0x2200, 0x22FF}, {0xD800, 0xDFFF},
                                  {0xFF00, 0xFFFF}, {0x0000, 0xFFFF}};
    for (int round = 0; round < 2000; ++round) {
        QString text;
        // Gives 0 to 11 characters, the empty text included.
        const int length = static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) {
            // The bounds are promoted to int before the subtraction, so the widest range gives
            // 65536 as the divisor. In 16 bits it would wrap to 0 and the remainder would be
            // undefined.
            const auto& range = ranges[random() % std::size(ranges)];
            text.append(
                QChar(static_cast<char16_t>(range[0] + random() % (range[1] - range[0] + 1))));
        }
        const QString shown = RDisplayText::ToDisplayText(text);
        for (const QChar ch : shown)
            ASSERT_GE(RDisplayText::GlyphIndex(ch), 0) << "U+" << std::hex << int(ch.unicode());
        ASSERT_EQ(RDisplayText::ToDisplayText(shown), shown);
        // One character turns into two at the most, as the sign for less or equal becomes <=.
        ASSERT_LE(shown.size(), 2 * text.size());
    }
}

TEST(DisplayText, EditSequencesGiveTextCursorScrollAndCells) {
    // Thirty characters are more than a row holds. The cursor after the last one needs a cell too,
    // so the window starts at column 30 - 23 = 7 and shows 23 characters and a blank.
    const QString thirty = Seq(0, 30);
    // 36 + 36 + 8 = 80 characters, eight more than the 72 cells of the grid.
    const QString longAnswer = Digits + Digits + Seq(0, 8);
    // The five numbers are the cursor's line and column, the window's top line and left column,
    // and EditMode. Pasting 24 characters at column 5 of a 30-character line makes it 54 long: the
    // window goes to 54 - 23 = 31 by the line's length, while the cursor stands at 5 + 24 = 29,
    // left of it. An answer fills the grid from the bottom right: of 30 characters, the last 24
    // take the bottom row and the first 6 end the row above.
    const std::vector<EditCase> cases = {
        {"fresh panel", {}, {""}, 0, 0, 0, 0, 1, {"", "", ""}},
        {"23 characters fit without scrolling",
         {Type(Seq(0, 23))},
         {Seq(0, 23)},
         0,
         23,
         0,
         0,
         1,
         {Seq(0, 23), "", ""}},
        {"the 24th character scrolls one column and leaves the cursor's cell blank",
         {Type(Seq(0, 24))},
         {Seq(0, 24)},
         0,
         24,
         0,
         1,
         1,
         {Seq(1, 23), "", ""}},
        {"typing 30 characters scrolls once per character past the 23rd",
         {Type(thirty)},
         {thirty},
         0,
         30,
         0,
         7,
         1,
         {Seq(7, 23), "", ""}},
        {"pasting 30 characters places the window by the line's length",
         {Paste(thirty)},
         {thirty},
         0,
         30,
         0,
         7,
         1,
         {Seq(7, 23), "", ""}},
        {"pasting into the middle of a long line can leave the cursor left of the window",
         {Paste(thirty), Left(25), Paste("abcdefghijklmnopqrstuvwx")},
         {Seq(0, 5) + "abcdefghijklmnopqrstuvwx" + Seq(5, 25)},
         0,
         29,
         0,
         31,
         1,
         {Seq(7, 23), "", ""}},
        {"typing left of the window shifts the visible part one cell right",
         {Paste(thirty), Left(25), Paste("abcdefghijklmnopqrstuvwx"), Type("Z")},
         {Seq(0, 5) + "abcdefghijklmnopqrstuvwxZ" + Seq(5, 25)},
         0,
         30,
         0,
         31,
         1,
         {Seq(6, 24), "", ""}},
        {"typing on a line that ends left of the window keeps its row blank",
         {Paste("ABCDEF"), Split(), Paste(thirty), Up(), Type("X")},
         {"ABCDEFX", thirty},
         0,
         7,
         0,
         7,
         1,
         {"", Seq(7, 23), ""}},
        {"the next character on that line appears in the first cell",
         {Paste("ABCDEF"), Split(), Paste(thirty), Up(), Type("XY")},
         {"ABCDEFXY", thirty},
         0,
         8,
         0,
         7,
         1,
         {"Y", Seq(7, 23), ""}},
        {"left from the window's first column scrolls exactly one column",
         {Type(Seq(0, 26)), Left(23), Left()},
         {Seq(0, 26)},
         0,
         2,
         0,
         2,
         1,
         {Seq(2, 24), "", ""}},
        {"right to the end scrolls the window back",
         {Paste(Seq(0, 24)), Left(24), Right(24)},
         {Seq(0, 24)},
         0,
         24,
         0,
         1,
         1,
         {Seq(1, 23), "", ""}},
        {"typing in the middle of a row pushes its last character off",
         {Paste(Seq(0, 23)), Left(20), Type("*")},
         {Seq(0, 3) + "*" + Seq(3, 20)},
         0,
         4,
         0,
         0,
         1,
         {Seq(0, 3) + "*" + Seq(3, 20), "", ""}},
        {"backspace deletes before the cursor",
         {Type("12345"), Left(2), Back()},
         {"1245"},
         0,
         2,
         0,
         0,
         1,
         {"1245", "", ""}},
        {"backspace at a line start joins it to a 30-character line and scrolls",
         {Paste(thirty), Split(), Type("ab"), Left(2), Back()},
         {thirty + "ab"},
         0,
         30,
         0,
         7,
         1,
         {Seq(7, 23) + "a", "", ""}},
        {"backspace joining into the line above the window scrolls up",
         {Type("A"), Split(), Type("B"), Split(), Type("C"), Split(), Type("D"), Up(2), Left(),
          Back()},
         {"AB", "C", "D"},
         0,
         1,
         0,
         0,
         1,
         {"AB", "C", "D"}},
        {"split at the end of a line adds an empty line",
         {Type("12"), Split()},
         {"12", ""},
         1,
         0,
         0,
         0,
         1,
         {"12", "", ""}},
        {"split on the last row scrolls down one line",
         {Type("12"), Split(), Type("34"), Split(), Type("56"), Left(), Split()},
         {"12", "34", "5", "6"},
         3,
         0,
         1,
         0,
         1,
         {"34", "5", "6"}},
        {"split of a scrolled line brings the window home",
         {Paste(thirty), Left(5), Split()},
         {Seq(0, 25), Seq(25, 5)},
         1,
         0,
         0,
         0,
         1,
         {Seq(0, 24), Seq(25, 5), ""}},
        {"up and down clamp the column and scroll the rows",
         {Type("ABCDEF"), Split(), Type("G"), Split(), Type("H"), Split(), Type("IJKLMN"), Up(3),
          Down(3)},
         {"ABCDEF", "G", "H", "IJKLMN"},
         3,
         1,
         1,
         0,
         1,
         {"G", "H", "IJKLMN"}},
        {"up keeps the window's column, so the cursor can be left of it",
         {Type("ABC"), Split(), Paste(thirty), Up()},
         {"ABC", thirty},
         0,
         3,
         0,
         7,
         1,
         {"", Seq(7, 23), ""}},
        {"a short answer is right-aligned in the bottom row",
         {Type("6*7"), Answer("42")},
         {"6*7"},
         0,
         3,
         0,
         0,
         0,
         {"6*7", "", Blanks(22) + "42"}},
        {"a 30-character answer continues into the row above",
         {Type("1+2"), Answer(thirty)},
         {"1+2"},
         0,
         3,
         0,
         0,
         0,
         {"1+2", Blanks(18) + Seq(0, 6), Seq(6, 24)}},
        {"an answer longer than the grid keeps its first 72 characters",
         {Type("1"), Answer(longAnswer)},
         {"1"},
         0,
         1,
         0,
         0,
         0,
         {longAnswer.mid(0, 24), longAnswer.mid(24, 24), longAnswer.mid(48, 24)}},
        {"left in the answer state brings the text back without moving the cursor",
         {Type("1+2"), Left(), Answer("3"), Left()},
         {"1+2"},
         0,
         2,
         0,
         0,
         1,
         {"1+2", "", ""}},
        {"a second left then moves the cursor",
         {Type("1+2"), Left(), Answer("3"), Left(2)},
         {"1+2"},
         0,
         1,
         0,
         0,
         1,
         {"1+2", "", ""}},
        {"moves that cannot happen change nothing",
         {Type("12"), Right(), Up(), Down(), Left(2), Left(), Back()},
         {"12"},
         0,
         0,
         0,
         0,
         1,
         {"12", "", ""}},
        {"delete removes the character under the cursor, which stays",
         {Type("12345"), Left(3), Del(2)},
         {"125"},
         0,
         2,
         0,
         0,
         1,
         {"125", "", ""}},
        {"delete at the end of a line joins the next one to it",
         {Type("AB"), Split(), Type("CD"), Split(), Type("E"), Up(2), Right(2), Del()},
         {"ABCD", "E"},
         0,
         2,
         0,
         0,
         1,
         {"ABCD", "E", ""}},
        {"delete at the end of the last line does nothing",
         {Type("AB"), Del()},
         {"AB"},
         0,
         2,
         0,
         0,
         1,
         {"AB", "", ""}},
        {"delete on a scrolled line keeps the window",
         {Paste(thirty), Left(10), Del()},
         {Seq(0, 20) + Seq(21, 9)},
         0,
         20,
         0,
         7,
         1,
         {Seq(7, 13) + Seq(21, 9), "", ""}},
        {"home goes to the start of a scrolled line and brings the window home",
         {Paste(thirty), Home()},
         {thirty},
         0,
         0,
         0,
         0,
         1,
         {Seq(0, 24), "", ""}},
        {"end goes to the end of the line, scrolled as typing leaves it",
         {Paste(thirty), Home(), Right(3), End()},
         {thirty},
         0,
         30,
         0,
         7,
         1,
         {Seq(7, 23), "", ""}},
        {"end within the window does not scroll",
         {Type("12345"), Left(4), End()},
         {"12345"},
         0,
         5,
         0,
         0,
         1,
         {"12345", "", ""}},
        {"end on a short line left of the window brings its end into view",
         {Type("ABC"), Split(), Paste(thirty), Up(), End()},
         {"ABC", thirty},
         0,
         3,
         0,
         0,
         1,
         {"ABC", Seq(0, 24), ""}},
        {"home and end go along the cursor's line of a macro",
         {Type("A=1"), Split(), Type("B=22"), Home(), Up(), End()},
         {"A=1", "B=22"},
         0,
         3,
         0,
         0,
         1,
         {"A=1", "B=22", ""}},
        {"home in the answer state brings the text back with the cursor at its start",
         {Type("1+2"), Answer("3"), Home()},
         {"1+2"},
         0,
         0,
         0,
         0,
         1,
         {"1+2", "", ""}},
        {"end in the answer state brings the text back with the cursor at its end",
         {Type("1+2"), Left(2), Answer("3"), End()},
         {"1+2"},
         0,
         3,
         0,
         0,
         1,
         {"1+2", "", ""}},
    };

    for (const EditCase& c : cases) {
        // A new text for each case, so no cursor, scroll position or answer carries over.
        CountingText text;
        for (const Step& step : c.Steps) {
            Apply(text, step);
        }
        // The trace holds for the checks that follow in this round of the loop, so a failed number
        // is reported with the case and the steps that led to it.
        SCOPED_TRACE(std::string(c.Name) + ": " + Describe(c.Steps));
        EXPECT_EQ(text.Lines, c.Lines);
        EXPECT_EQ(text.CursorLine, c.CursorLine);
        EXPECT_EQ(text.CursorColumn, c.CursorColumn);
        EXPECT_EQ(text.TopLine, c.TopLine);
        EXPECT_EQ(text.LeftColumn, c.LeftColumn);
        EXPECT_EQ(text.EditMode, c.EditMode);
        for (int r = 0; r < 3; ++r) {
            // Both sides are trimmed, which lets the table leave out the padding to 24 columns.
            EXPECT_EQ(RightTrimmed(text.CellRow(r)), RightTrimmed(c.Rows[static_cast<size_t>(r)]))
                << "row " << r;
        }
    }
}

// What a screen reader reads: the rows without trailing blanks, joined by line breaks, and the
// cursor as an offset into that text.
TEST(DisplayText, ShownTextAndCursorOffsetAsAScreenReaderReadsThem) {
    // Cursor counts characters of Text, line breaks included.
    struct ShownCase {
        const char* Name;
        std::vector<Step> Steps;
        QString Text;
        int Cursor;
    };
    const QString thirty = Seq(0, 30);
    // For the answer 7 the offset is 5 characters, two line breaks, 23 blanks and the digit: 5 + 2
    // + 23 + 1 = 31. In the row of the cursor, blanks up to the cursor count as typed and stay,
    // and those after it go unless a character follows them. Rows without text still add their
    // line break, so an empty display reads as two breaks.
    const std::vector<ShownCase> cases = {
        {"fresh panel", {}, "\n\n", 0},
        {"a typed line", {Type("1+2*3")}, "1+2*3\n\n", 5},
        {"a blank typed last is kept", {Type("1 ")}, "1 \n\n", 2},
        {"blanks right of the cursor are dropped", {Type("1  2"), Left(3)}, "1  2\n\n", 1},
        {"blanks right of the cursor only", {Type("1   "), Left(2)}, "1 \n\n", 2},
        {"the answer state reads to the end of the answer",
         {Type("1+2*3"), Answer("7")},
         "1+2*3\n\n" + Blanks(23) + "7",
         31},
        {"an answer of 30 characters runs into the row above",
         {Type("1"), Answer(thirty)},
         "1\n" + Blanks(18) + Seq(0, 6) + "\n" + Seq(6, 24),
         51},
        {"the left arrow brings the line and its cursor back",
         {Type("12"), Answer("12"), Left()},
         "12\n\n",
         2},
        {"lines of a macro", {Type("A=1"), Split(), Type("B=2")}, "A=1\nB=2\n", 7},
        {"a scrolled line shows its last 23 characters and the cursor after them",
         {Paste(thirty)},
         Seq(7, 23) + "\n\n",
         23},
        {"a cursor left of the window stands at the start of its row",
         {Paste("AB"), Split(), Paste(thirty), Up()},
         "\n" + Seq(7, 23) + "\n",
         0},
        {"the cursor on the third row", {Type("1"), Split(), Split(), Type("22")}, "1\n\n22", 5},
    };
    for (const ShownCase& c : cases) {
        CountingText text;
        for (const Step& step : c.Steps) {
            Apply(text, step);
        }
        EXPECT_EQ(text.ShownText(), c.Text) << c.Name << ": " << Describe(c.Steps);
        EXPECT_EQ(text.ShownCursorOffset(), c.Cursor) << c.Name << ": " << Describe(c.Steps);
    }
}

TEST(DisplayText, ShownPlaceOfMapsOffsetsToRowsAndColumns) {
    CountingText text;
    Apply(text, Type("AB"));
    Apply(text, Split());
    Apply(text, Type("C"));
    // The offsets below are worked out for this very text, so the test stops here when it differs.
    ASSERT_EQ(text.ShownText(), "AB\nC\n");
    struct PlaceCase {
        int Offset;
        int Row;
        int Column;
    };
    // In "AB\nC\n" offset 2 is the end of the first row and 3 the start of the second. Offset 5 is
    // the end of the text and falls on the empty third row. An offset outside the text is taken to
    // its nearer end: -4 acts as 0 and 99 as 5.
    const PlaceCase cases[] = {{0, 0, 0}, {2, 0, 2},  {3, 1, 0}, {4, 1, 1},
                               {5, 2, 0}, {-4, 0, 0}, {99, 2, 0}};
    for (const PlaceCase& c : cases) {
        // No valid place has -1, so an output that was not written would be noticed.
        int row = -1;
        int column = -1;
        text.ShownPlaceOf(c.Offset, row, column);
        EXPECT_EQ(row, c.Row) << "offset " << c.Offset;
        EXPECT_EQ(column, c.Column) << "offset " << c.Offset;
    }
}

TEST(DisplayText, ScrollMarksFollowTheWindow) {
    CountingText text;
    Apply(text, Type("1"));
    EXPECT_FALSE(text.TextLeftOfWindow());
    EXPECT_FALSE(text.TextRightOfWindow());
    // The line now has 31 characters and the window starts at column 31 - 23 = 8. The cursor's
    // blank cell is the last one, so nothing is hidden on the right.
    Apply(text, Paste(Seq(0, 30)));
    EXPECT_TRUE(text.TextLeftOfWindow());
    EXPECT_FALSE(text.TextRightOfWindow());
    // The cursor goes left of the window, which follows it by two columns.
    Apply(text, Left(25));
    // The cursor stands at column 31 - 25 = 6 and the window covers columns 6 to 29. The line runs
    // from 0 to 30, so six characters are hidden on the left and one on the right.
    EXPECT_TRUE(text.TextLeftOfWindow());
    EXPECT_TRUE(text.TextRightOfWindow());
}

// An answer that the grid cannot hold shows its start, and the right mark says it goes on
// for as long as the answer shows; one that fits, even all 72 cells, has no mark.
TEST(DisplayText, AnAnswerLongerThanTheGridShowsItsStartAndTheRightMark) {
    CountingText text;
    Apply(text, Type("1"));
    // 1 + 79 + 3 = 83 characters, of which the last 11 find no cell.
    Apply(text, Answer(QStringLiteral("1") + QString(79, u'0') + QStringLiteral(".00")));
    EXPECT_EQ(text.CellRow(0), QStringLiteral("1") + QString(23, u'0'));
    EXPECT_EQ(text.ResultText.size(), 72);
    // ResultText has been cut to what fits and looks the same as an answer of exactly 72
    // characters. This flag is what tells the two apart.
    EXPECT_TRUE(text.ResultGoesOn);
    EXPECT_TRUE(text.TextRightOfWindow());
    EXPECT_FALSE(text.TextLeftOfWindow());
    Apply(text, Left());
    EXPECT_FALSE(text.TextRightOfWindow()) << "the typed line is back, and it fits";

    // 24 characters three times make 72, the largest answer that fits whole.
    Apply(text, Answer(Seq(0, 24).repeated(3)));
    EXPECT_FALSE(text.ResultGoesOn);
    EXPECT_FALSE(text.TextRightOfWindow());
    EXPECT_EQ(text.CellRow(0), Seq(0, 24));
}

TEST(DisplayText, RedrawsOnlyWhenTheDisplayChanged) {
    struct RedrawCase {
        const char* Name;
        std::vector<Step> Setup;
        std::vector<Step> Steps;
        int Redraws;
    };
    // Moves that go nowhere do not count: from column 0, Left() does nothing and Right(2) moves
    // once past the single character, which makes one redraw. Pasting an empty text still draws
    // once. Showing an answer draws nothing by itself, so that redraw is left to the caller.
    const std::vector<RedrawCase> cases = {
        {"typing a character", {}, {Type("1")}, 1},
        {"typing on a line that ends left of the window",
         {Paste("AB"), Split(), Paste(Seq(0, 30)), Up()},
         {Type("X")},
         1},
        {"backspace at the very start", {}, {Back()}, 0},
        {"left at column 0, right at the end", {Type("1"), Left()}, {Left(), Right(2)}, 1},
        {"up on the first line, down on the last", {Type("1")}, {Up(), Down()}, 0},
        {"pasting an empty text", {Type("1")}, {Paste("")}, 1},
        {"showing an answer", {Type("1")}, {Answer("1")}, 0},
        {"left in the answer state", {Type("1"), Answer("1")}, {Left()}, 1},
        {"delete at the end of the last line", {Type("1")}, {Del()}, 0},
        {"home at the start, end at the end", {Type("1")}, {End(), Left(), Home()}, 1},
        {"home and end in the answer state", {Type("1"), Answer("1")}, {End()}, 1},
    };
    for (const RedrawCase& c : cases) {
        CountingText text;
        for (const Step& step : c.Setup) {
            Apply(text, step);
        }
        // The preparations have drawn too, and only the steps under test are to be counted.
        text.Redraws = 0;
        for (const Step& step : c.Steps) {
            Apply(text, step);
        }
        EXPECT_EQ(text.Redraws, c.Redraws) << c.Name << ": " << Describe(c.Steps);
    }
}

TEST(DisplayText, ResetAndClearStartAFreshLineWithoutDrawing) {
    CountingText text;
    Apply(text, Paste(Seq(0, 30)));
    Apply(text, Split());
    Apply(text, Answer("9"));
    text.Redraws = 0;

    // Keeps the lines and goes back to editing at the start of the first one. The cells are
    // rebuilt at once, so the window is home again and the answer 9 is gone from the bottom row,
    // although no redraw was asked for.
    text.ResetCursor();
    EXPECT_EQ(text.Lines.size(), 2);
    EXPECT_EQ(text.EditMode, 1);
    EXPECT_EQ(text.CursorLine + text.CursorColumn + text.TopLine + text.LeftColumn, 0);
    EXPECT_EQ(text.CellRow(0), Seq(0, 24));
    EXPECT_EQ(text.CellRow(2), Blanks(24));

    text.ClearText();
    // A cleared text has one empty line, not an empty list, so the cursor still has a line to
    // stand on.
    EXPECT_EQ(text.Lines, QStringList{""});
    EXPECT_EQ(text.CellRow(0), Blanks(24));
    EXPECT_EQ(text.Redraws, 0);
}

TEST(DisplayText, CellIndexOfMapsVisiblePositionsOnly) {
    CountingText text;
    text.TopLine = 2;
    text.LeftColumn = 5;
    EXPECT_EQ(text.CellIndexOf(2, 5), 0);
    EXPECT_EQ(text.CellIndexOf(4, 28), 71);
    EXPECT_EQ(text.CellIndexOf(3, 10), 29);
    EXPECT_EQ(text.CellIndexOf(1, 5), -1);
    EXPECT_EQ(text.CellIndexOf(5, 5), -1);
    EXPECT_EQ(text.CellIndexOf(2, 4), -1);
    EXPECT_EQ(text.CellIndexOf(2, 29), -1);
}

TEST(DisplayText, CurrentLineRemovesEveryBlankOnRequest) {
    CountingText text;
    Apply(text, Type("AB"));
    Apply(text, Split());
    Apply(text, Paste("  1 +  2 "));
    // The current line is the one the cursor is on, the second here. The argument true also takes
    // out the blanks between characters, not just those at the ends.
    EXPECT_EQ(text.CurrentLine(true), "1+2");
    EXPECT_EQ(text.CurrentLine(false), "  1 +  2 ");
}

// Lines is assigned whole; a list left empty must not bring the display down.
TEST(DisplayText, EditingAfterTheLinesWereEmptiedStartsAnEmptyLine) {
    CountingText text;
    Apply(text, Type("12"));
    // The cursor still stands at column 2 of a line that no longer exists. The next character must
    // not be inserted there but at the start of a new first line.
    text.Lines.clear();
    text.InsertChar(u'7');
    EXPECT_EQ(text.Lines, QStringList{"7"});
    EXPECT_EQ(text.CursorLine, 0);
    EXPECT_EQ(text.CurrentLine(false), "7");
}

// Whatever the edits, the cells updated in place must equal a full rebuild, and the cursor
// stays inside the text on a line of the window.
TEST(DisplayText, RandomEditsKeepCellsEqualToAFullRebuild) {
    // The seed is fixed, so with the same standard library a failing run comes up again at the
    // same place.
    std::mt19937 random(20261215);
    // Gives 0 to n - 1; the distribution includes both of its bounds.
    const auto pick = [&random](int n) {
        return std::uniform_int_distribution<int>(0, n - 1)(random);
    };
    for (int run = 0; run < 200; ++run) {
        CountingText text;
        std::string history;
        for (int n = 0; n < 120; ++n) {
            // Typing has three numbers out of ten, so lines get long enough to scroll in spite of
            // the splits and backspaces.
            const int op = pick(10);
            switch (op) {
            case 0:
            case 1:
            case 2:
                text.InsertChar(Digits.at(pick(36)));
                history += 't';
                break;
            case 3:
                // Pastes 0 to 30 characters, from an empty text to more than a row holds.
                text.InsertText(Seq(0, pick(31)));
                history += 'p';
                break;
            case 4:
                text.Backspace();
                history += 'b';
                break;
            case 5:
                text.CursorLeft();
                history += '<';
                break;
            case 6:
                text.CursorRight();
                history += '>';
                break;
            case 7:
                text.CursorUp();
                history += '^';
                break;
            case 8:
                text.CursorDown();
                history += 'v';
                break;
            default:
                text.SplitLine();
                history += 's';
                break;
            }
            // The copy has to be taken first, because RenderLines rebuilds Cells itself and would
            // wipe out any cell that the edit left wrong. Checking after each edit points to the
            // step that went wrong: the last letter in history.
            const std::vector<QChar> inPlace = text.Cells;
            text.RenderLines();
            ASSERT_TRUE(inPlace == text.Cells) << "after " << history;
            ASSERT_GE(text.CursorLine, 0) << history;
            ASSERT_LT(text.CursorLine, text.Lines.size()) << history;
            ASSERT_GE(text.CursorColumn, 0) << history;
            // The column may equal the length, which is the place after the last character.
            ASSERT_LE(text.CursorColumn, text.Lines.at(text.CursorLine).size()) << history;
            // LeftColumn is not compared with the cursor's column, since moving up to a short line
            // keeps the window where it is and can leave the cursor left of it.
            ASSERT_GE(text.LeftColumn, 0) << history;
            ASSERT_LE(text.TopLine, text.CursorLine) << history;
            ASSERT_LT(text.CursorLine - text.TopLine, text.Rows) << history;
            const QString shown = text.ShownText();
            // There is one break between two rows and none after the last, whatever the rows hold.
            ASSERT_EQ(shown.count(u'\n'), text.Rows - 1) << history;
            const int cursor = text.ShownCursorOffset();
            ASSERT_GE(cursor, 0) << history;
            ASSERT_LE(cursor, shown.size()) << history;
            int row = -1;
            int column = -1;
            // Turns the offset back into a place, which must be in the cursor's own row. The
            // column is not compared, because a cursor left of the window is reported at the start
            // of its row.
            text.ShownPlaceOf(cursor, row, column);
            ASSERT_EQ(row, text.CursorLine - text.TopLine) << history;
        }
    }
}
