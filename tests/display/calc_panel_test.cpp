/*
 * Checks the picture RCalcPanel paints for an RDisplayText by sampling its offscreen image at
 * positions worked out from the expected cell and dot geometry. The fixture ties a 24 by 3 text to
 * a 400 by 100 panel; a test changes the text, has it redrawn, then compares colours at dot
 * centres or counts ink inside a rectangle. Logical coordinates serve directly as pixel indexes,
 * so the image must have one device pixel per logical pixel. Several tests also save the image as
 * a PNG, which is not compared with anything here.
 */
#include "display/calc_panel.h"
#include "display/dot_font.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// In terms of Distance, Background and Dot are 420 apart, Cursor is 370 from Background and 250
// from Dot. Tolerances in the tests must stay below these gaps to tell the colours apart.
const QColor Background(210, 210, 150);
const QColor Dot(50, 50, 50);
const QColor Cursor(0, 200, 0);

// The expected layout, computed independently of the panel: an 11 pixel strip leaves 89 pixels for
// three rows, so a cell is about 16.67 by 29.67. If the fixture's panel size or text size changes,
// these must follow.
constexpr int Columns = 24;
constexpr double ColumnPitch = 400.0 / 24;
constexpr double RowPitch = (100.0 - 11) / 3;
// A cell is eight dot steps wide and ten high, about 2.08 by 2.97 pixels, which leaves a margin
// around the 7 by 8 dots of a glyph.
constexpr double Gx = ColumnPitch * 0.125;
constexpr double Gy = RowPitch * 0.1;
// The smaller step is the diameter, so dots stay round and neighbours do not overlap.
constexpr double Diameter = Gx < Gy ? Gx : Gy;

// Sum of the channel differences, from 0 to 765; 0 means the same red, green and blue, and alpha
// is ignored.
int Distance(QRgb a, const QColor& b) {
    return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) +
           std::abs(qBlue(a) - b.blue());
}

// The pixel whose centre lies nearest to a logical point.
QRgb PixelAt(const QImage& image, double x, double y) {
    // Pixel n covers n up to n + 1, so rounding down picks it: x = 3.125 gives pixel 3, whose
    // centre is 3.5.
    return image.pixel(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
}

// A blended edge pixel counts as whichever colour it is closer to, and a tie is not a dot. Cursor
// green would count as a dot, so sample only where no cursor can be.
bool IsDot(QRgb pixel) {
    return Distance(pixel, Dot) < Distance(pixel, Background);
}

std::string Rgb(QRgb pixel) {
    return "rgb(" + std::to_string(qRed(pixel)) + "," + std::to_string(qGreen(pixel)) + "," +
           std::to_string(qBlue(pixel)) + ")";
}

double CellLeft(int cell) {
    return (cell % Columns) * ColumnPitch;
}

double CellTop(int cell) {
    return (cell / Columns) * RowPitch + 11;
}

// Centre of dot (column i, row j) of a cell: centred on its column, hanging from its row.
double DotX(int cell, int i) {
    // The extra whole step keeps the left edge of the cell free, where the cursor bar stands. In
    // cell 0 the centres run from 3.125 to 15.625, and the last dot ends on the cell's right edge.
    return CellLeft(cell) + Gx * (i + 1.5);
}

// Half a row step plus the radius puts the first centre of cell 0 at about 13.5 and the eighth at
// about 34.3, still above the next row at 40.67.
double DotY(int cell, int j) {
    return CellTop(cell) + Gy * (j + 0.5) + Diameter / 2;
}

// Every one of the 56 dot places of a cell: dark where the glyph has its bit, background
// elsewhere.
void ExpectGlyphInCell(const QImage& image, int cell, const RGlyph& glyph, const char* what) {
    // Each glyph entry is one column, and its bit j is the dot in row j, counted from the top.
    for (int i = 0; i < 7; ++i) {
        for (int j = 0; j < 8; ++j) {
            const bool set = (glyph[static_cast<size_t>(i)] >> j) & 1U;
            const QRgb pixel = PixelAt(image, DotX(cell, i), DotY(cell, j));
            if (set) {
                // A dot is only about two pixels wide, so even its middle pixel may be blended
                // with the background; an empty place must match exactly, which catches ink
                // spilling from a neighbour.
                EXPECT_LT(Distance(pixel, Dot), 100)
                    << what << " cell " << cell << " dot " << i << "," << j << " " << Rgb(pixel);
            } else {
                EXPECT_EQ(Distance(pixel, Background), 0)
                    << what << " cell " << cell << " dot " << i << "," << j << " " << Rgb(pixel);
            }
        }
    }
}

int CountPixels(const QImage& image, const QRect& area, const QColor& colour, int tolerance) {
    int count = 0;
    // The area is clipped so that pixel() is never asked for a point outside the image. QRect's
    // right() and bottom() are inclusive, hence the <= in both loops.
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            if (Distance(image.pixel(x, y), colour) <= tolerance) {
                ++count;
            }
        }
    }
    return count;
}

// Both sides use the clipped area. A rectangle wholly outside the image therefore gives 0 == 0 and
// passes, so the rectangle itself has to be right.
bool AllBackground(const QImage& image, const QRect& area) {
    return CountPixels(image, area, Background, 0) ==
           area.intersected(image.rect()).width() * area.intersected(image.rect()).height();
}

// Separate stretches of the strip, rows 0 to 10, so that ink in one can be checked without
// counting another: left arrow x 0 to 17, right arrow 18 to 44, DEF 45 to 64, status from 75.
const QRect DefArea(45, 0, 20, 11);
const QRect StatusArea(75, 0, 325, 11);
const QRect LeftArrowArea(0, 0, 18, 11);
const QRect RightArrowArea(18, 0, 27, 11);

void SaveArtefact(const RCalcPanel& panel, const char* name) {
    const QString folder = QStringLiteral(ZT9_DISPLAY_ARTEFACTS);
    QDir().mkpath(folder);
    EXPECT_TRUE(panel.OffscreenImage().save(folder + "/" + name + ".png")) << name;
}

// Lines is assigned directly rather than typed, so the cursor and the picture are brought up to
// date by hand. A caller that then changes EditMode or LeftColumn has to redraw again.
void SetText(RDisplayText& text, const QStringList& lines) {
    text.Lines = lines;
    text.ResetCursor();
    text.Redraw();
}

// A panel drawing a text of its own, as the window's draws the machine's.
class CalcPanel : public ::testing::Test {
protected:
    CalcPanel() { Text.SetView(&Panel); }
    // Text must stay declared before Panel: members are built in declaration order, and Panel's
    // initializer uses Text. The constructor body runs once both exist.
    RDisplayText Text{24, 3};
    RCalcPanel Panel{nullptr, 400, 100, Text};
    const QImage& Image() const { return Panel.OffscreenImage(); }
};

} // namespace

TEST(DotFontTable, HoldsTheGlyphsOfThePrintableCharacters) {
    ASSERT_EQ(DotFont.size(), 95U);
    const struct {
        char Ch;
        RGlyph Glyph;
    } known[] = {
        {' ', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {'0', {0x3E, 0x51, 0x49, 0x49, 0x45, 0x3E, 0x00}},
        {'7', {0x03, 0x01, 0x71, 0x09, 0x05, 0x03, 0x00}},
        {',', {0x00, 0x80, 0xE0, 0x60, 0x00, 0x00, 0x00}},
        {'A', {0x7C, 0x0A, 0x09, 0x09, 0x0A, 0x7C, 0x00}},
        {'\\', {0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x00}},
        {'_', {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}},
        {'h', {0x10, 0x16, 0x7E, 0xFF, 0x7E, 0x16, 0x10}},
        {'|', {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}},
        {'~', {0x00, 0x02, 0x01, 0x02, 0x01, 0x00, 0x00}},
    };
    for (const auto& k : known) {
        EXPECT_EQ(DotFont[static_cast<size_t>(k.Ch - 0x20)], k.Glyph) << "glyph of " << k.Ch;
    }
    // The index is the character code minus 0x20, and a capital lies 0x20 below its small letter:
    // 'm' is 0x6D, so its capital is at 0x6D - 0x40 = 45.
    for (char ch = 'm'; ch <= 'z'; ++ch) {
        EXPECT_EQ(DotFont[static_cast<size_t>(ch - 0x20)], DotFont[static_cast<size_t>(ch - 0x40)])
            << ch << " has the shape of its capital";
    }
    for (const char ch : {'j', 'l'}) {
        EXPECT_EQ(DotFont[static_cast<size_t>(ch - 0x20)], DotFont[0]) << ch << " is blank";
    }
}

TEST_F(CalcPanel, FreshPanelIsBlankWithTheCursorInTheFirstCell) {
    ASSERT_EQ(Image().size(), QSize(400, 100));
    EXPECT_EQ(Panel.size(), QSize(400, 100));
    EXPECT_EQ(Text.DefMode, 0);
    EXPECT_TRUE(Text.StatusText.isEmpty());
    for (int i = 0; i < 7; ++i) {
        const QRgb pixel = PixelAt(Image(), 0.5, CellTop(0) + Gy * (i + 0.5) + Diameter / 2);
        EXPECT_LT(Distance(pixel, Cursor), 60) << "cursor dot " << i << " " << Rgb(pixel);
    }
    // Outside the cursor bar the whole panel is background.
    QImage rest = Image().copy();
    // Blanks the cursor's two pixel columns over the height of the first cell, in the copy only,
    // so that any other ink fails the check below.
    for (int y = 11; y < 11 + 30; ++y) {
        for (int x = 0; x < 2; ++x) {
            rest.setPixel(x, y, Background.rgb());
        }
    }
    EXPECT_TRUE(AllBackground(rest, rest.rect()));
    SaveArtefact(Panel, "fresh");
}

TEST_F(CalcPanel, GlyphDotsSitOnTheirCentresWithBackgroundBetween) {
    // A digit, the descender row of "_", a letter in the last cell of a row, a glyph with a
    // dot in column 6 and row 7, and a character without a glyph.
    const QString row0 = QString("8_") + QString(21, u' ') + "W";
    const QString row1 = QString("h") + QString(22, u' ') + "_";
    const QString row2 = QString(QChar(0xE9)) + "1|";
    SetText(Text, {row0, row1, row2});
    Text.EditMode = 0;
    Text.Redraw();

    ExpectGlyphInCell(Image(), 0, DotFont['8' - 0x20], "8");
    ExpectGlyphInCell(Image(), 1, DotFont['_' - 0x20], "_");
    ExpectGlyphInCell(Image(), 23, DotFont['W' - 0x20], "W");
    ExpectGlyphInCell(Image(), 24, DotFont['h' - 0x20], "h");
    ExpectGlyphInCell(Image(), 47, DotFont['_' - 0x20], "_ at the end of a row");
    ExpectGlyphInCell(Image(), 48, MissingGlyph, "no glyph");
    ExpectGlyphInCell(Image(), 49, DotFont['1' - 0x20], "1");
    ExpectGlyphInCell(Image(), 50, DotFont['|' - 0x20], "|");

    // The descender dots and the seventh column stay inside their cell: the row below and the
    // right edge of the image stay background.
    const int belowRow0 = static_cast<int>(std::ceil(CellTop(1)));
    EXPECT_TRUE(AllBackground(Image(), QRect(0, belowRow0, 400, 1)));
    // Covers x 33 to 332 and y 11 to 39, blank cells right of the "_", where a dot drawn too far
    // right would show.
    EXPECT_TRUE(AllBackground(Image(), QRect(2 * 16 + 1, 11, 300, 29)));
    SaveArtefact(Panel, "glyphs_mixed");
}

TEST_F(CalcPanel, CursorBarIsGreenWhileEditingAndVisible) {
    Text.InsertText("12");
    const double x = CellLeft(2);
    for (int i = 0; i < 7; ++i) {
        const QRgb pixel = PixelAt(Image(), x, CellTop(2) + Gy * (i + 0.5) + Diameter / 2);
        EXPECT_LT(Distance(pixel, Cursor), 60) << "cursor dot " << i << " " << Rgb(pixel);
    }
    EXPECT_EQ(Panel.DrawCursor(), 2);
    SaveArtefact(Panel, "typing");

    // No cursor in the answer state, even though its position is visible.
    Text.ShowResult("3");
    Text.EditMode = 0;
    Text.Redraw();
    // Plain dots are 250 from the cursor colour, so a tolerance of 150 does not count the answer's
    // own ink.
    EXPECT_EQ(CountPixels(Image(), Image().rect(), Cursor, 150), 0);
    ExpectGlyphInCell(Image(), 71, DotFont['3' - 0x20], "answer");
    SaveArtefact(Panel, "answer");

    // Nor when the cursor is left of the window.
    Text.ClearText();
    Text.InsertText("ABC");
    Text.SplitLine();
    Text.InsertText(QString(30, u'7'));
    Text.CursorUp();
    Text.Redraw();
    EXPECT_EQ(Text.CellIndexOf(Text.CursorLine, Text.CursorColumn), -1);
    EXPECT_EQ(CountPixels(Image(), Image().rect(), Cursor, 150), 0);
}

TEST_F(CalcPanel, ScrollArrowsShowHiddenText) {
    struct ArrowCase {
        const char* Name;
        QStringList Lines;
        int LeftColumn;
        bool Left;
        bool Right;
    };
    // With 24 columns, a line of 30 scrolled by 6 shows characters 6 to 29 and hides nothing on
    // the right; scrolled by 5 it still hides the last one.
    const ArrowCase cases[] = {
        {"short line", {"1+2"}, 0, false, false},
        {"a line of exactly 24", {QString(24, u'8')}, 0, false, false},
        {"a line of 25", {QString(25, u'8')}, 0, false, true},
        {"the long line is the third", {"1", "2", QString(25, u'8')}, 0, false, true},
        {"scrolled to the end", {QString(30, u'8')}, 6, true, false},
        {"scrolled into the middle", {QString(30, u'8')}, 5, true, true},
    };
    for (const ArrowCase& c : cases) {
        SetText(Text, c.Lines);
        Text.LeftColumn = c.LeftColumn;
        Text.RenderLines();
        Text.Redraw();
        EXPECT_EQ(IsDot(Image().pixel(9, 5)), c.Left) << c.Name;
        EXPECT_EQ(IsDot(Image().pixel(4, 5)), c.Left) << c.Name;
        EXPECT_EQ(IsDot(Image().pixel(25, 5)), c.Right) << c.Name;
        EXPECT_EQ(IsDot(Image().pixel(31, 5)), c.Right) << c.Name;
        EXPECT_EQ(AllBackground(Image(), LeftArrowArea), !c.Left) << c.Name;
        EXPECT_EQ(AllBackground(Image(), RightArrowArea), !c.Right) << c.Name;
    }
    // Arrow heads, not bars: the head reaches above the shaft, the shaft does not.
    EXPECT_TRUE(IsDot(Image().pixel(6, 3)));
    // These samples rely on the last case of the table, which leaves both arrows on the panel;
    // keep such a case last.
    EXPECT_FALSE(IsDot(Image().pixel(9, 3)));
    EXPECT_TRUE(IsDot(Image().pixel(28, 3)));
    EXPECT_FALSE(IsDot(Image().pixel(25, 3)));
    SaveArtefact(Panel, "scrolled");
}

TEST_F(CalcPanel, DefIndicatorTogglesAndSurvivesRedraw) {
    // A copy is needed because the panel goes on drawing into its own image. The final comparison
    // also needs the text cleared, so that the cursor is back where it was.
    const QImage before = Image().copy();
    EXPECT_EQ(Text.ToggleDefIndicator(), 1);
    EXPECT_EQ(Text.DefMode, 1);
    const int ink = CountPixels(Image(), DefArea, Dot, 90);
    EXPECT_GT(ink, 10);
    EXPECT_TRUE(AllBackground(Image(), QRect(0, 0, 45, 11)));

    Text.InsertText("$ABC");
    EXPECT_EQ(CountPixels(Image(), DefArea, Dot, 90), ink) << "Redraw keeps DEF";
    Text.ClearText();
    Text.Redraw();

    EXPECT_EQ(Text.ToggleDefIndicator(), 0);
    EXPECT_EQ(Image(), before);
}

TEST_F(CalcPanel, StatusTextIsDrawnAndErased) {
    Text.ToggleDefIndicator();
    Text.StatusText = "$PRIME";
    EXPECT_EQ(Text.DrawStatusText(), 1);
    EXPECT_GT(CountPixels(Image(), StatusArea, Dot, 90), 20);
    // The text starts at its origin and keeps within the strip.
    EXPECT_TRUE(AllBackground(Image(), QRect(66, 0, 9, 11)));
    EXPECT_TRUE(AllBackground(Image(), QRect(200, 0, 200, 11)));
    Text.InsertText("A=A+1");
    SaveArtefact(Panel, "def_status");

    Text.StatusText.clear();
    EXPECT_EQ(Text.DrawStatusText(), 0);
    EXPECT_TRUE(AllBackground(Image(), StatusArea));
    EXPECT_GT(CountPixels(Image(), DefArea, Dot, 90), 10);
}

// The ink of the strip's text between x 75 and 400, rows 0 to 11.
QRect StatusInk(const QImage& image) {
    // Starts as a null rectangle, which the union replaces with the first inked pixel, and stays
    // null without ink. Row 11, just below the strip, is scanned too so that text hanging out of
    // it is noticed.
    QRect inked;
    for (int y = 0; y < 12; ++y) {
        for (int x = 75; x < 400; ++x) {
            if (Distance(image.pixel(x, y), Background) > 60) {
                inked |= QRect(x, y, 1, 1);
            }
        }
    }
    return inked;
}

TEST_F(CalcPanel, StripTextIsAMonospaceFaceAboutEightPointsHigh) {
    Text.StatusText = "MMMMMMMMMM";
    Text.DrawStatusText();
    const int wide = CountPixels(Image(), StatusArea, Dot, 90);
    Text.StatusText = "$HIJ";
    Text.DrawStatusText();
    const QRect inked = StatusInk(Image());
    EXPECT_GT(wide, 0);
    // Capitals about 7 pixels high, 4 cells of about 6: the size of Consolas at 8 points.
    EXPECT_GE(inked.height(), 7) << inked.height();
    EXPECT_LE(inked.height(), 11) << inked.height();
    EXPECT_GE(inked.width(), 18) << inked.width();
    EXPECT_LE(inked.width(), 28) << inked.width();
}

TEST_F(CalcPanel, StripTextKeepsItsUnderscoresThroughRedraws) {
    Text.ToggleDefIndicator();
    Text.StatusText = "$A_B";
    Text.DrawStatusText();
    // The underscore is the third character, two cells of about 6 pixels after the first ink,
    // hence the offset of 12.
    const QRect underscore(StatusInk(Image()).left() + 12, 0, 7, 11);
    Text.InsertText("A_B=1");
    Text.Redraw();
    const QRect inked = StatusInk(Image());
    EXPECT_LE(inked.bottom(), 10) << "the first row of cells paints over what lies lower";
    EXPECT_GE(inked.top(), 0);
    // The underscore is the lowest ink of the name, and its own.
    int lowest = -1;
    // Rows are scanned downwards, so the last hit is the lowest; without ink it stays -1 and the
    // checks fail.
    for (int y = 0; y < 11; ++y) {
        for (int x = underscore.left(); x <= underscore.right(); ++x) {
            if (Distance(Image().pixel(x, y), Background) > 60)
                lowest = y;
        }
    }
    EXPECT_EQ(lowest, inked.bottom());
    EXPECT_GT(lowest, inked.top() + 7) << "below the capitals";
}

TEST_F(CalcPanel, PaintCopiesTheOffscreenImage) {
    Text.InsertText("SQR(2)");
    Text.ToggleDefIndicator();
    // QImage equality also requires equal formats, so the grabbed picture is converted first.
    const QImage shown = Panel.grab().toImage().convertToFormat(Image().format());
    EXPECT_EQ(shown, Image());
}

TEST_F(CalcPanel, AllGlyphsDrawInsideTheirCells) {
    // The 95 characters need two screens of 72 cells: 0x20 to 0x67, then the remaining 23 from
    // 0x68, with blanks filling the rest.
    for (int first = 0x20; first < 0x7F; first += 72) {
        QStringList lines;
        for (int r = 0; r < 3; ++r) {
            QString line;
            for (int c = 0; c < 24; ++c) {
                const int code = first + r * 24 + c;
                line += code < 0x7F ? QChar(code) : QChar(u' ');
            }
            lines << line;
        }
        SetText(Text, lines);
        Text.EditMode = 0;
        Text.Redraw();
        for (int cell = 0; cell < 72 && first + cell < 0x7F; ++cell) {
            const std::string what(1, static_cast<char>(first + cell));
            ExpectGlyphInCell(Image(), cell, DotFont[static_cast<size_t>(first + cell - 0x20)],
                              what.c_str());
        }
        SaveArtefact(Panel, first == 0x20 ? "all_glyphs_1" : "all_glyphs_2");
    }
}
