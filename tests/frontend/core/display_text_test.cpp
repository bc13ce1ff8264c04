#include "frontend/core/display_text.h"

#include <QString>
#include <QStringList>
#include <array>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// 36 distinct characters, so that a cell's content tells which position of the text it shows.
const QString Digits = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");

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

class CountingText : public RDisplayText {
public:
    CountingText() : RDisplayText(24, 3) { SetView(&Counter); }
    RedrawCounter Counter;
    int& Redraws = Counter.Count;
};

enum class Op { Type, Paste, Left, Right, Up, Down, Back, Split, Result, Answer };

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
// ShowResult followed by the switch to the answer state, as every answer is shown.
Step Answer(const QString& text) {
    return {Op::Result, text};
}

void Apply(CountingText& text, const Step& step) {
    for (int n = 0; n < step.Times; ++n) {
        switch (step.Kind) {
        case Op::Type:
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
            text.EditMode = 0;
            break;
        case Op::Answer:
            break;
        }
    }
}

std::string Describe(const std::vector<Step>& steps) {
    static const char* const names[] = {"type", "paste", "left",  "right",  "up",
                                        "down", "bs",    "split", "answer", "?"};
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

QString RightTrimmed(QString s) {
    while (!s.isEmpty() && s.back() == u' ') {
        s.chop(1);
    }
    return s;
}

QString Blanks(int n) {
    return QString(n, u' ');
}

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
    const struct {
        char16_t Ch;
        int Index;
    } indexes[] = {{u' ', 0},  {u'~', 94}, {u'A', 33},   {u'\t', -1}, {0x7F, -1},
                   {0x1F, -1}, {0xE9, -1}, {0x20AC, -1}, {0xD83D, -1}};
    for (const auto& c : indexes) {
        EXPECT_EQ(RDisplayText::GlyphIndex(QChar(c.Ch)), c.Index) << "U+" << std::hex << int(c.Ch);
    }

    const struct {
        QString In;
        QString Out;
    } texts[] = {
        {"x=1", "X=1"},
        {"\t", "*"},
        {"a\r\nb", "A**B"},
        {QString::fromUtf8("caf\u00e9 \u20ac5"), "CAF* *5"},
        {QString::fromUtf8("\U0001F600"), "**"},
        {"sin(pai)/2 {~}", "SIN(PAI)/2 {~}"},
        {"", ""},
    };
    for (const auto& t : texts) {
        EXPECT_EQ(RDisplayText::ToDisplayText(t.In), t.Out) << t.In.toStdString();
    }
}

TEST(DisplayText, EditSequencesGiveTextCursorScrollAndCells) {
    const QString thirty = Seq(0, 30);
    const QString longAnswer = Digits + Digits + Seq(0, 8);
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
    };

    for (const EditCase& c : cases) {
        CountingText text;
        for (const Step& step : c.Steps) {
            Apply(text, step);
        }
        SCOPED_TRACE(std::string(c.Name) + ": " + Describe(c.Steps));
        EXPECT_EQ(text.Lines, c.Lines);
        EXPECT_EQ(text.CursorLine, c.CursorLine);
        EXPECT_EQ(text.CursorColumn, c.CursorColumn);
        EXPECT_EQ(text.TopLine, c.TopLine);
        EXPECT_EQ(text.LeftColumn, c.LeftColumn);
        EXPECT_EQ(text.EditMode, c.EditMode);
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(RightTrimmed(text.CellRow(r)), RightTrimmed(c.Rows[static_cast<size_t>(r)]))
                << "row " << r;
        }
    }
}

// What a screen reader reads: the rows without trailing blanks, joined by line breaks, and the
// cursor as an offset into that text.
TEST(DisplayText, ShownTextAndCursorOffsetAsAScreenReaderReadsThem) {
    struct ShownCase {
        const char* Name;
        std::vector<Step> Steps;
        QString Text;
        int Cursor;
    };
    const QString thirty = Seq(0, 30);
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
    ASSERT_EQ(text.ShownText(), "AB\nC\n");
    struct PlaceCase {
        int Offset;
        int Row;
        int Column;
    };
    const PlaceCase cases[] = {{0, 0, 0}, {2, 0, 2},  {3, 1, 0}, {4, 1, 1},
                               {5, 2, 0}, {-4, 0, 0}, {99, 2, 0}};
    for (const PlaceCase& c : cases) {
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
    Apply(text, Paste(Seq(0, 30)));
    EXPECT_TRUE(text.TextLeftOfWindow());
    EXPECT_FALSE(text.TextRightOfWindow());
    // The cursor goes left of the window, which follows it by two columns.
    Apply(text, Left(25));
    EXPECT_TRUE(text.TextLeftOfWindow());
    EXPECT_TRUE(text.TextRightOfWindow());
}

// An answer that the grid cannot hold shows its start, and the right mark says it goes on
// for as long as the answer shows; one that fits, even all 72 cells, has no mark.
TEST(DisplayText, AnAnswerLongerThanTheGridShowsItsStartAndTheRightMark) {
    CountingText text;
    Apply(text, Type("1"));
    Apply(text, Answer(QStringLiteral("1") + QString(79, u'0') + QStringLiteral(".00")));
    EXPECT_EQ(text.CellRow(0), QStringLiteral("1") + QString(23, u'0'));
    EXPECT_EQ(text.ResultText.size(), 72);
    EXPECT_TRUE(text.ResultGoesOn);
    EXPECT_TRUE(text.TextRightOfWindow());
    EXPECT_FALSE(text.TextLeftOfWindow());
    Apply(text, Left());
    EXPECT_FALSE(text.TextRightOfWindow()) << "the typed line is back, and it fits";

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
    };
    for (const RedrawCase& c : cases) {
        CountingText text;
        for (const Step& step : c.Setup) {
            Apply(text, step);
        }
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

    text.ResetCursor();
    EXPECT_EQ(text.Lines.size(), 2);
    EXPECT_EQ(text.EditMode, 1);
    EXPECT_EQ(text.CursorLine + text.CursorColumn + text.TopLine + text.LeftColumn, 0);
    EXPECT_EQ(text.CellRow(0), Seq(0, 24));
    EXPECT_EQ(text.CellRow(2), Blanks(24));

    text.ClearText();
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
    EXPECT_EQ(text.CurrentLine(true), "1+2");
    EXPECT_EQ(text.CurrentLine(false), "  1 +  2 ");
}

// Lines is assigned whole; a list left empty must not bring the display down.
TEST(DisplayText, EditingAfterTheLinesWereEmptiedStartsAnEmptyLine) {
    CountingText text;
    Apply(text, Type("12"));
    text.Lines.clear();
    text.InsertChar(u'7');
    EXPECT_EQ(text.Lines, QStringList{"7"});
    EXPECT_EQ(text.CursorLine, 0);
    EXPECT_EQ(text.CurrentLine(false), "7");
}

// Whatever the edits, the cells updated in place must equal a full rebuild, and the cursor
// stays inside the text on a line of the window.
TEST(DisplayText, RandomEditsKeepCellsEqualToAFullRebuild) {
    std::mt19937 random(20261215);
    const auto pick = [&random](int n) {
        return std::uniform_int_distribution<int>(0, n - 1)(random);
    };
    for (int run = 0; run < 200; ++run) {
        CountingText text;
        std::string history;
        for (int n = 0; n < 120; ++n) {
            const int op = pick(10);
            switch (op) {
            case 0:
            case 1:
            case 2:
                text.InsertChar(Digits.at(pick(36)));
                history += 't';
                break;
            case 3:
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
            const std::vector<QChar> inPlace = text.Cells;
            text.RenderLines();
            ASSERT_TRUE(inPlace == text.Cells) << "after " << history;
            ASSERT_GE(text.CursorLine, 0) << history;
            ASSERT_LT(text.CursorLine, text.Lines.size()) << history;
            ASSERT_GE(text.CursorColumn, 0) << history;
            ASSERT_LE(text.CursorColumn, text.Lines.at(text.CursorLine).size()) << history;
            ASSERT_GE(text.LeftColumn, 0) << history;
            ASSERT_LE(text.TopLine, text.CursorLine) << history;
            ASSERT_LT(text.CursorLine - text.TopLine, text.Rows) << history;
            const QString shown = text.ShownText();
            ASSERT_EQ(shown.count(u'\n'), text.Rows - 1) << history;
            const int cursor = text.ShownCursorOffset();
            ASSERT_GE(cursor, 0) << history;
            ASSERT_LE(cursor, shown.size()) << history;
            int row = -1;
            int column = -1;
            text.ShownPlaceOf(cursor, row, column);
            ASSERT_EQ(row, text.CursorLine - text.TopLine) << history;
        }
    }
}
