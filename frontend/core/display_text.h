#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <vector>

// The characters the display has a glyph for: 0x20 to 0x7E.
inline constexpr int FirstGlyphCode = 0x20;
inline constexpr int GlyphCount = 95;

// Whoever draws the display, told what of it to draw anew.
class RDisplayView {
public:
    // The cells, the cursor while editing, and the scroll marks.
    virtual void Redraw() = 0;
    // "DEF" in the indicator strip, which follows DefMode.
    virtual void DefIndicatorChanged() = 0;
    // The status text in the indicator strip.
    virtual void StatusTextChanged() = 0;

protected:
    ~RDisplayView() = default;
};

// The display's text buffer seen through a window of Rows x Columns character cells, with the
// cursor, the scroll offsets and the indicator strip's state. It knows nothing of drawing: its
// view draws it when told, and the operations split in two:
// - the editing keys (InsertChar, InsertText, Backspace, the four cursor moves, SplitLine) end
//   by calling Redraw themselves, InsertChar and CursorLeft only when what shows changed;
// - RenderLines, ResetCursor, ClearText and ShowResult change Cells and leave the drawing to
//   the caller, who may change more first and then calls Redraw once (an answer is always
//   ShowResult, EditMode = 0, Redraw).
class RDisplayText {
public:
    RDisplayText(int columns, int rows);
    RDisplayText(const RDisplayText&) = delete;
    RDisplayText& operator=(const RDisplayText&) = delete;

    // The view told of every change from now on; null draws nothing. It must outlive the text
    // or be replaced first.
    void SetView(RDisplayView* view) { View = view; }

    // Has the view draw the cells, the cursor and the scroll marks; "DEF" and the status text
    // are left as their own operations drew them.
    void Redraw();
    // Flips DefMode and has "DEF" drawn or erased; returns the new DefMode.
    int ToggleDefIndicator();
    // Has StatusText drawn; returns 1 when it is not empty, else 0.
    int DrawStatusText();

    // The dot font's glyph for a character, or -1 when it has none.
    static int GlyphIndex(QChar ch);
    // Text as the display can show it: upper case, and "*" for a character without a glyph.
    static QString ToDisplayText(const QString& text);

    void RenderLines();
    int CellIndexOf(int line, int column) const;
    void ResetCursor();
    void ClearText();
    void InsertChar(QChar ch);
    void InsertText(const QString& text);
    void Backspace();
    void CursorRight();
    void CursorLeft();
    void CursorUp();
    void CursorDown();
    void SplitLine();
    void ShowResult(const QString& text);
    QString CurrentLine(bool removeBlanks) const;

    // Row r of Cells as text, for callers that compare what the display shows.
    QString CellRow(int row) const;

    // What the display shows as one text, as a screen reader reads it: the rows joined by line
    // breaks, each without its trailing blanks, except that the cursor's row keeps the blanks
    // left of the cursor. Always Rows lines.
    QString ShownText() const;
    // The cursor's place in ShownText. In the answer state, where no cursor is drawn, the end
    // of the text: the answer is read from there. A cursor left of the window stands at the
    // start of its row.
    int ShownCursorOffset() const;
    // ShownText's line and column of an offset into it, clamped to the text.
    void ShownPlaceOf(int offset, int& row, int& column) const;
    // Where in ShownText the rows that show the answer begin: they run from there to the end.
    // -1 unless the answer state shows the last ShowResult's text in its cells (a paste in the
    // answer state draws the line anew over it).
    int ShownAnswerStart() const;

    // The scroll marks: the window starts right of column 0; a row's line goes on past the
    // window's right edge, or, in the answer state, the answer goes on past the last cell.
    bool TextLeftOfWindow() const;
    bool TextRightOfWindow() const;

    // The text the last ShowResult wrote into the cells: all of it, or of a text longer than
    // the grid its first Rows x Columns characters, and then ResultGoesOn is set.
    QString ResultText;
    bool ResultGoesOn = false;

    QStringList Lines;
    int CursorLine = 0;
    int CursorColumn = 0;
    int TopLine = 0;
    int LeftColumn = 0;
    const int Columns;
    const int Rows;
    std::vector<QChar> Cells;
    int EditMode = 1;
    // The DEF indicator, flipped by ToggleDefIndicator only.
    int DefMode = 0;
    // Shown in the indicator strip right of "DEF": the name of the macro being edited.
    QString StatusText;

private:
    QString& CursorText();
    void ShiftRowRight(int row, int fromCell);
    // The length of a display row in ShownText: trailing blanks dropped, but none of the first
    // keptColumns.
    int ShownRowLength(int row, int keptColumns) const;

    RDisplayView* View = nullptr;
};
