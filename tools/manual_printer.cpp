#include "tools/manual_printer.h"

#include "tools/manual_contents.h"
#include "tools/manual_pagination.h"
#include "tools/manual_style.h"
#include "tools/pdf_dates.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>

namespace {

// Room under the text of every page for its footer line.
constexpr double FooterHeightMm = 9;
// Adding page numbers to the contents can in principle move a heading to another page, which
// changes a number again; this many rounds is far more than the manual ever needs.
constexpr int NumberingRounds = 4;

double MmToPixels(double mm) {
    return mm / 25.4 * RManualStyle::Resolution;
}

// What of the document lies on one page, translated to the page's own coordinates.
class RPagePainter {
public:
    RPagePainter(QPainter& painter, QTextDocument& document, int page)
        : Painter(painter), Document(document), Top(page * document.pageSize().height()) {}

    bool Holds(const QRectF& rect) const {
        return rect.top() >= Top && rect.bottom() <= Top + Document.pageSize().height();
    }

    void DrawContents() {
        Painter.save();
        Painter.translate(0, -Top);
        const QSizeF size = Document.pageSize();
        Document.drawContents(&Painter, QRectF(QPointF(0, Top), size));
        Painter.restore();
    }

    // A mark right before each continued part of a wrapped code line, in the indent it hangs by.
    void DrawContinuationMarks(const QTextBlock& block) {
        const QTextLayout* layout = block.layout();
        const double gap = MmToPixels(0.8);
        Painter.save();
        Painter.setFont(RManualStyle::MarkFont());
        Painter.setPen(RManualStyle::MarkColor());
        const double start = RManualPagination::LineRect(Document, block, 0).left();
        for (int i = 1; i < layout->lineCount(); ++i) {
            const QRectF line = RManualPagination::LineRect(Document, block, i);
            if (Holds(line))
                Painter.drawText(
                    QRectF(start, line.top() - Top, line.left() - start - gap, line.height()),
                    Qt::AlignRight | Qt::AlignVCenter, RManualStyle::ContinuationMark());
        }
        Painter.restore();
    }

    // Dots from an entry's title to its page number, on a grid shared by all entries so that
    // they line up down the page.
    void DrawLeader(const QTextBlock& entry) {
        const int tab = static_cast<int>(entry.text().lastIndexOf(u'\t'));
        const int last = entry.layout()->lineCount() - 1;
        const QRectF rect = RManualPagination::LineRect(Document, entry, last);
        if (tab < 0 || !Holds(rect))
            return;
        // The line's own x positions count from the block's left edge.
        const QTextLine line = entry.layout()->lineAt(last);
        const double blockLeft = rect.left() - line.x();
        const double gap = MmToPixels(1.5);
        const double from = blockLeft + line.cursorToX(tab) + gap;
        const double to = blockLeft + line.cursorToX(tab + 1) - gap;
        const double step = MmToPixels(1.6);
        const double radius = MmToPixels(0.17);
        const double y = rect.top() - Top + line.ascent() - radius;
        Painter.save();
        Painter.setPen(Qt::NoPen);
        Painter.setBrush(RManualStyle::MarkColor());
        for (double x = std::ceil(from / step) * step; x <= to; x += step)
            Painter.drawEllipse(QPointF(x, y), radius, radius);
        Painter.restore();
    }

    void DrawFooter(int page, int pages, double height) {
        const double width = Document.pageSize().width();
        const QRectF footer(0, Document.pageSize().height() + height * 0.4, width, height * 0.6);
        Painter.save();
        Painter.setFont(RManualStyle::FooterFont());
        Painter.setPen(RManualStyle::FooterColor());
        Painter.drawLine(QPointF(0, footer.top()), QPointF(width, footer.top()));
        Painter.drawText(footer, Qt::AlignLeft | Qt::AlignBottom,
                         QStringLiteral("ZT-9 User Manual"));
        Painter.drawText(footer, Qt::AlignRight | Qt::AlignBottom,
                         QStringLiteral("%1 / %2").arg(page + 1).arg(pages));
        Painter.restore();
    }

private:
    QPainter& Painter;
    QTextDocument& Document;
    double Top;
};

} // namespace

RManualPrinter::RManualPrinter(const QString& path) : Path(path), Buffer(&Pdf), Writer(&Buffer) {
    Buffer.open(QIODevice::WriteOnly);
    Writer.setTitle(QStringLiteral("ZT-9 User Manual"));
    Writer.setCreator(QStringLiteral("ZT-9"));
    Writer.setResolution(RManualStyle::Resolution);
    Writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(22, 20, 22, 14), QPageLayout::Millimeter));
}

bool RManualPrinter::Lay(QTextDocument& document) {
    document.documentLayout()->setPaintDevice(&Writer);
    const QRectF pageRect = Writer.pageLayout().paintRectPixels(Writer.resolution());
    document.setPageSize(QSizeF(pageRect.width(), pageRect.height() - MmToPixels(FooterHeightMm)));
    RManualContents contents(document);
    for (int round = 0; round < NumberingRounds; ++round) {
        RManualPagination::KeepTogether(document);
        if (!contents.UpdatePageNumbers())
            return true;
        // The numbers changed the contents' text; lay everything out anew before measuring.
        document.markContentsDirty(0, document.characterCount());
    }
    return false;
}

QString RManualPrinter::Print(QTextDocument& document) {
    QPainter painter;
    if (!painter.begin(&Writer))
        return QStringLiteral("cannot print the pages");
    const int pages = document.pageCount();
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            Writer.newPage();
        RPagePainter pagePainter(painter, document, page);
        pagePainter.DrawContents();
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            if (RManualStyle::IsCodeLine(block))
                pagePainter.DrawContinuationMarks(block);
            else if (RManualContents::IsEntry(block))
                pagePainter.DrawLeader(block);
        }
        pagePainter.DrawFooter(page, pages, MmToPixels(FooterHeightMm));
    }
    if (!painter.end())
        return QStringLiteral("cannot print the pages");
    if (Date && !SetPdfDates(Pdf, *Date))
        return QStringLiteral("the PDF holds no creation date that can be set");
    QSaveFile file(Path);
    if (!file.open(QIODevice::WriteOnly) || file.write(Pdf) != Pdf.size() || !file.commit())
        return QStringLiteral("cannot write %1").arg(Path);
    return {};
}
