// The build gives the same bytes wherever and whenever it runs: the manual, the one built file
// that Qt dates by the clock, printed twice from copies of its source in two folders and at
// two times, comes out the same, dated by the source.

#include "support/run_program.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Printing the manual takes a few seconds, far more under the sanitizers.
constexpr int ProgramTimeoutMs = 240000;

// A copy of the manual's source (the Markdown and its pictures) in folder.
void CopyManualSource(const QString& folder) {
    const QDir source(QStringLiteral(ZT9_DOCS_DIR));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/images")));
    ASSERT_TRUE(QFile::copy(source.filePath(QStringLiteral("manual.md")),
                            folder + QStringLiteral("/manual.md")));
    const QDir pictures(source.filePath(QStringLiteral("images")));
    for (const QString& picture : pictures.entryList(QDir::Files, QDir::Name))
        ASSERT_TRUE(
            QFile::copy(pictures.filePath(picture), folder + QStringLiteral("/images/") + picture));
}

// Prints the manual in folder, started from there, with SOURCE_DATE_EPOCH set to epoch.
QByteArray PrintManual(const QString& folder, const QString& epoch) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SOURCE_DATE_EPOCH"), epoch);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ZT9_MANUAL_PDF_TOOL),
                  {QStringLiteral("manual.md"), folder + QStringLiteral("/ZT_Manual.PDF")});
    EXPECT_TRUE(process.waitForFinished(ProgramTimeoutMs));
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
    QFile pdf(folder + QStringLiteral("/ZT_Manual.PDF"));
    EXPECT_TRUE(pdf.open(QIODevice::ReadOnly)) << folder.toStdString();
    return pdf.readAll();
}

TEST(Reproducible, ManualIsTheSameFromAnyFolderAtAnyTime) {
    QTemporaryDir scratch;
    const QString first = scratch.filePath(QStringLiteral("one"));
    const QString second = scratch.filePath(QStringLiteral("a/much/longer/path/two"));
    CopyManualSource(first);
    CopyManualSource(second);
    // 2026-12-15 19:43:51 UTC. Each print takes seconds, so the clock has moved on between
    // the two, and both lie long after this date.
    const QString epoch = QStringLiteral("1797363831");
    const QByteArray once = PrintManual(first, epoch);
    const QByteArray again = PrintManual(second, epoch);
    ASSERT_GT(once.size(), 100000);
    EXPECT_TRUE(once == again) << "the two prints differ";
    EXPECT_FALSE(once.contains(scratch.path().toUtf8()));

    const RRun info =
        RunProgram(QStringLiteral("pdfinfo"),
                   {QStringLiteral("-isodates"), first + "/ZT_Manual.PDF"}, ProgramTimeoutMs);
    EXPECT_TRUE(info.Output.contains(QStringLiteral("CreationDate:    2026-12-15T19:43:51Z")))
        << info.Output.toStdString();
}

} // namespace
