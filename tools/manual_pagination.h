#pragma once

class QRectF;
class QTextBlock;
class QTextDocument;

// Page breaks that keep together what a reader takes in at once: a code box or table that fits
// on a page is not cut by a page end, a heading or a lead-in line ("The messages are:")
// never ends a page alone but moves on with what it introduces, and no line of a paragraph
// stands alone on a page.
class RManualPagination {
public:
    // Needs the document's page size set. Only adds breaks, so it may run again after an edit.
    static void KeepTogether(QTextDocument& document);

    // The page, counted from 0, where the block's first line lands.
    static int PageOf(const QTextDocument& document, const QTextBlock& block);

    // The rectangle of a block's line in the document. The layout moves a line that would
    // cross a page end down to the next page, so a block's top can lie on an earlier page
    // than its text.
    static QRectF LineRect(const QTextDocument& document, const QTextBlock& block, int line);
};
