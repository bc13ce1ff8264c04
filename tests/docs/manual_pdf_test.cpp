// The built manual as a reader gets it: a PDF of several pages whose text is the manual's,
// with its code in a monospace face, a picture of the calculator and a contents page.

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

QString OutputOf(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0)
        << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

const QString Pdf = QStringLiteral(ZT9_MANUAL_PDF);

TEST(ManualPdf, LiesNextToTheCalculatorAsAnA4Document) {
    EXPECT_EQ(QFileInfo(Pdf).fileName(), QStringLiteral("ZT_Manual.PDF"));
    EXPECT_EQ(QFileInfo(Pdf).absolutePath(), QFileInfo(QStringLiteral(ZT9_PATH)).absolutePath());
    const QString info = OutputOf(QStringLiteral("pdfinfo"), {Pdf});
    EXPECT_TRUE(info.contains(QStringLiteral("ZT-9 User Manual"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << info.toStdString();
    const qsizetype pagesAt = info.indexOf(QStringLiteral("Pages:"));
    ASSERT_GE(pagesAt, 0);
    const int pages = info.mid(pagesAt + 6).section(u'\n', 0, 0).trimmed().toInt();
    // The manual's text does not fit a handful of pages; fewer means text went missing.
    EXPECT_GE(pages, 12);
}

TEST(ManualPdf, HoldsTheManualsTextCodeAndTables) {
    const QString text = OutputOf(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-layout"), Pdf, QStringLiteral("-")});
    const char* const expected[] = {
        "ZT-9 User Manual",
        "Error codes",
        "ERROR 82",
        "zt9-calc: the calculator on",
        "%WHILE: K <= N",                  // a macro, lines kept
        "6.28318530717959",                // an answer
        "| (E) Illegal equation (code:4)", // an error detail line
        "Array setting",                   // a table cell
        "ZT-9 User Manual",                // the footer
        // Ends of code lines too long for their boxes, wrapped with a mark
        "2.30000000000000e+01",
        "\u21aa 1.60000000000000e+01,",
        "3.60000000000000e+01, 4.90000000000000e+01",
        "[LINE...]",
    };
    for (const char* line : expected)
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;
    // Each example's label as its box's caption: the format that made the answers, the file
    // whose lines follow.
    for (const char* caption : {"Format %.3f\n *> 1/3\n *0.333\n", "Format %.1f%%\n *> 22/7\n",
                                "\n *SNAPSHOT.DAT\n *<VERSION>\n",
                                "\n *MACRO.DAT\n *\\\\\\$CIRCLE\n", "\n *CONFIG.DAT\n *X,100\n"})
        EXPECT_TRUE(text.contains(QRegularExpression(QString::fromUtf8(caption)))) << caption;
    // No fence info string of the Markdown reaches the page.
    EXPECT_FALSE(text.contains(QStringLiteral("zt9-macro")));
    EXPECT_FALSE(text.contains(QStringLiteral("fence-")));

    const QString fonts = OutputOf(QStringLiteral("pdffonts"), {Pdf});
    EXPECT_TRUE(fonts.contains(QStringLiteral("DejaVuSansMono"))) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QStringLiteral("DejaVuSans-Bold"))) << fonts.toStdString();
}

TEST(ManualPdf, OpensWithThePictureOfTheCalculatorAndTheContents) {
    const QString images =
        OutputOf(QStringLiteral("pdfimages"),
                 {QStringLiteral("-list"), QStringLiteral("-f"), QStringLiteral("1"),
                  QStringLiteral("-l"), QStringLiteral("1"), Pdf});
    EXPECT_TRUE(images.contains(QRegularExpression(QStringLiteral("\\n +1 +0 +image +560 +250 "))))
        << images.toStdString();

    // The contents begin on page 2 and go on over page 3.
    const QString contents =
        OutputOf(QStringLiteral("pdftotext"),
                 {QStringLiteral("-layout"), QStringLiteral("-f"), QStringLiteral("2"),
                  QStringLiteral("-l"), QStringLiteral("3"), Pdf, QStringLiteral("-")});
    EXPECT_TRUE(contents.trimmed().startsWith(QStringLiteral("Contents")))
        << contents.toStdString();
    for (const char* entry :
         {"Getting started", "Error codes", "Sharing macros", "The macro library", "SNAPSHOT.DAT"})
        EXPECT_TRUE(contents.contains(
            QRegularExpression(QStringLiteral("\\n *%1 +\\d+\\n").arg(QString::fromUtf8(entry)))))
            << entry;
}

} // namespace
