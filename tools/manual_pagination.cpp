#include "tools/manual_pagination.h"

#include "tools/manual_style.h"

#include <QAbstractTextDocumentLayout>
#include <QRectF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <algorithm>
#include <vector>

namespace {

// What follows a heading or lead-in stays with it when this much of it fits on the page:
// about three lines of text, in points.
constexpr double KeptHeightPoints = 40;
// A box or table taller than this share of a page is let run over a page end; moving it
// would leave most of a page empty.
constexpr double LongShare = 0.8;

// One thing on the page as the reader sees it: a block of the main text, or a whole code box
// or table.
struct RItem {
    QTextBlock First; // the block, or the first block of the frame
    QTextFrame* Frame = nullptr;
    bool KeepWithNext = false;
};

std::vector<RItem> Items(QTextDocument& document) {
    std::vector<RItem> items;
    QTextFrame* root = document.rootFrame();
    for (auto it = root->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* frame = it.currentFrame()) {
            items.push_back({document.findBlock(frame->firstPosition()), frame, false});
            continue;
        }
        const QTextBlock block = it.currentBlock();
        // The empty blocks on either side of a frame are spacers a pixel high.
        if (block.text().isEmpty())
            continue;
        const bool keep = RManualStyle::IsHeading(block) || RManualStyle::IsLeadIn(block);
        items.push_back({block, nullptr, keep});
    }
    return items;
}

// A document without a page size is one endless page.
int PageAt(const QTextDocument& document, double y) {
    const double height = document.pageSize().height();
    return height > 0 ? static_cast<int>(y / height) : 0;
}

// What of an item shows: a frame's margins may lie on the page before or after its box.
QRectF ItemRect(const QTextDocument& document, const RItem& item) {
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    if (!item.Frame)
        return layout->blockBoundingRect(item.First);
    QRectF rect = layout->frameBoundingRect(item.Frame);
    rect.setTop(RManualPagination::LineRect(document, item.First, 0).top());
    // Vertical margins are in the document's 96-per-inch units.
    const double margin = item.Frame->frameFormat().bottomMargin();
    rect.setBottom(rect.bottom() - margin * RManualStyle::Resolution / 96);
    return rect;
}

bool HasBreakBefore(const RItem& item) {
    const QTextFormat::PageBreakFlags flags = item.Frame
                                                  ? item.Frame->frameFormat().pageBreakPolicy()
                                                  : item.First.blockFormat().pageBreakPolicy();
    return flags.testFlag(QTextFormat::PageBreak_AlwaysBefore);
}

void BreakBefore(const RItem& item) {
    if (item.Frame) {
        QTextFrameFormat format = item.Frame->frameFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        item.Frame->setFrameFormat(format);
        return;
    }
    QTextBlockFormat format = item.First.blockFormat();
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextCursor(item.First).setBlockFormat(format);
}

// A box or table that a page end would cut, though it fits on a page of its own.
bool IsCut(const QTextDocument& document, const RItem& item) {
    if (!item.Frame)
        return false;
    const QRectF rect = ItemRect(document, item);
    return rect.height() < document.pageSize().height() * LongShare &&
           PageAt(document, rect.top()) != PageAt(document, rect.bottom());
}

// A paragraph that a page end cuts so that one of its lines stands alone: its first at the
// foot of a page, or its last at the head of the next, where it reads as an unfinished page.
bool LeavesALineAlone(const QTextDocument& document, const RItem& item) {
    const QTextLayout* layout = item.Frame ? nullptr : item.First.layout();
    const int lines = layout ? layout->lineCount() : 0;
    if (lines < 2 || ItemRect(document, item).height() >= document.pageSize().height() * LongShare)
        return false;
    // A line is where its middle is: the layout moves a line that would cross a page end to
    // the next page, but may leave its top a fraction of a pixel above that page.
    const auto pageOfLine = [&](int line) {
        return PageAt(document,
                      RManualPagination::LineRect(document, item.First, line).center().y());
    };
    int onFirstPage = 0;
    while (onFirstPage < lines && pageOfLine(onFirstPage) == pageOfLine(0))
        ++onFirstPage;
    return onFirstPage < lines && (onFirstPage == 1 || lines - onFirstPage == 1);
}

// A heading or lead-in that the start of what it introduces does not follow on its page. The
// start is a few lines' worth: a heading over a one-line paragraph and a table that begins on
// the next page is as alone as a heading over nothing. A box that a page end cuts counts as on
// the next page already, where it is going.
bool IsLeftAlone(const QTextDocument& document, const std::vector<RItem>& items, size_t i) {
    if (!items[i].KeepWithNext)
        return false;
    const int page = RManualPagination::PageOf(document, items[i].First);
    double need = KeptHeightPoints / 72 * RManualStyle::Resolution;
    for (size_t next = i + 1; next < items.size() && need > 0; ++next) {
        // The next section is not what a heading introduces, unless it is its first subsection.
        if (RManualStyle::IsHeading(items[next].First) &&
            !RManualStyle::IsHeading(items[next - 1].First))
            break;
        const QRectF first = RManualPagination::LineRect(document, items[next].First, 0);
        const QRectF rect = ItemRect(document, items[next]);
        const double bottom = std::min(rect.bottom(), std::max(first.bottom(), first.top() + need));
        if (PageAt(document, first.top()) != page || PageAt(document, bottom - 1) != page ||
            IsCut(document, items[next]))
            return true;
        need -= rect.height();
    }
    return false;
}

// Qt lays out again only the part of the document that changed and shifts the rest down,
// which leaves lines that now cross a page end where they were; they must be laid out anew.
void Relayout(QTextDocument& document, int from) {
    document.markContentsDirty(from, document.characterCount() - from);
}

} // namespace

void RManualPagination::KeepTogether(QTextDocument& document) {
    const std::vector<RItem> items = Items(document);
    // One pass does it, as every item looks ahead at what follows it; a second one checks.
    // Breaks are only added, so the passes end.
    for (bool added = true; added;) {
        added = false;
        // In document order, since every break moves what follows it.
        for (size_t i = 0; i < items.size(); ++i) {
            if (!IsCut(document, items[i]) && !IsLeftAlone(document, items, i) &&
                !LeavesALineAlone(document, items[i]))
                continue;
            // The headings and lead-ins right before it on its page go along with it.
            const int page = PageAt(document, ItemRect(document, items[i]).top());
            size_t start = i;
            while (start > 0 && !HasBreakBefore(items[start]) && items[start - 1].KeepWithNext &&
                   PageOf(document, items[start - 1].First) == page)
                --start;
            // What already starts a page would only leave that page empty.
            if (HasBreakBefore(items[start]) || start == 0 ||
                PageAt(document, ItemRect(document, items[start - 1]).bottom() - 1) !=
                    PageOf(document, items[start].First))
                continue;
            BreakBefore(items[start]);
            Relayout(document, items[start].First.position());
            added = true;
        }
    }
}

int RManualPagination::PageOf(const QTextDocument& document, const QTextBlock& block) {
    return PageAt(document, LineRect(document, block, 0).top());
}

QRectF RManualPagination::LineRect(const QTextDocument& document, const QTextBlock& block,
                                   int line) {
    const QRectF blockRect = document.documentLayout()->blockBoundingRect(block);
    const QTextLayout* layout = block.layout();
    if (!layout || line >= layout->lineCount())
        return QRectF(blockRect.topLeft(), QSizeF(blockRect.width(), 0));
    return layout->lineAt(line).rect().translated(blockRect.topLeft());
}
