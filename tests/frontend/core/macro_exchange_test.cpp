// The import's merge and the export's text, which the configuration dialog and zt9-calc share.

#include "frontend/core/macro_export.h"
#include "frontend/core/macro_import.h"

#include <QFile>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

// The merge works on the caller's list, so the second call sees what the first one left. Names are
// matched with their letter case: "$A" replaces the lines at index 0 and leaves the later "$A" at
// index 2 alone, while "$a" matches nothing and goes to the end, making four entries.
TEST(MacroImportTest, MergeAppendsNewNamesAndReplacesTheFirstOfAKnownOneInPlace) {
    RMacroList macros = {{QStringLiteral("$A"), {QStringLiteral("A=1")}},
                         {QStringLiteral("$B"), {QStringLiteral("B=1")}},
                         {QStringLiteral("$A"), {QStringLiteral("second")}}};
    EXPECT_EQ(MergeImportedMacro(macros, {QStringLiteral("$A"), {QStringLiteral("A=2")}}),
              RImportMerge::Replaced);
    EXPECT_EQ(MergeImportedMacro(macros, {QStringLiteral("$a"), {}}), RImportMerge::Inserted);
    const RMacroList expected = {{QStringLiteral("$A"), {QStringLiteral("A=2")}},
                                 {QStringLiteral("$B"), {QStringLiteral("B=1")}},
                                 {QStringLiteral("$A"), {QStringLiteral("second")}},
                                 {QStringLiteral("$a"), {}}};
    EXPECT_EQ(macros, expected);
    EXPECT_EQ(ImportMergeLine(QStringLiteral("$A"), RImportMerge::Replaced), "$A replaced");
    EXPECT_EQ(ImportMergeLine(QStringLiteral("$a"), RImportMerge::Inserted), "$a inserted");
}

// A writer that pauses between its blocks, as a program piping its export does.
TEST(MacroImportTest, ADeviceIsReadToItsEndAndNotOnlyAsFarAsItsWriterHasWritten) {
    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe(ends), 0);
    const QByteArray first = "\\$A\nX=1\n";
    const QByteArray rest = "\\END\n\\$B\nY=2\n\\END\n";
    // The first part is in the pipe before the reader starts, so a reader that took the first
    // bytes it got for the whole input would stop after "X=1" and never see "$B". So few bytes fit
    // in the pipe's buffer, so the write does not wait for a reader.
    ASSERT_EQ(::write(ends[1], first.constData(), first.size()), first.size());
    // Closing the write end is what gives the reader its end of input; while it stays open, a read
    // to the end keeps waiting.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(::write(ends[1], rest.constData(), rest.size()), rest.size());
        ::close(ends[1]);
    });
    // Opened as zt9-calc opens its standard input.
    FILE* stream = ::fdopen(ends[0], "r");
    ASSERT_NE(stream, nullptr);
    QFile input;
    // AutoCloseHandle hands the stream to the QFile, which closes it together with the pipe's read
    // end.
    ASSERT_TRUE(input.open(stream, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    RMacroList blocks;
    QString problem;
    const bool read = ReadMacroImportDevice(input, blocks, problem);
    // The thread uses ends and rest by reference, so it must be finished before they go out of
    // scope. The result is kept in read and checked only after the join.
    writer.join();
    EXPECT_TRUE(read) << problem.toStdString();
    EXPECT_EQ(blocks, RMacroList({{"$A", {"X=1"}}, {"$B", {"Y=2"}}}));
}

TEST(MacroImportTest, TextWithANulByteIsNoMacroText) {
    RMacroList blocks = {{QStringLiteral("$OLD"), {}}};
    QString problem;
    // The length is given because a QByteArray made from the literal alone would stop at the NUL
    // byte. Ten bytes reach to the end of "\END" and leave out its line break.
    EXPECT_FALSE(ParseMacroImportText(QByteArray("\\$A\n\0\n\\END\n", 10), blocks, problem));
    // A refused text also empties the list, so the caller is not left with the old "$OLD".
    EXPECT_TRUE(blocks.isEmpty());
    EXPECT_EQ(problem, "The file is not a text file.");
}

// Lines that the import would take for the end of the block get a blank in front, whatever
// their letter case; a line that only looks like a name line stays as it is, since within a
// block only the end line counts.
TEST(MacroExportTest, LinesThatWouldEndTheBlockGetABlankInFront) {
    const RMacroList macros = {
        {QStringLiteral("$A"),
         {QStringLiteral("\\END"), QStringLiteral("\\end"), QStringLiteral(" \\END"),
          QStringLiteral("\\ENDX"), QStringLiteral("\\$B")}}};
    EXPECT_EQ(MacroExportLines(macros),
              QStringList({"\\$A", " \\END", " \\end", " \\END", "\\ENDX", "\\$B", "\\END"}));
    RMacroList back;
    QString problem;
    ASSERT_TRUE(ParseMacroImportText(MacroExportFileBytes(macros), back, problem));
    ASSERT_EQ(back.size(), 1);
    // The import gives the typed "\end" back as " \END", upper-cased behind its new blank. The
    // line that already had a blank gets no second one, so repeated exports do not push it further
    // right.
    EXPECT_EQ(back.at(0).Lines, QStringList({" \\END", " \\END", " \\END", "\\ENDX", "\\$B"}));
}

TEST(MacroExportTest, FileBytesAreTheDataFilesAndPlainTextIsForPasting) {
    const RMacroList macros = {{QStringLiteral("$A"), {QStringLiteral("X=1\rY=2")}},
                               {QStringLiteral("$E"), {}}};
    // The file form has the UTF-8 mark and CR LF line ends, the pasting form no mark and plain LF.
    // In both, a CR inside a macro line becomes "*", since as a line break it would split the line
    // in two.
    EXPECT_EQ(MacroExportFileBytes(macros),
              QByteArray("\xEF\xBB\xBF\\$A\r\nX=1*Y=2\r\n\\END\r\n\\$E\r\n\\END\r\n"));
    EXPECT_EQ(MacroExportPlainText(macros), QByteArray("\\$A\nX=1*Y=2\n\\END\n\\$E\n\\END\n"));
    EXPECT_EQ(MacroExportPlainText({}), QByteArray());
}

TEST(MacroExportTest, NamesTheMacrosAnImportWouldNotGiveBack) {
    struct Case {
        RMacro Macro;
        bool Changed;
    };
    // The blank put before "\END" does not count as a change, but "\end" does, as it also comes
    // back in capitals.
    const Case cases[] = {
        {{QStringLiteral("$AREA"), {QStringLiteral("# AREA"), QString(), QStringLiteral("  A=1 ")}},
         false},
        {{QStringLiteral("$END"), {QStringLiteral("\\END")}}, false}, // read back with its blank
        {{QStringLiteral("$EMPTY"), {}}, false},
        {{QStringLiteral("$Area"), {}}, true},
        {{QStringLiteral("$A"), {QStringLiteral("# area")}}, true},
        {{QStringLiteral("$A"), {QStringLiteral("\tA=1")}}, true},
        {{QStringLiteral("$A"), {QStringLiteral("\\end")}}, true},
        {{QStringLiteral("$A"), {QString::fromUtf8("A=1 # \xC3\xA9")}}, true},
        {{QStringLiteral("AREA"), {}}, true}, // no "\$" name line: the import passes it over
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Macro.Name.toStdString() + " " + c.Macro.Lines.join(u'|').toStdString());
        // Each macro is checked in a list of its own, so the result is either its name or nothing.
        EXPECT_EQ(MacrosChangedByReadBack({c.Macro}),
                  c.Changed ? QStringList{c.Macro.Name} : QStringList());
    }
}

} // namespace
