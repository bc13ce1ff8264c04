/*
 * Checks that an evaluator's variables and arrays survive being saved to a text file and loaded
 * again, and that the text itself has the agreed form. Values go from an evaluator through
 * SnapshotLines or SaveSnapshot to the file, and LoadSnapshot puts them into an evaluator that the
 * helpers below list for comparison. Round trips load into a second, new evaluator, so what is
 * found there can only have come from the file. Input the writer would not produce, such as
 * untagged, blank-padded or damaged text, is written as raw bytes first. Lines under unknown tags
 * are held by the caller, which passes them from load to save.
 */
#include "engine/c_format.h"
#include "engine/equation_eval.h"
#include "file_fixture.h"
#include "frontend/core/answer_format.h"
#include "frontend/core/snapshot_file.h"
#include "frontend/core/text_file.h"
#include "zt9_version.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

struct VariableRow {
    QString Name;
    double Value;
};

// Lists the variables by asking for index 0, 1, 2 and so on until GetVariable returns something
// other than 0. The rows keep the evaluator's index order, which the tests rely on when they
// compare by position.
std::vector<VariableRow> VariablesOf(const REquationEval& evaluator) {
    std::vector<VariableRow> rows;
    QString name;
    double value = 0.0;
    for (int i = 0; evaluator.GetVariable(i, name, value) == 0; ++i) {
        rows.push_back({name, value});
    }
    return rows;
}

struct ArrayRow {
    QString Name;
    std::vector<double> Values;
};

std::vector<ArrayRow> ArraysOf(const REquationEval& evaluator) {
    std::vector<ArrayRow> rows;
    QString name;
    int size = 0;
    for (int i = 0;; ++i) {
        // A null result marks the end of the arrays. The pointer carries no length, so size, set
        // by the same call, bounds the copy; the row owns its values and does not depend on the
        // pointer, which goes out of scope on each pass.
        const auto values = evaluator.GetArray(i, name, size);
        if (!values) {
            return rows;
        }
        rows.push_back({name, std::vector<double>(values.get(), values.get() + size)});
    }
}

// Success is 0 here but 1 in DefineVariable below. A failed ASSERT leaves only this helper, so the
// calling test still runs on, with the failure recorded.
void DefineArray(REquationEval& evaluator, const char* name, const std::vector<double>& values) {
    ASSERT_EQ(evaluator.DefineArray(QString::fromLatin1(name), static_cast<int>(values.size()),
                                    values.data()),
              0);
}

void DefineVariable(REquationEval& evaluator, const char* name, double value) {
    // The call needs somewhere to put the index; the tests find variables by listing them instead.
    int index = 0;
    ASSERT_EQ(evaluator.DefineVariable(QString::fromLatin1(name), value, index), 1);
}

// The version as a snapshot holds it, padded with zeros to eight digits: version 1.2.3 packs to
// 1020300 and gives "01020300".
QString VersionLine() {
    return CFormat("%08d", ProgramVersionNumber());
}

// GoogleTest builds a new fixture object for each test, so Evaluator starts without the variables
// and arrays of the test before.
class SnapshotFileTest : public FileFixture {
protected:
    // Loads bytes as SNAPSHOT.DAT into Evaluator.
    void Load(const QByteArray& bytes) {
        WriteBytes(Path, bytes);
        // The returned lines of unknown sections are dropped here; a test that needs them calls
        // LoadSnapshot itself.
        LoadSnapshot(Path, Evaluator);
    }

    // PathOf belongs to the base class, which is complete before this member is initialised.
    const QString Path = PathOf("SNAPSHOT.DAT");
    REquationEval Evaluator{1};
};

TEST(ProgramVersionNumberTest, PacksTwoDigitsAPartAndOverflowsToNines) {
    struct Row {
        int Major, Minor, Release, Build;
        int Packed;
    };
    // Each part takes two decimal digits, so 1, 2, 3, 4 gives 1*1000000 + 2*10000 + 3*100 + 4 =
    // 1020304. A part below 0 or above 99 would spill into its neighbour, so the whole number
    // becomes 99999999, the same as for 99.99.99.99.
    const Row rows[] = {
        {1, 0, 0, 0, 1000000},      {1, 2, 3, 4, 1020304},      {0, 0, 0, 0, 0},
        {99, 99, 99, 99, 99999999}, {12, 34, 56, 78, 12345678}, {0, 0, 10, 5, 1005},
        {100, 0, 0, 0, 99999999},   {1, 100, 0, 0, 99999999},   {1, 0, 100, 0, 99999999},
        {1, 0, 0, 100, 99999999},   {-1, 0, 0, 0, 99999999},    {1, 0, -1, 0, 99999999},
    };
    for (const Row& row : rows)
        EXPECT_EQ(PackVersionNumber(row.Major, row.Minor, row.Release, row.Build), row.Packed)
            << row.Major << "." << row.Minor << "." << row.Release << "." << row.Build;

    // The project's own version, as the version section writes it: eight digits.
    EXPECT_EQ(ProgramVersionNumber(),
              PackVersionNumber(ZT9_VERSION_MAJOR, ZT9_VERSION_MINOR, ZT9_VERSION_PATCH, 0));
    EXPECT_EQ(VersionLine().size(), 8);
}

TEST_F(SnapshotFileTest, WritesNonZeroVariablesAndArraysFiveValuesToALine) {
    DefineVariable(Evaluator, "A", 0.0);
    DefineVariable(Evaluator, "B", 2.0);
    // Negative zero compares equal to zero, so C is left out just as A is.
    DefineVariable(Evaluator, "C", -0.0);
    // The sum is 0.30000000000000004 as a double; fifteen significant digits round it to 0.3. The
    // lower-case name is written as defined, since only the reader changes case.
    DefineVariable(Evaluator, "d", 0.1 + 0.2);
    // Seven values need a full line and a line of two, while the exact five of the next array must
    // not leave an empty line after them. Zeros inside an array are written, because the position
    // of an element matters.
    DefineArray(Evaluator, "SEVEN", {1, 2, 3, 4, 5, 6, -7.5});
    DefineArray(Evaluator, "FIVE", {0, 0, 0, 0, 1e-300});
    DefineArray(Evaluator, "ONE", {123.45678901234567});
    // Each array value is right-aligned in 22 columns: two blanks before 1.00000000000000e+00, but
    // one before a minus sign or a three-digit exponent. Neighbouring string literals join, so
    // five values make a single list entry.
    const QStringList expected = {
        "<VERSION>",
        VersionLine(),
        "</VERSION>",
        "<VAR>",
        "B,2",
        "d,0.3",
        "</VAR>",
        "<ARRAY>",
        "SEVEN,7",
        "  1.00000000000000e+00,  2.00000000000000e+00,  3.00000000000000e+00,"
        "  4.00000000000000e+00,  5.00000000000000e+00",
        "  6.00000000000000e+00, -7.50000000000000e+00",
        "FIVE,5",
        "  0.00000000000000e+00,  0.00000000000000e+00,  0.00000000000000e+00,"
        "  0.00000000000000e+00, 1.00000000000000e-300",
        "ONE,1",
        "  1.23456789012346e+02",
        "</ARRAY>",
    };
    EXPECT_EQ(SnapshotLines(Evaluator), expected);

    SaveSnapshot(Path, Evaluator);
    const QByteArray bytes = ReadBytes(Path);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<VERSION>\r\n")) << bytes.left(20).toStdString();
    EXPECT_TRUE(bytes.endsWith("\r\n</ARRAY>\r\n"));
    // One line end per expected line shows that the last line is ended too and that nothing
    // follows it.
    EXPECT_EQ(bytes.count("\r\n"), expected.size());
}

// The section tags are written even when there is nothing to put between them.
TEST_F(SnapshotFileTest, AnEmptyEvaluatorGivesTheVersionAndTwoEmptySections) {
    const QStringList expected = {"<VERSION>", VersionLine(), "</VERSION>", "<VAR>",
                                  "</VAR>",    "<ARRAY>",     "</ARRAY>"};
    EXPECT_EQ(SnapshotLines(Evaluator), expected);
}

// The reader refuses NAN and INF as numbers, so writing them would give a file that cannot be
// loaded. A variable can simply be left out, but an array element has to keep its place, so {1,
// -infinity} comes back as {1, 0}.
TEST_F(SnapshotFileTest, ValuesThatAreNotFiniteAreNotWritten) {
    DefineVariable(Evaluator, "N", std::nan(""));
    DefineVariable(Evaluator, "I", std::numeric_limits<double>::infinity());
    DefineVariable(Evaluator, "K", 1.0);
    DefineArray(Evaluator, "V", {1.0, -std::numeric_limits<double>::infinity()});
    SaveSnapshot(Path, Evaluator);
    REquationEval back(1);
    LoadSnapshot(Path, back);
    // The size is asserted before the first element is used, so a wrong count ends the test
    // instead of indexing past the end.
    ASSERT_EQ(VariablesOf(back).size(), 1u);
    EXPECT_EQ(VariablesOf(back)[0].Name, QStringLiteral("K"));
    ASSERT_EQ(ArraysOf(back).size(), 1u);
    EXPECT_EQ(ArraysOf(back)[0].Values, (std::vector<double>{1.0, 0.0}));
}

TEST_F(SnapshotFileTest, WhatIsWrittenReadsBackToFifteenDigits) {
    // The values cover thirds with no exact binary form, both signs, very large exponents and,
    // with 4.9e-324, the smallest double above zero.
    const std::vector<double> values = {
        1.0 / 3.0,           -2.0 / 3.0, 6.02214076e23, -1.602176634e-19, 1.5e300, 4.9e-324,
        123456.789012345678, 0.1 + 0.2,  1e15,          -0.0001};
    const char* names[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"};
    for (std::size_t i = 0; i < values.size(); ++i) {
        DefineVariable(Evaluator, names[i], values[i]);
    }
    DefineArray(Evaluator, "ARR", values);
    DefineArray(Evaluator, "one", {42.0});
    SaveSnapshot(Path, Evaluator);

    REquationEval back(1);
    LoadSnapshot(Path, back);
    const auto variables = VariablesOf(back);
    ASSERT_EQ(variables.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(variables[i].Name, QString::fromLatin1(names[i]));
        // Fifteen digits do not identify every double, so the values are compared as formatted
        // text rather than bit for bit.
        EXPECT_EQ(GeneralFormat(variables[i].Value), GeneralFormat(values[i]))
            << "variable " << names[i];
        // The tolerance is relative to the value. For 4.9e-324 it underflows to 0, so that one has
        // to come back exactly.
        EXPECT_NEAR(variables[i].Value, values[i], std::fabs(values[i]) * 1e-14);
    }
    EXPECT_EQ(variables[7].Value, 0.3) << "0.1+0.2 comes back as 0.3";
    const auto arrays = ArraysOf(back);
    ASSERT_EQ(arrays.size(), 2u);
    EXPECT_EQ(arrays[0].Name, QStringLiteral("ARR"));
    EXPECT_EQ(arrays[1].Name, QStringLiteral("ONE")) << "names are read upper-cased";
    ASSERT_EQ(arrays[0].Values.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(GeneralFormat(arrays[0].Values[i]), GeneralFormat(values[i])) << "element " << i;
    }
}

// The comma also separates fields, so 1.5 written as "1,5" would no longer be one value. Both the
// writer and the reader must therefore ignore the locale.
TEST_F(SnapshotFileTest, RoundTripsWithAFullStopUnderADecimalCommaLocale) {
    ZT9_USE_DECIMAL_COMMA(locale);
    DefineVariable(Evaluator, "X", 1.5);
    DefineArray(Evaluator, "Y", {-2.25});
    SaveSnapshot(Path, Evaluator);
    const QByteArray bytes = ReadBytes(Path);
    EXPECT_TRUE(bytes.contains("X,1.5\r\n"));
    EXPECT_TRUE(bytes.contains(" -2.25000000000000e+00\r\n"));
    REquationEval back(1);
    LoadSnapshot(Path, back);
    EXPECT_EQ(VariablesOf(back)[0].Value, 1.5);
    EXPECT_EQ(ArraysOf(back)[0].Values, std::vector<double>{-2.25});
}

TEST_F(SnapshotFileTest, NamesThatTheReaderWouldCutAreQuotedAndReadBack) {
    // A quote inside a quoted name is doubled, so """Q" stands for the name "Q with one leading
    // quote. E"F needs no quoting, as its quote is not the first character and it holds no blank
    // or comma.
    Load("<VAR>\r\n\"A B\",5\r\n\"C,D\",6\r\n\"SAY "
         "\"\"HI\"\"\",7\r\n\"\"\"Q\",8\r\nE\"F,9\r\n</VAR>\r\n"
         "<ARRAY>\r\n\"R S\",1\r\n2\r\n</ARRAY>\r\n");
    const QStringList expected = {
        "<VERSION>",
        VersionLine(),
        "</VERSION>",
        "<VAR>",
        "\"A B\",5",
        "\"C,D\",6",
        "\"SAY \"\"HI\"\"\",7",
        "\"\"\"Q\",8",
        "E\"F,9",
        "</VAR>",
        "<ARRAY>",
        "\"R S\",1",
        "  2.00000000000000e+00",
        "</ARRAY>",
    };
    EXPECT_EQ(SnapshotLines(Evaluator), expected);

    SaveSnapshot(Path, Evaluator);
    REquationEval back(1);
    LoadSnapshot(Path, back);
    const auto variables = VariablesOf(back);
    ASSERT_EQ(variables.size(), 5u);
    EXPECT_EQ(variables[0].Name, QStringLiteral("A B"));
    EXPECT_EQ(variables[1].Name, QStringLiteral("C,D"));
    EXPECT_EQ(variables[2].Name, QStringLiteral("SAY \"HI\""));
    EXPECT_EQ(variables[3].Name, QStringLiteral("\"Q"));
    EXPECT_EQ(variables[4].Name, QStringLiteral("E\"F"));
    EXPECT_EQ(variables[4].Value, 9.0);
    ASSERT_EQ(ArraysOf(back).size(), 1u);
    EXPECT_EQ(ArraysOf(back)[0].Name, QStringLiteral("R S"));
    EXPECT_EQ(ArraysOf(back)[0].Values, std::vector<double>{2.0});
}

TEST_F(SnapshotFileTest, ReadsTheUntaggedForm) {
    // Without tags every line is a variable. The three lines end in LF, CR and CR LF in turn,
    // blanks around names and values are dropped, names become capitals, and a number may stand in
    // quotes.
    Load("\xEF\xBB\xBF  x,1\nY , 2.5\r\"z z\",\"-3\"\r\n");
    const auto variables = VariablesOf(Evaluator);
    ASSERT_EQ(variables.size(), 3u);
    EXPECT_EQ(variables[0].Name, QStringLiteral("X"));
    EXPECT_EQ(variables[0].Value, 1.0);
    EXPECT_EQ(variables[1].Name, QStringLiteral("Y"));
    EXPECT_EQ(variables[1].Value, 2.5);
    EXPECT_EQ(variables[2].Name, QStringLiteral("Z Z"));
    EXPECT_EQ(variables[2].Value, -3.0);
}

TEST_F(SnapshotFileTest, ReadsPastAnyVersionAndBlankLinesBetweenSections) {
    // Tags match in either case and with blanks around them, and the text inside the version
    // section is not interpreted. The names A and a become the same one once upper-cased.
    Load(" <version> \r\nwhatever, at all\r\n</VERSION>\r\n\r\n<var>\r\nA,1\r\na,2\r\n  </var>  "
         "\r\n \t \r\n<VAR>\r\nB,3\r\n</VAR>\r\n<ARRAY>\r\nR,2\r\n1,2\r\n</ARRAY>\r\n\r\n");
    const auto variables = VariablesOf(Evaluator);
    ASSERT_EQ(variables.size(), 2u);
    EXPECT_EQ(variables[0].Name, QStringLiteral("A"));
    EXPECT_EQ(variables[0].Value, 1.0) << "a repeated name keeps its first value";
    EXPECT_EQ(variables[1].Name, QStringLiteral("B")) << "a second section adds to the first";
    ASSERT_EQ(ArraysOf(Evaluator).size(), 1u);
    EXPECT_EQ(ArraysOf(Evaluator)[0].Values, (std::vector<double>{1, 2}));

    REquationEval noVersion(1);
    WriteBytes(Path, "<VERSION>\r\n</VERSION>\r\n<VAR>\r\nC,4\r\n</VAR>\r\n");
    LoadSnapshot(Path, noVersion);
    EXPECT_EQ(VariablesOf(noVersion).size(), 1u);
}

TEST_F(SnapshotFileTest, BlankLinesArePassedOverInEveryForm) {
    Load("\r\n \r\nx,1\r\n\r\n\t\r\ny,2\r\n\r\n");
    ASSERT_EQ(VariablesOf(Evaluator).size(), 2u);
    EXPECT_EQ(VariablesOf(Evaluator)[1].Name, QStringLiteral("Y"));

    REquationEval tagged(1);
    // Blank lines are tried before the first tag, inside both sections and between an array's
    // heading and its values.
    WriteBytes(Path, "\r\n<VAR>\r\n\r\nA,1\r\n  \r\n</VAR>\r\n<ARRAY>\r\n\r\nR,1\r\n\r\n5\r\n"
                     "\r\n</ARRAY>\r\n");
    // An empty result shows that the blank lines are not taken for content of an unknown section,
    // which a later save would write back.
    EXPECT_TRUE(LoadSnapshot(Path, tagged).isEmpty());
    ASSERT_EQ(VariablesOf(tagged).size(), 1u);
    EXPECT_EQ(VariablesOf(tagged)[0].Value, 1.0);
    ASSERT_EQ(ArraysOf(tagged).size(), 1u);
    EXPECT_EQ(ArraysOf(tagged)[0].Values, std::vector<double>{5});
}

// Sections of another tag, as another version may write them, are no variables or arrays;
// their lines are written back as they stood, after the arrays, at every save.
TEST_F(SnapshotFileTest, SectionsOfAnotherTagAreWrittenBackAsTheyStood) {
    // The section ends at its own closing tag in either case, so </plot> closes <PLOT>, while
    // <sub> and the blank line are plain content. PLOT stands before the variables in the source
    // but is expected after the arrays once saved.
    const QByteArray kept = "<PLOT>\r\n  x, y ,\"a b\"\r\n\r\n<sub>\r\n</plot>\r\n"
                            "<MATRIX>\r\nM,2,2\r\n1,2,3,4\r\n</MATRIX>\r\n";
    WriteBytes(Path, "<VERSION>\r\n02000000\r\n</VERSION>\r\n<PLOT>\r\n  x, y ,\"a b\"\r\n\r\n"
                     "<sub>\r\n</plot>\r\n<VAR>\r\nA,1\r\n</VAR>\r\n<ARRAY>\r\n</ARRAY>\r\n"
                     "<MATRIX>\r\nM,2,2\r\n1,2,3,4\r\n</MATRIX>\r\n");
    const QStringList other = LoadSnapshot(Path, Evaluator);
    EXPECT_EQ(other, QStringList({"<PLOT>", "  x, y ,\"a b\"", "", "<sub>", "</plot>", "<MATRIX>",
                                  "M,2,2", "1,2,3,4", "</MATRIX>"}));
    ASSERT_EQ(VariablesOf(Evaluator).size(), 1u);
    EXPECT_TRUE(ArraysOf(Evaluator).empty());

    // A variable added after loading shows that the save combines the evaluator's present state
    // with the lines kept from the file.
    DefineVariable(Evaluator, "B", 2.0);
    SaveSnapshot(Path, Evaluator, other);
    EXPECT_TRUE(ReadBytes(Path).endsWith("B,2\r\n</VAR>\r\n<ARRAY>\r\n</ARRAY>\r\n" + kept));
    REquationEval back(1);
    // Loading the saved file gives the same lines again, so repeated saves neither lose nor
    // duplicate them.
    EXPECT_EQ(LoadSnapshot(Path, back), other);
    EXPECT_EQ(VariablesOf(back).size(), 2u);
}

// An exception from any of these loads would fail the test, so a missing file, one of no bytes and
// one holding just the byte order mark all count as valid and empty.
TEST_F(SnapshotFileTest, AMissingOrEmptyFileAddsNothing) {
    LoadSnapshot(PathOf("NONE.DAT"), Evaluator);
    Load("");
    Load("\xEF\xBB\xBF");
    EXPECT_TRUE(VariablesOf(Evaluator).empty());
    EXPECT_TRUE(ArraysOf(Evaluator).empty());
}

TEST_F(SnapshotFileTest, ArraysTakeTheirCountOfValuesWhateverTheLines) {
    // The count in the heading decides where an array ends, not the line breaks: A,3 takes 1 from
    // one line, passes the blank line and takes 2 and 3 from the next. Only then is B,2 read as a
    // heading.
    Load("<ARRAY>\r\nA,3\r\n1\r\n\r\n2, 3\r\nB,2\r\n4,5\r\nD,1\r\n7\r\n</ARRAY>\r\n");
    const auto arrays = ArraysOf(Evaluator);
    ASSERT_EQ(arrays.size(), 3u);
    EXPECT_EQ(arrays[0].Values, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(arrays[1].Values, (std::vector<double>{4, 5}));
    EXPECT_EQ(arrays[2].Name, QStringLiteral("D"));
    EXPECT_EQ(arrays[2].Values, std::vector<double>{7});
}

TEST_F(SnapshotFileTest, AMalformedFileRaisesAnErrorAndAddsNothing) {
    struct Row {
        QByteArray Bytes;
        const char* Message;
    };
    // Lines are counted from 1 and tags count too. 1e999 is refused because it overflows a double,
    // and 2.5 is refused as a count rather than cut to 2. An empty field, as in 1,,2, is an error
    // although an empty line is not, and a line holding only a control character is not passed
    // over as a blank one.
    const Row rows[] = {
        {"<VAR>\r\nA,1\r\nB,\"1,2x\"\r\n</VAR>\r\n",
         "SNAPSHOT.DAT line 3: \"1,2x\" is not a number"},
        {"<VAR>\r\nA\r\n</VAR>\r\n", "SNAPSHOT.DAT line 2: \"A\" has no value"},
        {"<VAR>\nA,NAN\n</VAR>\n", "SNAPSHOT.DAT line 2: \"NAN\" is not a number"},
        {"<VAR>\nA,-INF\n</VAR>\n", "SNAPSHOT.DAT line 2: \"-INF\" is not a number"},
        {"<VAR>\nA,1e999\n</VAR>\n", "SNAPSHOT.DAT line 2: \"1e999\" is not a number"},
        {"<ARRAY>\nA,2.5\n1,2\n</ARRAY>\n",
         "SNAPSHOT.DAT line 2: \"2.5\" is not an element count of 1 or more"},
        {"<ARRAY>\nA\n</ARRAY>\n", "SNAPSHOT.DAT line 2: \"A\" has no element count"},
        {"<ARRAY>\nA,2\n1\n2x\n</ARRAY>\n", "SNAPSHOT.DAT line 4: \"2x\" is not a number"},
        {"<ARRAY>\nA,-3\n</ARRAY>\n",
         "SNAPSHOT.DAT line 2: \"-3\" is not an element count of 1 or more"},
        {"<ARRAY>\nA,2\n1,,2\n</ARRAY>\n", "SNAPSHOT.DAT line 3: \"\" is not a number"},
        {"x,1\ny,2\nz\n", "SNAPSHOT.DAT line 3: \"z\" has no value"},
        {"x,1.5.\n", "SNAPSHOT.DAT line 1: \"1.5.\" is not a number"},
        {"<VAR>\nA,1\n\x01\n</VAR>\n", "SNAPSHOT.DAT line 3: the line is empty"},
    };
    for (const Row& row : rows) {
        WriteBytes(Path, row.Bytes);
        REquationEval evaluator(1);
        try {
            LoadSnapshot(Path, evaluator);
            // Reached only when the load returns normally; without it a damaged file that is
            // accepted could go unnoticed by the message checks.
            ADD_FAILURE() << "no error for: " << row.Bytes.toStdString();
        } catch (const RDataFileError& error) {
            // The message begins with the full path, while a row holds just the end of it from the
            // file name on, so the two parts are checked separately.
            EXPECT_TRUE(error.Message().startsWith(Path)) << error.what();
            EXPECT_TRUE(error.Message().endsWith(QString::fromUtf8(row.Message)))
                << "expected: " << row.Message << "\nactual:   " << error.what();
        }
        EXPECT_TRUE(VariablesOf(evaluator).empty()) << row.Bytes.toStdString();
        EXPECT_TRUE(ArraysOf(evaluator).empty()) << row.Bytes.toStdString();
        EXPECT_EQ(ReadBytes(Path), row.Bytes) << "the file stays as it was";
    }
}

} // namespace
