/*
 * Writes macro lists to a file and reads them back, comparing both the bytes on disk and the
 * resulting list. Tests that start from raw bytes go through the fixture's Load, which reads into
 * a list that already holds a macro, so leftovers would show up as a difference. A missing file
 * gives an empty list, while a damaged or unreadable one raises an error and leaves the caller's
 * list as it was. The tests at the end need no file: they check which lines are a macro's name and
 * how a name is looked up.
 */
#include "file_fixture.h"
#include "frontend/core/macro_store.h"
#include "frontend/core/text_file.h"

#include <gtest/gtest.h>

namespace {

class MacroStoreTest : public FileFixture {
protected:
    // Stores the bytes as the macro file and gives the list read from them. An error from the
    // reader passes through to the test, so tests that expect one call LoadMacroFile themselves.
    RMacroList Load(const QByteArray& bytes) {
        WriteBytes(Path, bytes);
        RMacroList macros = {{QStringLiteral("$OLD"), {}}};
        LoadMacroFile(Path, macros);
        return macros;
    }

    const QString Path = PathOf("MACRO.DAT");
};

TEST_F(MacroStoreTest, WritesBlocksAndReadsThemBackUnchanged) {
    const RMacroList macros = {
        {QStringLiteral("$AREA"), {"R=2", "  A = PAI*R**2 ", ""}},
        {QStringLiteral("$EMPTY"), {}},
        {QStringLiteral("$Q"), {"\"quoted\", commas, \\backslash", QString::fromUtf8("\xC3\xA9")}},
    };
    SaveMacroFile(Path, macros);
    // Blanks at the ends of a line, empty lines, quotes and commas are written as they stand; only
    // the name line gets a backslash in front. "$EMPTY" shows that a macro without lines still has
    // its end line.
    EXPECT_EQ(ReadBytes(Path), QByteArray("\xEF\xBB\xBF"
                                          "\\$AREA\r\nR=2\r\n  A = PAI*R**2 \r\n\r\n\\END\r\n"
                                          "\\$EMPTY\r\n\\END\r\n"
                                          "\\$Q\r\n\"quoted\", commas, \\backslash\r\n"
                                          "\xC3\xA9\r\n\\END\r\n"));
    RMacroList back;
    LoadMacroFile(Path, back);
    EXPECT_EQ(back, macros);
}

TEST_F(MacroStoreTest, AnEmptyListIsAFileOfTheMarkAlone) {
    SaveMacroFile(Path, {});
    EXPECT_EQ(ReadBytes(Path), QByteArray("\xEF\xBB\xBF"));
    // The bytes are read before Load writes the same file again. An empty result also shows that
    // "$OLD" was dropped.
    EXPECT_TRUE(Load(ReadBytes(Path)).isEmpty());
}

TEST_F(MacroStoreTest, AMissingFileGivesAnEmptyList) {
    RMacroList macros = {{QStringLiteral("$OLD"), {}}};
    LoadMacroFile(PathOf("NONE.DAT"), macros);
    EXPECT_TRUE(macros.isEmpty());
}

TEST_F(MacroStoreTest, ReadsEveryLineEndAndNoMark) {
    const RMacroList expected = {{QStringLiteral("$A"), {"1", "2"}}, {QStringLiteral("$B"), {"3"}}};
    // CR, LF and CR LF may be mixed in one file, and CR LF counts as one break: "1\r2\r\n" gives
    // the lines "1" and "2" with no empty line after them. The last "\END" needs no line end.
    EXPECT_EQ(Load("\\$A\n1\r2\r\n\\END\r\\$B\n3\n\\END"), expected);
}

// Lines are stored without escaping, so a macro line that reads "\END" would end its macro
// early; it is stored with a blank in front, which the compiler removes.
TEST_F(MacroStoreTest, AnEndLineInsideAMacroIsStoredWithABlankInFront) {
    const QStringList typed = {"A=1", "\\END", "$N", "B=2"};
    EXPECT_EQ(StorableMacroLines(typed), QStringList({"A=1", " \\END", "$N", "B=2"}));
    SaveMacroFile(Path, {{QStringLiteral("$M"), typed}});
    RMacroList back;
    LoadMacroFile(Path, back);
    // The expected lines are the storable ones, not the typed ones. " \END" no longer matches the
    // end line, so a further save leaves it alone.
    const RMacroList expected = {{QStringLiteral("$M"), StorableMacroLines(typed)}};
    EXPECT_EQ(back, expected);
}

TEST_F(MacroStoreTest, TheEndLineMatchesExactly) {
    // Only the fourth line after the name ends the macro; another letter case or a blank at either
    // end makes it ordinary text. The import of macro files differs here, as it ignores the case.
    const RMacroList expected = {{QStringLiteral("$A"), {"\\end", " \\END", "\\END "}}};
    EXPECT_EQ(Load("\\$A\r\n\\end\r\n \\END\r\n\\END \r\n\\END\r\n"), expected);
}

TEST_F(MacroStoreTest, NameLinesLoseTheirBackslashAndNamesMayRepeat) {
    // A name need not begin with "$": "\AB" gives "AB".
    const RMacroList expected = {
        {QStringLiteral("AB"), {"1"}}, {QStringLiteral("$A"), {}}, {QStringLiteral("$A"), {"2"}}};
    const RMacroList macros = Load("\\AB\n1\n\\END\n\\$A\n\\END\n\\$A\n2\n\\END\n");
    EXPECT_EQ(macros, expected);
    EXPECT_EQ(FindMacro(macros, QStringLiteral("$A")), 1) << "the first of two wins";
}

// A name line without its backslash is the name whole. Such lines are names written by hand
// without it, and the lines after an end line that an earlier version let the user type into
// a macro's text; either way nothing is lost at the next save, which writes each with its
// backslash.
TEST_F(MacroStoreTest, NameLinesWithoutTheBackslashKeepTheirText) {
    struct Row {
        QByteArray Bytes;
        RMacroList Macros;
    };
    // Where a name is due, even "\END" is read as one and loses its backslash, giving a macro
    // "END". The save writes that name as "\END" again, and since it stands where a name is due,
    // it reads back the same.
    const Row rows[] = {
        {"$AREA\r\nA=PAI*R^2\r\n\\END\r\n", {{"$AREA", {"A=PAI*R^2"}}}},
        {"\\$A\r\n1\r\n\\END\r\n$B\r\n2\r\n\\END\r\n", {{"$A", {"1"}}, {"$B", {"2"}}}},
        // An earlier version wrote $M's lines A=1, \END, X=2 and Y=3 unchanged.
        {"\\$M\r\nA=1\r\n\\END\r\nX=2\r\nY=3\r\n\\END\r\n", {{"$M", {"A=1"}}, {"X=2", {"Y=3"}}}},
        {"\\$M\r\nA=1\r\n\\END\r\nX=2\r\n", {{"$M", {"A=1"}}, {"X=2", {}}}},
        {"\\$M\r\nA=1\r\n\\END\r\n\\END\r\n", {{"$M", {"A=1"}}, {"END", {}}}},
        {" $A\r\n\\END\r\n", {{" $A", {}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Bytes.toStdString());
        const RMacroList macros = Load(row.Bytes);
        EXPECT_EQ(macros, row.Macros);
        // The second round shows that names read without a backslash survive the save that adds
        // it.
        SaveMacroFile(Path, macros);
        RMacroList back;
        LoadMacroFile(Path, back);
        EXPECT_EQ(back, macros);
    }
}

TEST_F(MacroStoreTest, NulBytesWhereANameStandsAreADamagedFile) {
    const QByteArray bytes = QByteArray("\\$A\r\n1\r\n\\END\r\n") + QByteArray(6, '\0') + "\r\n";
    WriteBytes(Path, bytes);
    RMacroList macros = {{QStringLiteral("$OLD"), {}}};
    try {
        LoadMacroFile(Path, macros);
        ADD_FAILURE() << "no error";
    } catch (const RDataFileError& error) {
        EXPECT_EQ(error.Message(),
                  Path + QStringLiteral(" line 4: the line holds NUL bytes: the file is damaged"));
    }
    // The sound macro before the damage is not handed over either: the list still holds just
    // "$OLD".
    EXPECT_EQ(macros.size(), 1);
    EXPECT_EQ(ReadBytes(Path), bytes);
}

TEST_F(MacroStoreTest, AFileEndingInsideAMacroKeepsWhatWasRead) {
    const RMacroList expected = {{QStringLiteral("$A"), {"1"}}, {QStringLiteral("$B"), {"2", "3"}}};
    // The end of the file closes the open macro, with or without a line break after its last line.
    // A name line alone gives a macro with no lines.
    EXPECT_EQ(Load("\\$A\n1\n\\END\n\\$B\n2\n3"), expected);
    const RMacroList nameOnly = {{QStringLiteral("$C"), {}}};
    EXPECT_EQ(Load("\\$C\r\n"), nameOnly);
}

TEST_F(MacroStoreTest, BlankLinesBetweenAndAfterTheMacrosAreNoMacro) {
    const RMacroList expected = {{QStringLiteral("$A"), {"1"}}, {QStringLiteral("$B"), {}}};
    // A line of blanks and tabs is skipped only where a name is due; inside a macro, empty lines
    // are part of its text.
    EXPECT_EQ(Load("\r\n\\$A\r\n1\r\n\\END\r\n \t\r\n\\$B\r\n\\END\r\n\r\n  \r\n\r\n"), expected);
}

TEST_F(MacroStoreTest, AnUnreadableFileRaisesAnErrorAndKeepsTheList) {
    // A folder under the file's name cannot be read as a file whatever rights the tests run with,
    // unlike a file with its read permission taken away.
    ASSERT_TRUE(QDir(Folder.path()).mkdir("MACRO.DAT"));
    RMacroList macros = {{QStringLiteral("$OLD"), {"1"}}};
    EXPECT_THROW(LoadMacroFile(Path, macros), RDataFileError);
    EXPECT_EQ(macros.size(), 1);
}

TEST(MacroNameTest, FindsACallOfOneName) {
    struct Row {
        const char* Line;
        const char* Name;
    };
    // The whole line must be one name: "$", then a letter, then letters, digits or underscores.
    // Anything else gives an empty text, so "$AREA+1" is no call although it begins with a name.
    // Letters outside ASCII count too.
    const Row rows[] = {
        {"$AREA", "$AREA"}, {"$area_2", "$area_2"},
        {"$", ""},          {"AREA", ""},
        {"$1A", ""},        {"$AREA+1", ""},
        {"$A$B", ""},       {"$_A", ""},
        {"", ""},           {"$\xC3\xA9t\xC3\xA9", "$\xC3\xA9t\xC3\xA9"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(MacroNameOfLine(QString::fromUtf8(row.Line)), QString::fromUtf8(row.Name))
            << "line: " << row.Line;
    }
}

TEST(FindMacroTest, ComparesNamesExactly) {
    const RMacroList macros = {{QStringLiteral("$AREA"), {}}, {QStringLiteral("$Area"), {}}};
    // The result is the index in the list, or -1 when no name is equal in letter case and leading
    // "$".
    EXPECT_EQ(FindMacro(macros, QStringLiteral("$AREA")), 0);
    EXPECT_EQ(FindMacro(macros, QStringLiteral("$Area")), 1);
    EXPECT_EQ(FindMacro(macros, QStringLiteral("$area")), -1);
    EXPECT_EQ(FindMacro(macros, QStringLiteral("AREA")), -1);
}

} // namespace
