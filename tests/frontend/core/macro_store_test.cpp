/*
 * Fixes the text format of the macro file and the rules for finding a macro by name. Macros go out
 * through the save function and the bytes are compared, or handwritten bytes are loaded and the
 * resulting list is compared. Loading replaces the caller's list, except when the file cannot be
 * read: then it throws and the list stays. The last tests need no file and cover the name lookup
 * alone.
 */
#include "file_fixture.h"
#include "frontend/core/macro_store.h"
#include "frontend/core/text_file.h"

#include <gtest/gtest.h>

namespace {

class MacroStoreTest : public FileFixture {
protected:
    // The list starts with a macro $OLD that is in none of the files, so a load that added to the
    // list instead of replacing it would fail the comparison.
    RMacroList Load(const QByteArray& bytes) {
        WriteBytes(Path, bytes);
        RMacroList macros = {{QStringLiteral("$OLD"), {}}};
        LoadMacroFile(Path, macros);
        return macros;
    }

    const QString Path = PathOf("MACRO.DAT");
};

TEST_F(MacroStoreTest, WritesBlocksAndReadsThemBackUnchanged) {
    // The lines hold what a careless reader would lose: blanks at both ends, an empty last line, a
    // macro without lines, quotes, commas, a backslash and a letter outside ASCII.
    const RMacroList macros = {
        {QStringLiteral("$AREA"), {"R=2", "  A = PAI*R**2 ", ""}},
        {QStringLiteral("$EMPTY"), {}},
        {QStringLiteral("$Q"), {"\"quoted\", commas, \\backslash", QString::fromUtf8("\xC3\xA9")}},
    };
    SaveMacroFile(Path, macros);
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
    EXPECT_TRUE(Load(ReadBytes(Path)).isEmpty());
}

// A missing file counts as an empty one, so even the macro already in the list goes.
TEST_F(MacroStoreTest, AMissingFileGivesAnEmptyList) {
    RMacroList macros = {{QStringLiteral("$OLD"), {}}};
    LoadMacroFile(PathOf("NONE.DAT"), macros);
    EXPECT_TRUE(macros.isEmpty());
}

TEST_F(MacroStoreTest, ReadsEveryLineEndAndNoMark) {
    const RMacroList expected = {{QStringLiteral("$A"), {"1", "2"}}, {QStringLiteral("$B"), {"3"}}};
    // LF, CR and CR LF are mixed in one file, and the last end line has no line break after it.
    EXPECT_EQ(Load("\\$A\n1\r2\r\n\\END\r\\$B\n3\n\\END"), expected);
}

// Lines are stored without escaping, so a macro line that reads "\END" would end its macro
// early; it is stored with a blank in front, which the compiler removes.
TEST_F(MacroStoreTest, AnEndLineInsideAMacroIsStoredWithABlankInFront) {
    const QStringList typed = {"A=1", "\\END", "$N", "B=2"};
    EXPECT_EQ(StorableMacroLines(typed), QStringList({"A=1", " \\END", "$N", "B=2"}));
    // The lines are saved as typed, not passed through StorableMacroLines first, so the save
    // itself has to put the blank in front of the end line. "$N" needs no such change.
    SaveMacroFile(Path, {{QStringLiteral("$M"), typed}});
    RMacroList back;
    LoadMacroFile(Path, back);
    const RMacroList expected = {{QStringLiteral("$M"), StorableMacroLines(typed)}};
    EXPECT_EQ(back, expected);
}

TEST_F(MacroStoreTest, TheEndLineMatchesExactly) {
    // Other case, a leading blank or a trailing blank each make the line ordinary macro text; just
    // the fourth line ends the macro.
    const RMacroList expected = {{QStringLiteral("$A"), {"\\end", " \\END", "\\END "}}};
    EXPECT_EQ(Load("\\$A\r\n\\end\r\n \\END\r\n\\END \r\n\\END\r\n"), expected);
}

TEST_F(MacroStoreTest, NameLinesLoseTheirBackslashAndNamesMayRepeat) {
    const RMacroList expected = {
        {QStringLiteral("AB"), {"1"}}, {QStringLiteral("$A"), {}}, {QStringLiteral("$A"), {"2"}}};
    // A name need not start with "$", and a macro of the same name does not replace the earlier
    // one: both $A entries stay in file order, at indexes 1 and 2.
    const RMacroList macros = Load("\\AB\n1\n\\END\n\\$A\n\\END\n\\$A\n2\n\\END\n");
    EXPECT_EQ(macros, expected);
    EXPECT_EQ(FindMacro(macros, QStringLiteral("$A")), 1) << "the first of two wins";
}

TEST_F(MacroStoreTest, AFileEndingInsideAMacroKeepsWhatWasRead) {
    const RMacroList expected = {{QStringLiteral("$A"), {"1"}}, {QStringLiteral("$B"), {"2", "3"}}};
    EXPECT_EQ(Load("\\$A\n1\n\\END\n\\$B\n2\n3"), expected);
    const RMacroList nameOnly = {{QStringLiteral("$C"), {}}};
    EXPECT_EQ(Load("\\$C\r\n"), nameOnly);
}

TEST_F(MacroStoreTest, BlankLinesBetweenAndAfterTheMacrosAreNoMacro) {
    const RMacroList expected = {{QStringLiteral("$A"), {"1"}}, {QStringLiteral("$B"), {}}};
    EXPECT_EQ(Load("\r\n\\$A\r\n1\r\n\\END\r\n \t\r\n\\$B\r\n\\END\r\n\r\n  \r\n\r\n"), expected);
}

TEST_F(MacroStoreTest, AnUnreadableFileRaisesAnErrorAndKeepsTheList) {
    // A folder in the file's place exists but cannot be read as a file, which sets this case apart
    // from a missing file.
    ASSERT_TRUE(QDir(Folder.path()).mkdir("MACRO.DAT"));
    RMacroList macros = {{QStringLiteral("$OLD"), {"1"}}};
    EXPECT_THROW(LoadMacroFile(Path, macros), RDataFileError);
    EXPECT_EQ(macros.size(), 1);
}

// The whole line has to be one name, or the result is empty. After "$" a letter must come first,
// so "$1A" and "$_A" fail, while digits and underscores may follow, as in "$area_2". Letters
// outside ASCII count as letters.
TEST(MacroNameTest, FindsACallOfOneName) {
    struct Row {
        const char* Line;
        const char* Name;
    };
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

// Case matters and the "$" belongs to the name; -1 means not found.
TEST(FindMacroTest, ComparesNamesExactly) {
    const RMacroList macros = {{QStringLiteral("$AREA"), {}}, {QStringLiteral("$Area"), {}}};
    EXPECT_EQ(FindMacro(macros, QStringLiteral("$AREA")), 0);
    EXPECT_EQ(FindMacro(macros, QStringLiteral("$Area")), 1);
    EXPECT_EQ(FindMacro(macros, QStringLiteral("$area")), -1);
    EXPECT_EQ(FindMacro(macros, QStringLiteral("AREA")), -1);
}

} // namespace
