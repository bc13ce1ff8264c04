#include "tools/manual_style.h"

#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <utility>
#include <vector>

namespace {

const QString SansFamily = QStringLiteral("DejaVu Sans");
const QString MonoFamily = QStringLiteral("DejaVu Sans Mono");

constexpr double BodyPoints = 9.5;
// Other sizes hang on this one. At 8.5 points the code hang is 4 * 0.602 * 8.5, about 20.5 points,
// inline code is 9 points and the continuation mark 12.
constexpr double CodePoints = 8.5;
// Four characters of the code face: the indent of a code line's continued parts, deeper than
// the two blanks that begin lines of numbers in the data files, with their mark in it. Qt
// takes a block's left margin and indent in the paint device's pixels.
constexpr double CodeHang = 4 * 0.602 * CodePoints / 72 * RManualStyle::Resolution;

constexpr int CodeLineProperty = QTextFormat::UserProperty + 1;
// UserProperty + 2 marks the contents' entries (manual_contents.cpp).
constexpr int CaptionProperty = QTextFormat::UserProperty + 3;

const QColor HeadingColor(0x1f, 0x3a, 0x5f);
const QColor CodeBackground(0xf2, 0xf3, 0xf5);
const QColor CodeBorder(0xc8, 0xcc, 0xd4);
const QColor TableBorder(0xa8, 0xae, 0xb8);
const QColor TableHeader(0xe3, 0xe8, 0xef);

QFont Font(const QString& family, double points, bool bold = false) {
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    // With the hint Qt looks for another fixed-pitch face when the named one is not installed, so
    // columns in code still line up.
    if (family == MonoFamily)
        font.setStyleHint(QFont::Monospace);
    return font;
}

bool IsCode(const QTextBlockFormat& format) {
    return format.hasProperty(QTextFormat::BlockCodeFence) || format.nonBreakableLines() ||
           format.boolProperty(CodeLineProperty);
}

// The title is level 0; the Markdown's own levels follow.
void StyleHeading(QTextBlock block, int level) {
    QTextBlockFormat format = block.blockFormat();
    // Merging replaces only the margins. The heading level from the parser stays, and IsHeading
    // depends on it, for the title as well.
    format.merge(RManualStyle::HeadingBlockFormat(level));
    QTextCursor cursor(block);
    cursor.setBlockFormat(format);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(RManualStyle::HeadingCharFormat(level));
}

// Code keeps its lines as written, in a small monospace face. A line wider than its box
// wraps rather than running out of it; its continued parts hang one indent deeper.
void StyleCode(QTextBlock block) {
    QTextBlockFormat format = block.blockFormat();
    format.setTopMargin(0);
    format.setBottomMargin(0);
    // The parser's flag would keep long lines from wrapping.
    format.setNonBreakableLines(false);
    format.setLeftMargin(CodeHang);
    // The negative indent cancels the margin for the first line only: it starts at 0, while
    // continued parts start at CodeHang. The printer draws its mark in that gap.
    format.setTextIndent(-CodeHang);
    format.setProperty(CodeLineProperty, true);
    QTextCursor cursor(block);
    cursor.setBlockFormat(format);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    QTextCharFormat characters;
    characters.setFont(RManualStyle::CodeFont(), QTextCharFormat::FontPropertiesAll);
    cursor.mergeCharFormat(characters);
}

// Qt puts one object replacement character in the text for an inline image. A picture with words
// beside it fails the comparison and is styled as a paragraph. The comparison also ensures there
// is a fragment to ask for its format.
bool IsPicture(const QTextBlock& block) {
    return block.text() == QString(QChar::ObjectReplacementCharacter) &&
           block.begin().fragment().charFormat().isImageFormat();
}

// A picture stands alone, centred, with room around it.
void StylePicture(QTextBlock block) {
    QTextBlockFormat format = block.blockFormat();
    format.setAlignment(Qt::AlignHCenter);
    format.setTopMargin(10);
    format.setBottomMargin(14);
    QTextCursor(block).setBlockFormat(format);
}

void StyleParagraph(QTextDocument& document, QTextBlock block) {
    QTextBlockFormat format = block.blockFormat();
    format.setLineHeight(125, QTextBlockFormat::ProportionalHeight);
    // The parsed margin only decides between two values: some space becomes 5, none becomes 1, so
    // blocks that were set tight stay closer together.
    format.setBottomMargin(format.bottomMargin() > 0 ? 5 : 1);
    QTextCursor(block).setBlockFormat(format);

    // Inline code: the reader marks it fixed pitch in the default family.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.charFormat().fontFixedPitch())
            continue;
        QTextCursor cursor(&document);
        cursor.setPosition(fragment.position());
        cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        // Only the properties set here change; bold or italic on the fragment survives the merge.
        QTextCharFormat characters;
        characters.setFontFamilies({MonoFamily});
        characters.setFontPointSize(CodePoints + 0.5);
        characters.setForeground(QColor(0x20, 0x20, 0x28));
        cursor.mergeCharFormat(characters);
    }
}

// What an example's fence label says that its lines do not: the answer format of a
// "zt9 --format=FMT" session, as "Format FMT", and the file name of a "zt9-file NAME" block.
// Other labels say nothing a reader needs and give no caption.
QString CaptionOf(const QString& label) {
    const QStringList words = label.split(u' ', Qt::SkipEmptyParts);
    if (words.value(0) == QStringLiteral("zt9-file") && words.size() > 1)
        return words.mid(1).join(u' ');
    const QString option = QStringLiteral("--format=");
    if (words.value(0) == QStringLiteral("zt9")) {
        for (const QString& word : words) {
            if (word.startsWith(option))
                return QStringLiteral("Format ") + word.mid(option.size());
        }
    }
    return QString();
}

// Each fenced block gets an info string of its own, so that two blocks in a row stay two
// boxes; the reader keeps the info string as the code language and prints nothing of it. A
// label with a caption puts it in front of the block's lines, to be styled as the box's
// caption; the fences that have one are added to captioned.
QString NumberFences(const QString& markdown, QStringList& captioned) {
    QStringList lines = markdown.split(u'\n');
    bool inFence = false;
    int count = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(QStringLiteral("```")))
            continue;
        inFence = !inFence;
        if (!inFence)
            continue;
        const QString fence = QStringLiteral("fence-%1").arg(++count);
        const QString caption = CaptionOf(lines[i].mid(3).trimmed());
        lines[i] = QStringLiteral("```") + fence;
        if (!caption.isEmpty()) {
            lines.insert(++i, caption);
            captioned.append(fence);
        }
    }
    return lines.join(u'\n');
}

// The caption at the head of a box: what the example is, in the body's face, and the format
// or file name it names in the code face, both bold, a little apart from the lines below.
void StyleCaption(QTextBlock block) {
    QTextBlockFormat format = block.blockFormat();
    format.setTopMargin(0);
    format.setBottomMargin(3);
    format.setNonBreakableLines(true);
    format.setProperty(CaptionProperty, true);
    QTextCursor cursor(block);
    cursor.setBlockFormat(format);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    QTextCharFormat characters;
    characters.setFont(RManualStyle::CodeFont(), QTextCharFormat::FontPropertiesAll);
    characters.setFontWeight(QFont::Bold);
    characters.setForeground(HeadingColor);
    cursor.mergeCharFormat(characters);
    const QString word = QStringLiteral("Format ");
    if (block.text().startsWith(word)) {
        cursor.setPosition(block.position());
        cursor.setPosition(block.position() + word.size() - 1, QTextCursor::KeepAnchor);
        QTextCharFormat sans;
        sans.setFontFamilies({SansFamily});
        sans.setFontPointSize(CodePoints);
        cursor.mergeCharFormat(sans);
    }
}

// Runs of code blocks of one fence, as (first position, last position) pairs.
std::vector<std::pair<int, int>> CodeRuns(const QTextDocument& document) {
    std::vector<std::pair<int, int>> runs;
    QString runFence;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        // Code inside a list item is left out: it keeps its code style but gets no box. It also
        // ends the current run, as ordinary text does.
        if (!IsCode(format) || block.textList()) {
            runFence.clear();
            continue;
        }
        const QString fence = format.stringProperty(QTextFormat::BlockCodeLanguage);
        // A block's length counts its separator, which must stay outside the selection. Five
        // characters at position 10 give length 6 and end 15.
        const int end = block.position() + block.length() - 1;
        if (!runs.empty() && !runFence.isNull() && fence == runFence)
            runs.back().second = end;
        else
            runs.emplace_back(block.position(), end);
        // A null runFence means that no run is open. A code block without a language therefore
        // stores a string that is not null, so that its next line can join it.
        runFence = fence.isNull() ? QStringLiteral("") : fence;
    }
    return runs;
}

// Each run of code goes into a framed box with a light background.
void BoxCode(QTextDocument& document) {
    const std::vector<std::pair<int, int>> runs = CodeRuns(document);
    QTextFrameFormat box;
    box.setBackground(CodeBackground);
    box.setBorder(2);
    box.setBorderBrush(CodeBorder);
    box.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    box.setPadding(6);
    box.setTopMargin(2);
    box.setBottomMargin(4);
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        // The frame's first block takes the format of the block the frame goes into; the
        // run's first line keeps its own.
        const QTextBlockFormat firstLine = document.findBlock(run->first).blockFormat();
        QTextCursor cursor(&document);
        cursor.setPosition(run->first);
        cursor.setPosition(run->second, QTextCursor::KeepAnchor);
        const QTextFrame* frame = cursor.insertFrame(box);
        QTextCursor(document.findBlock(frame->firstPosition())).setBlockFormat(firstLine);
    }
    // A frame stands between two blocks; left empty, they only add height around the box.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!block.text().isEmpty() || document.frameAt(block.position()) != document.rootFrame())
            continue;
        QTextBlockFormat format = block.blockFormat();
        format.setLineHeight(1, QTextBlockFormat::FixedHeight);
        format.setTopMargin(0);
        format.setBottomMargin(0);
        QTextCursor(block).setBlockFormat(format);
    }
}

void StyleTable(QTextTable* table) {
    QTextTableFormat format = table->format();
    format.setBorder(2.5);
    format.setBorderBrush(TableBorder);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    format.setCellPadding(3.5);
    format.setTopMargin(4);
    format.setBottomMargin(9);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    // Qt repeats header rows at the top of each page a long table runs on to.
    format.setHeaderRowCount(1);
    table->setFormat(format);
    for (int column = 0; column < table->columns(); ++column) {
        QTextTableCell cell = table->cellAt(0, column);
        // The background belongs to the cell and the weight to its text, so the two are set
        // separately. Starting from the cell's present format keeps its other properties.
        QTextCharFormat header = cell.format();
        header.setBackground(TableHeader);
        cell.setFormat(header);
        QTextCursor cursor = cell.firstCursorPosition();
        cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        cursor.mergeCharFormat(bold);
    }
    for (int row = 0; row < table->rows(); ++row) {
        for (int column = 0; column < table->columns(); ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            for (auto it = cell.begin(); !it.atEnd(); ++it) {
                QTextBlock block = it.currentBlock();
                // The iterator yields an invalid block where it stands on a nested frame.
                if (!block.isValid())
                    continue;
                QTextBlockFormat blockFormat = block.blockFormat();
                // Replaces the wider body spacing that StyleParagraph gave the cell's text in
                // Apply's block loop.
                blockFormat.setTopMargin(0);
                blockFormat.setBottomMargin(0);
                blockFormat.setLineHeight(115, QTextBlockFormat::ProportionalHeight);
                QTextCursor(block).setBlockFormat(blockFormat);
            }
        }
    }
}

// Descends into each child, table or not, so tables at any depth are found. The frame passed in is
// not itself tested.
void StyleTables(QTextFrame* frame) {
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child))
            StyleTable(table);
        StyleTables(child);
    }
}

} // namespace

void RManualStyle::Apply(QTextDocument& document, const QString& markdown) {
    document.setDefaultFont(BodyFont());
    document.setDocumentMargin(0);
    QStringList captioned;
    document.setMarkdown(NumberFences(markdown, captioned), QTextDocument::MarkdownDialectGitHub);

    bool first = true;
    QString fence;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        // The first line of a captioned fence is its caption.
        const QString previous = std::exchange(
            fence,
            IsCode(format) ? format.stringProperty(QTextFormat::BlockCodeLanguage) : QString());
        if (format.headingLevel() > 0) {
            StyleHeading(block, first ? 0 : format.headingLevel());
            first = false;
        } else if (IsCode(format) && fence != previous && captioned.contains(fence)) {
            StyleCaption(block);
        } else if (IsCode(format)) {
            StyleCode(block);
        } else if (IsPicture(block)) {
            StylePicture(block);
        } else {
            StyleParagraph(document, block);
        }
    }
    StyleTables(document.rootFrame());
    BoxCode(document);
}

bool RManualStyle::IsCodeLine(const QTextBlock& block) {
    return IsCode(block.blockFormat()) && !IsCaption(block);
}

bool RManualStyle::IsCaption(const QTextBlock& block) {
    return block.blockFormat().boolProperty(CaptionProperty);
}

bool RManualStyle::IsHeading(const QTextBlock& block) {
    return block.blockFormat().headingLevel() > 0;
}

bool RManualStyle::IsLeadIn(const QTextBlock& block) {
    return !IsHeading(block) && !IsCode(block.blockFormat()) &&
           block.text().trimmed().endsWith(u':');
}

// Holds margins and nothing else, so that merging it leaves a block's other properties alone.
// Levels 3 and deeper share the last case.
QTextBlockFormat RManualStyle::HeadingBlockFormat(int level) {
    QTextBlockFormat format;
    if (level == 0) {
        format.setTopMargin(0);
        format.setBottomMargin(14);
    } else if (level == 1) {
        format.setTopMargin(22);
        format.setBottomMargin(8);
    } else if (level == 2) {
        format.setTopMargin(14);
        format.setBottomMargin(5);
    } else {
        format.setTopMargin(10);
        format.setBottomMargin(4);
    }
    return format;
}

QTextCharFormat RManualStyle::HeadingCharFormat(int level) {
    QTextCharFormat characters;
    characters.setForeground(HeadingColor);
    characters.setFontFamilies({SansFamily});
    characters.setFontWeight(QFont::Bold);
    characters.setFontPointSize(level == 0 ? 24 : level == 1 ? 16 : level == 2 ? 12.5 : 10.5);
    return characters;
}

QFont RManualStyle::BodyFont() {
    return Font(SansFamily, BodyPoints);
}

QFont RManualStyle::CodeFont() {
    return Font(MonoFamily, CodePoints);
}

// A hooked arrow, as printed books mark a line they had to break.
QString RManualStyle::ContinuationMark() {
    return QStringLiteral("\u21aa");
}

QFont RManualStyle::MarkFont() {
    // The mark has to fit in the code hang: about 20.5 points less the printer's gap of 0.8 mm
    // leaves some 18 points for a 12-point arrow.
    return Font(SansFamily, CodePoints + 3.5);
}

// The dotted leaders of the contents use this colour too.
QColor RManualStyle::MarkColor() {
    return QColor(0x7a, 0x86, 0x99);
}

// The printer gives this text 0.6 of the 9 mm footer, about 15 points in height, which bounds the
// size.
QFont RManualStyle::FooterFont() {
    return Font(SansFamily, 7.5);
}

// Also colours the rule above the footer text.
QColor RManualStyle::FooterColor() {
    return QColor(0x60, 0x66, 0x70);
}
