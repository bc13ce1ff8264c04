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
// - the editing keys (InsertChar, InsertText, Backspace, DeleteAtCursor, the cursor moves,
//   SplitLine) end by calling Redraw themselves, InsertChar and the moves only when what
//   shows changed;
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

    // Stands for a character the display has no glyph for. It shows on the display and in the
    // files as itself, and no operator, name or number contains it: the compiler refuses a
    // line that holds it with its error for an illegal character.
    static constexpr char16_t NoGlyphMark = u'?';
    // Text as the display keeps it, whatever its source: pasted, typed, imported from a macro
    // file or given to zt9-calc. Letters are upper-cased. A character that looks like one of
    // the display's means what that one means: the minus sign and the dashes used as minus
    // are "-", the multiplication signs "*", the division sign "/", the full-width forms their
    // ASCII, every kind of space and the tab a blank, curly quotes straight ones, and "≤",
    // "≥", "≠" the two characters of the comparison. Any other character without a glyph,
    // line breaks and control characters included, becomes one NoGlyphMark, so that it can
    // neither vanish nor turn into an operator. An accent written as a combining mark counts
    // with its letter as one character.
    static QString ToDisplayText(const QString& text);

    void RenderLines();
    int CellIndexOf(int line, int column) const;
    void ResetCursor();
    void ClearText();
    void InsertChar(QChar ch);
    void InsertText(const QString& text);
    void Backspace();
    // The Delete key of a text field: removes the character under the cursor, or at the end of
    // a line joins the next line to it. The cursor stays; at the end of the last line nothing
    // happens.
    void DeleteAtCursor();
    void CursorRight();
    void CursorLeft();
    void CursorUp();
    void CursorDown();
    // To the start or the end of the cursor's line, with the window scrolled so that the
    // cursor shows. In the answer state they first bring the calculated text back, as
    // CursorLeft does.
    void CursorHome();
    void CursorEnd();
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
