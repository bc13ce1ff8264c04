// zt9-manual-pdf: turns the Markdown user manual into the PDF that the calculator's "?" key
// opens. Runs at build time: usage zt9-manual-pdf MANUAL.md OUT.PDF

#include "tools/manual_style.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <cstdio>

namespace {

// Room under the text of every page for its footer line.
constexpr double FooterHeightMm = 9;

bool WritePdf(QTextDocument& document, const QString& path) {
    QPdfWriter writer(path);
    writer.setTitle(QStringLiteral("ZT-9 User Manual"));
    writer.setCreator(QStringLiteral("ZT-9"));
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(22, 20, 22, 14), QPageLayout::Millimeter));

    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    document.documentLayout()->setPaintDevice(&writer);
    const QRectF pageRect = writer.pageLayout().paintRectPixels(writer.resolution());
    const double footerHeight = FooterHeightMm / 25.4 * writer.resolution();
    const QSizeF textSize(pageRect.width(), pageRect.height() - footerHeight);
    document.setPageSize(textSize);
    RManualStyle::KeepTogether(document);

    const int pages = document.pageCount();
    const QFont footerFont = RManualStyle::FooterFont();
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        painter.save();
        painter.translate(0, -page * textSize.height());
        const QRectF visible(0, page * textSize.height(), textSize.width(), textSize.height());
        document.drawContents(&painter, visible);
        painter.restore();

        painter.setFont(footerFont);
        painter.setPen(RManualStyle::FooterColor());
        const QRectF footer(0, pageRect.height() - footerHeight * 0.6, textSize.width(),
                            footerHeight * 0.6);
        painter.drawLine(QPointF(0, footer.top()), QPointF(textSize.width(), footer.top()));
        painter.drawText(footer, Qt::AlignLeft | Qt::AlignBottom,
                         QStringLiteral("ZT-9 User Manual"));
        painter.drawText(footer, Qt::AlignRight | Qt::AlignBottom,
                         QStringLiteral("%1 / %2").arg(page + 1).arg(pages));
    }
    return painter.end();
}

} // namespace

int main(int argc, char** argv) {
    // A build machine has no display; the offscreen platform still has the fonts. Nor may
    // it have a session's runtime folder, which Qt asks for and warns about.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtimeFolder;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeFolder.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder.path()));
    QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() != 3) {
        std::fputs("usage: zt9-manual-pdf MANUAL.md OUT.PDF\n", stderr);
        return 2;
    }

    QFile source(arguments[1]);
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "zt9-manual-pdf: cannot read %s\n", qPrintable(arguments[1]));
        return 1;
    }
    QTextDocument document;
    RManualStyle::Apply(document, QString::fromUtf8(source.readAll()));
    if (!WritePdf(document, arguments[2])) {
        std::fprintf(stderr, "zt9-manual-pdf: cannot write %s\n", qPrintable(arguments[2]));
        return 1;
    }
    return 0;
}
