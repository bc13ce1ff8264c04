#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <vector>

// The display's text buffer seen through a window of Rows x Columns character cells, with the
// cursor and the scroll offsets. It knows nothing of drawing; Redraw, which the widget
// overrides, draws Cells, and the operations split in two:
// - the editing keys (InsertChar, InsertText, Backspace, the four cursor moves, SplitLine) end
//   by calling Redraw themselves, InsertChar and CursorLeft only when what shows changed;
// - RenderLines, ResetCursor, ClearText and ShowResult change Cells and leave the drawing to
//   the caller, who may change more first and then calls Redraw once (an answer is always
//   ShowResult, EditMode = 0, Redraw).
class RDisplayText {
public:
    RDisplayText(int columns, int rows);
    virtual ~RDisplayText() = default;
    RDisplayText(const RDisplayText&) = delete;
    RDisplayText& operator=(const RDisplayText&) = delete;

    virtual void Redraw() {}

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

private:
    QString& CursorText();
    void ShiftRowRight(int row, int fromCell);
    // The length of a display row in ShownText: trailing blanks dropped, but none of the first
    // keptColumns.
    int ShownRowLength(int row, int keptColumns) const;
};
