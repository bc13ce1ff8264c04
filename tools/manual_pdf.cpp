// zt9-manual-pdf: turns the Markdown user manual into the PDF that the calculator's "?" key
// opens. Runs at build time: usage zt9-manual-pdf MANUAL.md OUT.PDF
// The PDF is dated by SOURCE_DATE_EPOCH when it is set, else by the clock.

#include "tools/manual_printer.h"
#include "tools/manual_source.h"
#include "tools/pdf_dates.h"

#include <QFile>
#include <QGuiApplication>
#include <QHashSeed>
#include <QTemporaryDir>
#include <QTextDocument>
#include <cstdio>

int main(int argc, char** argv) {
    // The PDF embeds its fonts in the order of a hash table: two runs must share its seed.
    QHashSeed::setDeterministicGlobalSeed();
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

    QString error;
    const std::optional<QDateTime> date = SourceDateEpoch(error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "zt9-manual-pdf: %s\n", qPrintable(error));
        return 2;
    }

    QTextDocument document;
    error = RManualSource::Load(document, arguments[1]);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "zt9-manual-pdf: %s\n", qPrintable(error));
        return 1;
    }
    RManualPrinter printer(arguments[2]);
    if (date)
        printer.SetDate(*date);
    if (!printer.Lay(document)) {
        std::fputs("zt9-manual-pdf: the contents' page numbers do not settle\n", stderr);
        return 1;
    }
    error = printer.Print(document);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "zt9-manual-pdf: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
