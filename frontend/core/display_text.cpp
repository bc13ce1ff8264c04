#include "frontend/core/display_text.h"

#include <algorithm>
#include <iterator>

namespace {

const QChar Blank(u' ');

// Where ShownText puts the cursor: its display row (-1 when none is drawn) and its column
// within that row.
struct RShownCursor {
    int Row = -1;
    int Column = 0;
};

RShownCursor CursorOnScreen(const RDisplayText& display) {
    RShownCursor cursor;
    const int row = display.CursorLine - display.TopLine;
    if (display.EditMode == 0 || row < 0 || row >= display.Rows) {
        return cursor;
    }
    cursor.Row = row;
    cursor.Column = std::clamp(display.CursorColumn - display.LeftColumn, 0, display.Columns);
    return cursor;
}

} // namespace

RDisplayText::RDisplayText(int columns, int rows)
    : Columns(std::max(1, columns)), Rows(std::max(1, rows)),
      Cells(static_cast<std::size_t>(Columns) * static_cast<std::size_t>(Rows), Blank) {
    Lines.append(QString());
}

void RDisplayText::Redraw() {
    if (View != nullptr) {
        View->Redraw();
    }
}

int RDisplayText::ToggleDefIndicator() {
    DefMode = 1 - DefMode;
    if (View != nullptr) {
        View->DefIndicatorChanged();
    }
    return DefMode;
}

int RDisplayText::DrawStatusText() {
    if (View != nullptr) {
        View->StatusTextChanged();
    }
    return StatusText.isEmpty() ? 0 : 1;
}

void RDisplayText::RenderLines() {
    std::fill(Cells.begin(), Cells.end(), Blank);
    for (int r = 0; r < Rows; ++r) {
        const int line = TopLine + r;
        if (line < 0 || line >= Lines.size()) {
            continue;
        }
        const QString& text = Lines.at(line);
        const int shown = std::min<int>(Columns, static_cast<int>(text.size()) - LeftColumn);
        for (int c = 0; c < shown; ++c) {
            Cells[static_cast<std::size_t>(r * Columns + c)] = text.at(LeftColumn + c);
        }
    }
}

int RDisplayText::CellIndexOf(int line, int column) const {
    const int c = column - LeftColumn;
    const int r = line - TopLine;
    if (c >= 0 && c < Columns && r >= 0 && r < Rows) {
        return r * Columns + c;
    }
    return -1;
}

void RDisplayText::ResetCursor() {
    EditMode = 1;
    LeftColumn = 0;
    TopLine = 0;
    CursorLine = 0;
    CursorColumn = 0;
    RenderLines();
}

void RDisplayText::ClearText() {
    Lines.clear();
    Lines.append(QString());
    ResetCursor();
}

void RDisplayText::InsertChar(QChar ch) {
    QString& text = CursorText();
    const int row = CursorLine - TopLine;
    const int p = CellIndexOf(CursorLine, CursorColumn);
    text.insert(CursorColumn, ch);

    bool changed = false;
    if (row >= 0 && row < Rows) {
        if (p >= 0) {
            ShiftRowRight(row, p);
            Cells[static_cast<std::size_t>(p)] = ch;
            changed = true;
        } else if (CursorColumn < LeftColumn) {
            // The line may end left of the window (the cursor came up onto a short line), and
            // then the row stays blank.
            const int first = row * Columns;
            ShiftRowRight(row, first);
            Cells[static_cast<std::size_t>(first)] =
                LeftColumn < text.size() ? text.at(LeftColumn) : Blank;
            changed = true;
        }
    }

    CursorColumn += 1;
    bool scrolled = false;
    if (CursorColumn - LeftColumn >= Columns) {
        LeftColumn += 1;
        RenderLines();
        scrolled = true;
    }
    if (changed || scrolled) {
        Redraw();
    }
}

void RDisplayText::InsertText(const QString& text) {
    QString& line = CursorText();
    line.insert(CursorColumn, text);
    CursorColumn += static_cast<int>(text.size());
    if (CursorColumn - LeftColumn >= Columns) {
        // Placed by the line's length, not by the cursor: after an insertion in the middle of a
        // long line the cursor can end left of the window.
        LeftColumn = static_cast<int>(line.size()) - Columns + 1;
    }
    RenderLines();
    Redraw();
}

void RDisplayText::Backspace() {
    QString& text = CursorText();
    if (CursorColumn == 0 && CursorLine == 0) {
        return;
    }
    if (CursorColumn > 0) {
        text.remove(CursorColumn - 1, 1);
        CursorColumn -= 1;
    } else {
        const QString joined = text;
        Lines.removeAt(CursorLine);
        QString& previous = Lines[CursorLine - 1];
        CursorColumn = static_cast<int>(previous.size());
        previous += joined;
        CursorLine -= 1;
    }
    if (CursorColumn < LeftColumn) {
        LeftColumn -= 1;
    }
    if (CursorColumn - LeftColumn >= Columns) {
        LeftColumn = CursorColumn - Columns + 1;
    }
    if (CursorLine < TopLine) {
        TopLine -= 1;
    }
    RenderLines();
    Redraw();
}

void RDisplayText::DeleteAtCursor() {
    QString& text = CursorText();
    if (CursorColumn < text.size()) {
        text.remove(CursorColumn, 1);
    } else if (CursorLine + 1 < Lines.size()) {
        text += Lines.takeAt(CursorLine + 1);
    } else {
        return;
    }
    RenderLines();
    Redraw();
}

void RDisplayText::CursorRight() {
    if (CursorColumn >= CursorText().size()) {
        return;
    }
    CursorColumn += 1;
    if (CursorColumn - LeftColumn >= Columns) {
        LeftColumn += 1;
        RenderLines();
    }
    Redraw();
}

void RDisplayText::CursorLeft() {
    CursorText();
    if (EditMode == 0) {
        // Brings back the calculated text in place of the answer row; the cursor stays put.
        EditMode = 1;
        RenderLines();
        Redraw();
        return;
    }
    if (CursorColumn <= 0) {
        return;
    }
    CursorColumn -= 1;
    if (CursorColumn < LeftColumn) {
        LeftColumn -= 1;
        RenderLines();
    }
    Redraw();
}

void RDisplayText::CursorUp() {
    CursorText();
    if (CursorLine <= 0) {
        return;
    }
    CursorLine -= 1;
    CursorColumn = std::min<int>(CursorColumn, static_cast<int>(Lines.at(CursorLine).size()));
    // The window keeps its column, so the cursor may end left of it and then is not drawn.
    if (CursorLine < TopLine) {
        TopLine -= 1;
        RenderLines();
    }
    Redraw();
}

void RDisplayText::CursorDown() {
    CursorText();
    if (CursorLine >= Lines.size() - 1) {
        return;
    }
    CursorLine += 1;
    CursorColumn = std::min<int>(CursorColumn, static_cast<int>(Lines.at(CursorLine).size()));
    if (CursorLine - TopLine >= Rows) {
        TopLine += 1;
        RenderLines();
    }
    Redraw();
}

void RDisplayText::CursorHome() {
    CursorText();
    const bool wasAnswer = EditMode == 0;
    if (!wasAnswer && CursorColumn == 0 && LeftColumn == 0) {
        return;
    }
    EditMode = 1;
    CursorColumn = 0;
    LeftColumn = 0;
    RenderLines();
    Redraw();
}

void RDisplayText::CursorEnd() {
    const int end = static_cast<int>(CursorText().size());
    int left = LeftColumn;
    // The window moves only when the line's end lies outside it, and then brings that end to
    // its last cell, as typing leaves it.
    if (end < LeftColumn || end - LeftColumn >= Columns) {
        left = std::max(0, end - Columns + 1);
    }
    if (EditMode != 0 && CursorColumn == end && left == LeftColumn) {
        return;
    }
    EditMode = 1;
    CursorColumn = end;
    LeftColumn = left;
    RenderLines();
    Redraw();
}

void RDisplayText::SplitLine() {
    QString& text = CursorText();
    const QString rest = text.mid(CursorColumn);
    text.truncate(CursorColumn);
    Lines.insert(CursorLine + 1, rest);
    CursorLine += 1;
    if (CursorLine - TopLine >= Rows) {
        TopLine += 1;
    }
    CursorColumn = 0;
    LeftColumn = 0;
    RenderLines();
    Redraw();
}

void RDisplayText::ShowResult(const QString& text) {
    const int total = Rows * Columns;
    // A text longer than the grid keeps its start, where a number's leading digits are, and
    // the scroll mark says that it goes on: its end alone would read as another number.
    ResultGoesOn = text.size() > total;
    const QString shown = ResultGoesOn ? text.left(total) : text;
    const int n = static_cast<int>(shown.size());
    ResultText = shown;
    std::fill(Cells.end() - Columns, Cells.end(), Blank);
    for (int i = 0; i < n; ++i) {
        Cells[static_cast<std::size_t>(total - n + i)] = shown.at(i);
    }
}

QString RDisplayText::CurrentLine(bool removeBlanks) const {
    QString text = Lines.value(CursorLine);
    if (removeBlanks) {
        text.remove(Blank);
    }
    return text;
}

QString RDisplayText::CellRow(int row) const {
    if (row < 0 || row >= Rows) {
        return QString();
    }
    const auto first = Cells.begin() + static_cast<std::ptrdiff_t>(row) * Columns;
    return QString(&*first, Columns);
}

int RDisplayText::ShownRowLength(int row, int keptColumns) const {
    const QChar* first = Cells.data() + static_cast<std::ptrdiff_t>(row) * Columns;
    int length = Columns;
    while (length > keptColumns && first[length - 1] == Blank) {
        --length;
    }
    return length;
}

QString RDisplayText::ShownText() const {
    const RShownCursor cursor = CursorOnScreen(*this);
    QString text;
    text.reserve(Rows * (Columns + 1));
    for (int r = 0; r < Rows; ++r) {
        if (r > 0) {
            text.append(u'\n');
        }
        // Blanks up to the cursor stay, so that a blank typed last is there to be read.
        const int kept = r == cursor.Row ? cursor.Column : 0;
        const QChar* row = Cells.data() + static_cast<std::ptrdiff_t>(r) * Columns;
        text.append(QStringView(row, ShownRowLength(r, kept)));
    }
    return text;
}

int RDisplayText::ShownCursorOffset() const {
    const RShownCursor cursor = CursorOnScreen(*this);
    // Without a cursor the caret is at the end of the text.
    const int rowsBefore = cursor.Row < 0 ? Rows : cursor.Row;
    int offset = 0;
    for (int r = 0; r < rowsBefore; ++r) {
        offset += ShownRowLength(r, 0) + 1;
    }
    return cursor.Row < 0 ? offset - 1 : offset + cursor.Column;
}

void RDisplayText::ShownPlaceOf(int offset, int& row, int& column) const {
    const QString text = ShownText();
    offset = std::clamp(offset, 0, static_cast<int>(text.size()));
    const QStringView before = QStringView(text).left(offset);
    row = static_cast<int>(before.count(u'\n'));
    column = offset - static_cast<int>(before.lastIndexOf(u'\n')) - 1;
}

int RDisplayText::ShownAnswerStart() const {
    const int total = Rows * Columns;
    const auto n = static_cast<int>(ResultText.size());
    if (EditMode != 0 || n == 0 ||
        !std::equal(ResultText.begin(), ResultText.end(), Cells.end() - n)) {
        return -1;
    }
    const int firstRow = (total - n) / Columns;
    int offset = 0;
    for (int r = 0; r < firstRow; ++r) {
        offset += ShownRowLength(r, 0) + 1;
    }
    return offset;
}

bool RDisplayText::TextLeftOfWindow() const {
    return LeftColumn != 0;
}

bool RDisplayText::TextRightOfWindow() const {
    if (EditMode == 0 && ResultGoesOn) {
        return true;
    }
    for (int r = 0; r < Rows; ++r) {
        const int line = TopLine + r;
        if (line >= 0 && line < Lines.size() && Lines.at(line).size() - LeftColumn > Columns) {
            return true;
        }
    }
    return false;
}

// Lines is assigned whole (a macro's text opened for editing); an empty list or a cursor past the
// end of the text must not take the display down, so the cursor is brought back into the text
// first.
QString& RDisplayText::CursorText() {
    if (Lines.isEmpty()) {
        Lines.append(QString());
    }
    CursorLine = std::clamp<int>(CursorLine, 0, static_cast<int>(Lines.size()) - 1);
    QString& text = Lines[CursorLine];
    CursorColumn = std::clamp<int>(CursorColumn, 0, static_cast<int>(text.size()));
    return text;
}

void RDisplayText::ShiftRowRight(int row, int fromCell) {
    const auto rowEnd = Cells.begin() + static_cast<std::ptrdiff_t>(row + 1) * Columns;
    std::move_backward(Cells.begin() + fromCell, rowEnd - 1, rowEnd);
}

int RDisplayText::GlyphIndex(QChar ch) {
    const int code = ch.unicode();
    if (code >= FirstGlyphCode && code < FirstGlyphCode + GlyphCount) {
        return code - FirstGlyphCode;
    }
    return -1;
}

namespace {

// The characters the display has no glyph for but a look-alike of: what each one means.
struct RLookAlike {
    char32_t Code;
    const char16_t* Meaning;
};

constexpr RLookAlike LookAlikes[] = {
    {U'\t', u" "},   // tab
    {0x00B7, u"*"},  // middle dot
    {0x00D7, u"*"},  // multiplication sign
    {0x00F7, u"/"},  // division sign
    {0x2010, u"-"},  // hyphen
    {0x2011, u"-"},  // non-breaking hyphen
    {0x2012, u"-"},  // figure dash
    {0x2013, u"-"},  // en dash
    {0x2018, u"'"},  // left single quotation mark
    {0x2019, u"'"},  // right single quotation mark
    {0x201A, u"'"},  // single low-9 quotation mark
    {0x201B, u"'"},  // single high-reversed-9 quotation mark
    {0x201C, u"\""}, // left double quotation mark
    {0x201D, u"\""}, // right double quotation mark
    {0x201E, u"\""}, // double low-9 quotation mark
    {0x201F, u"\""}, // double high-reversed-9 quotation mark
    {0x2032, u"'"},  // prime
    {0x2033, u"\""}, // double prime
    {0x2044, u"/"},  // fraction slash
    {0x2212, u"-"},  // minus sign
    {0x2215, u"/"},  // division slash
    {0x2217, u"*"},  // asterisk operator
    {0x2219, u"*"},  // bullet operator
    {0x2260, u"<>"}, // not equal to
    {0x2264, u"<="}, // less-than or equal to
    {0x2265, u">="}, // greater-than or equal to
    {0x22C5, u"*"},  // dot operator
    {0xFE63, u"-"},  // small hyphen-minus
};

// The full-width forms of the ASCII characters "!" to "~".
constexpr char32_t FirstFullWidth = 0xFF01;
constexpr char32_t LastFullWidth = 0xFF5E;
constexpr char32_t FullWidthOffset = 0xFF01 - 0x21;

void AppendDisplayable(char32_t code, QString& shown) {
    if (code >= FirstFullWidth && code <= LastFullWidth)
        code -= FullWidthOffset;
    if (code < 0x10000 && RDisplayText::GlyphIndex(QChar(static_cast<char16_t>(code))) >= 0) {
        shown.append(QChar(static_cast<char16_t>(code)).toUpper());
        return;
    }
    const auto alike = std::find_if(std::begin(LookAlikes), std::end(LookAlikes),
                                    [code](const RLookAlike& each) { return each.Code == code; });
    if (alike != std::end(LookAlikes)) {
        shown.append(QString::fromUtf16(alike->Meaning));
    } else if (QChar::category(code) == QChar::Separator_Space) {
        shown.append(Blank);
    } else {
        shown.append(QChar(RDisplayText::NoGlyphMark));
    }
}

} // namespace

QString RDisplayText::ToDisplayText(const QString& text) {
    // A letter and its combining accent become one character first, and then one mark.
    const QString composed = text.normalized(QString::NormalizationForm_C);
    QString shown;
    shown.reserve(composed.size());
    for (qsizetype i = 0; i < composed.size(); ++i) {
        const QChar unit = composed.at(i);
        char32_t code = unit.unicode();
        // A character beyond the first plane is one character in two units; a unit of a pair
        // whose other half is missing is a character of its own.
        if (unit.isHighSurrogate() && i + 1 < composed.size() &&
            composed.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(unit, composed.at(i + 1));
            ++i;
        }
        AppendDisplayable(code, shown);
    }
    return shown;
}
