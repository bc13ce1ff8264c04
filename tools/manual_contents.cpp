/*
 * Builds a contents page inside a finished text document and later fills in its page numbers. The
 * constructor collects the headings, inserts one entry for each ahead of the first chapter, and
 * keeps every heading paired with its entry. UpdatePageNumbers then looks up each heading's page
 * and rewrites the entries that differ, so it needs the document's page size and text settled
 * first.
 */
#include "tools/manual_contents.h"

#include "tools/manual_pagination.h"
#include "tools/manual_style.h"

#include <QTextCursor>
#include <QTextDocument>

namespace {

// Marks a block as a contents entry so that IsEntry can recognise it; it must differ from any
// other custom property set on block formats.
constexpr int EntryProperty = QTextFormat::UserProperty + 2;
// The indent of a section under its chapter, in the paint device's pixels (about 5 mm).
constexpr double SectionIndent = 5 / 25.4 * RManualStyle::Resolution;

// The page number stands right-aligned at the right edge of the text, at a tab that counts
// from the entry's indent, in the document's 96-per-inch units.
QTextBlockFormat EntryFormat(int level, double width) {
    const double indent = level > 1 ? SectionIndent : 0;
    const double tab = (width - indent) * 96 / RManualStyle::Resolution;
    QTextBlockFormat format;
    format.setProperty(EntryProperty, true);
    format.setTabPositions({QTextOption::Tab(tab, QTextOption::RightTab)});
    format.setLineHeight(level == 1 ? 125 : 118, QTextBlockFormat::ProportionalHeight);
    format.setTopMargin(level == 1 ? 5 : 0);
    format.setLeftMargin(indent);
    return format;
}

QTextCharFormat EntryCharFormat(int level) {
    QTextCharFormat characters;
    characters.setFont(RManualStyle::BodyFont(), QTextCharFormat::FontPropertiesAll);
    if (level == 1) {
        // Replaces the whole format, body font included, so the size is set again: a 10 point body
        // gives 10.5 point chapter entries.
        characters = RManualStyle::HeadingCharFormat(1);
        characters.setFontPointSize(RManualStyle::BodyFont().pointSizeF() + 0.5);
    }
    return characters;
}

} // namespace

RManualContents::RManualContents(QTextDocument& document) : Document(document) {
    QTextBlock title;
    QTextBlock firstChapter;
    std::vector<QTextBlock> headings;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level == 0)
            continue;
        // The first heading of any level counts as the title and gets no entry.
        if (!title.isValid()) {
            title = block;
            continue;
        }
        if (level == 1 && !firstChapter.isValid())
            firstChapter = block;
        if (level <= 2)
            headings.push_back(block);
    }
    if (!firstChapter.isValid())
        return;

    const double width = document.pageSize().width();
    QTextCursor cursor(&document);
    // The end of the block before the chapter: inserting there leaves the chapter's own block, and
    // the handle to it, intact. The title guarantees that such a block exists.
    cursor.setPosition(firstChapter.position() - 1);
    QTextBlockFormat heading = RManualStyle::HeadingBlockFormat(1);
    heading.setHeadingLevel(1);
    heading.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    cursor.insertBlock(heading, RManualStyle::HeadingCharFormat(1));
    cursor.insertText(QStringLiteral("Contents"));
    for (const QTextBlock& block : headings) {
        const int level = block.blockFormat().headingLevel();
        cursor.insertBlock(EntryFormat(level, width), EntryCharFormat(level));
        // The 0 holds the place until UpdatePageNumbers runs.
        cursor.insertText(block.text() + QStringLiteral("\t0"));
        Entries.emplace_back(block, cursor.block());
    }

    QTextBlockFormat chapter = firstChapter.blockFormat();
    chapter.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextCursor(firstChapter).setBlockFormat(chapter);
}

// Returns true if any number changed, which can in turn alter the layout.
bool RManualContents::UpdatePageNumbers() {
    bool changed = false;
    for (const auto& [heading, entry] : Entries) {
        const QString number = QString::number(RManualPagination::PageOf(Document, heading) + 1);
        const QString text = entry.text();
        // The last tab, since a heading may contain tabs itself. In "Setup\t9" it is at 5, so the
        // text from 6 on is replaced.
        const qsizetype tab = text.lastIndexOf(u'\t');
        if (text.mid(tab + 1) == number)
            continue;
        QTextCursor cursor(entry);
        cursor.setPosition(entry.position() + static_cast<int>(tab) + 1);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(number);
        changed = true;
    }
    return changed;
}

bool RManualContents::IsEntry(const QTextBlock& block) {
    return block.blockFormat().boolProperty(EntryProperty);
}
