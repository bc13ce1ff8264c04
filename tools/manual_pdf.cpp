// zt9-manual-pdf: turns the Markdown user manual into the PDF that the calculator's "?" key
// opens. Runs at build time: usage zt9-manual-pdf MANUAL.md OUT.PDF

#include "tools/manual_printer.h"
#include "tools/manual_source.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextDocument>
#include <cstdio>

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

    QTextDocument document;
    const QString error = RManualSource::Load(document, arguments[1]);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "zt9-manual-pdf: %s\n", qPrintable(error));
        return 1;
    }
    RManualPrinter printer(arguments[2]);
    if (!printer.Lay(document)) {
        std::fputs("zt9-manual-pdf: the contents' page numbers do not settle\n", stderr);
        return 1;
    }
    if (!printer.Print(document)) {
        std::fprintf(stderr, "zt9-manual-pdf: cannot write %s\n", qPrintable(arguments[2]));
        return 1;
    }
    return 0;
}
