/*
 * Checks how the settings survive the trip between an RConfig and a text file with one key and its
 * value per line. A test writes raw bytes or calls SaveConfig, then has LoadConfig fill a config
 * handed in by the caller, so a key the file lacks leaves the value that was there. SaveConfig
 * writes the four settings in a fixed order and quotes the format when it needs it. A malformed
 * file makes LoadConfig throw RDataFileError and leaves both the config and the file as they were.
 */
#include "file_fixture.h"
#include "frontend/core/config_file.h"
#include "frontend/core/text_file.h"

#include <gtest/gtest.h>

namespace {

class ConfigFileTest : public FileFixture {
protected:
    // Starts from a default RConfig, so what the bytes do not set shows its default: 0 for both
    // positions, an empty format and 1 for LOG.
    RConfig Load(const QByteArray& bytes) {
        WriteBytes(Path, bytes);
        RConfig config;
        LoadConfig(Path, config);
        return config;
    }

    const QString Path = PathOf("CONFIG.DAT");
};

TEST_F(ConfigFileTest, WritesTheFourLinesAndReadsThemBack) {
    RConfig config;
    config.SavedLeft = 100;
    config.SavedTop = 80;
    SaveConfig(Path, config);
    EXPECT_EQ(ReadBytes(Path), QByteArray("\xEF\xBB\xBF"
                                          "X,100\r\nY,80\r\nFORMAT,\r\nLOG,1\r\n"));

    config = {-12, -3000, QStringLiteral("%+.12E"), 0};
    SaveConfig(Path, config);
    RConfig back;
    LoadConfig(Path, back);
    EXPECT_EQ(back.SavedLeft, -12);
    EXPECT_EQ(back.SavedTop, -3000);
    EXPECT_EQ(back.FormatString, QStringLiteral("%+.12E"));
    EXPECT_EQ(back.DeleteLogAtStart, 0);
}

TEST_F(ConfigFileTest, AMissingFileKeepsTheSettings) {
    RConfig config{5, 6, QStringLiteral("%g"), 0};
    LoadConfig(PathOf("NONE.DAT"), config);
    EXPECT_EQ(config.SavedLeft, 5);
    EXPECT_EQ(config.FormatString, QStringLiteral("%g"));
    EXPECT_EQ(config.DeleteLogAtStart, 0);
}

TEST_F(ConfigFileTest, AFileWithOnlyAFormatLeavesTheDefaults) {
    const RConfig config = Load("FORMAT,%.6g\n");
    EXPECT_EQ(config.FormatString, QStringLiteral("%.6g"));
    EXPECT_EQ(config.SavedLeft, 0);
    EXPECT_EQ(config.SavedTop, 0);
    EXPECT_EQ(config.DeleteLogAtStart, 1);
}

TEST_F(ConfigFileTest, KeysComeInAnyCaseAndOrderAndTheLastOneWins) {
    // Lines end in a lone carriage return here, and blanks around keys and values are dropped. X
    // stands twice, so 9 replaces 7.
    const RConfig config = Load("\xEF\xBB\xBF log , 0\r  x ,7\ry,8\rX,9\rFormat,%e\r");
    EXPECT_EQ(config.SavedLeft, 9);
    EXPECT_EQ(config.SavedTop, 8);
    EXPECT_EQ(config.FormatString, QStringLiteral("%e"));
    EXPECT_EQ(config.DeleteLogAtStart, 0);
}

TEST_F(ConfigFileTest, FormatsRoundTripQuotedOnlyWhenTheReaderWouldCutThem) {
    struct Row {
        const char* Format;
        const char* Line; // the FORMAT line as written
    };
    // A blank, a tab, a comma or a leading quote brings on the enclosing quotes, and quotes inside
    // are then doubled: "%g is written as """%g". A quote at the end alone, as in %g", needs none.
    const Row rows[] = {
        {"%.3f m", "FORMAT,\"%.3f m\""},
        {"%.2f,kg", "FORMAT,\"%.2f,kg\""},
        {"say \"%g\"", "FORMAT,\"say \"\"%g\"\"\""},
        {"\"%g", "FORMAT,\"\"\"%g\""},
        {" %g", "FORMAT,\" %g\""},
        {"%g\t", "FORMAT,\"%g\t\""},
        {"%g\"", "FORMAT,%g\""},
        {"%+.12E", "FORMAT,%+.12E"},
        {"", "FORMAT,"},
    };
    for (const Row& row : rows) {
        RConfig config;
        config.FormatString = QString::fromUtf8(row.Format);
        SaveConfig(Path, config);
        // The search takes in the start of the LOG line, so the format has to end where expected;
        // the empty format's FORMAT, would otherwise match with anything behind it.
        EXPECT_TRUE(ReadBytes(Path).contains(QByteArray(row.Line) + "\r\nLOG,"))
            << row.Format << "\n"
            << ReadBytes(Path).toStdString();
        RConfig back;
        LoadConfig(Path, back);
        EXPECT_EQ(back.FormatString, config.FormatString) << row.Format;
    }
}

TEST_F(ConfigFileTest, AQuotedFormatKeepsItsBlanksCommasAndQuotes) {
    EXPECT_EQ(Load("FORMAT,\"%.3f m, \"\"x\"\"\"\n").FormatString, QStringLiteral("%.3f m, \"x\""));
}

// Earlier versions write the format as it stands: one with a blank or a comma in it is the
// rest of its line. Blank lines and settings of other versions are passed over. Each file
// loads, and what the next save writes reads back the same.
TEST_F(ConfigFileTest, FilesOfEarlierVersionsLoadAndTheNextSaveKeepsTheirSettings) {
    struct Row {
        QByteArray Bytes;
        const char* Format;
    };
    // What follows the first separator is the format, further commas included: FORMAT,,%g gives
    // ,%g. Blanks at its end are dropped, those inside stay. Quotes come off when they enclose the
    // whole value; with text after the closing quote they belong to the format.
    const Row rows[] = {
        {"FORMAT,%.3f m\r\n", "%.3f m"},
        {"FORMAT,%.2f,kg\r\n", "%.2f,kg"},
        {"FORMAT,%.2f, kg \r\n", "%.2f, kg"},
        {"FORMAT,Total: %.2f EUR, net\r\n", "Total: %.2f EUR, net"},
        {"FORMAT,%.3f,\r\n", "%.3f,"},
        {"FORMAT,,%g\r\n", ",%g"},
        {" format , %.1f  m\r\n", "%.1f  m"},
        {"FORMAT %.3f m\r\n", "%.3f m"},
        {"\"FORMAT\",%.3f m\r\n", "%.3f m"},
        // A format that begins with a quote, written as it stands.
        {"FORMAT,\"%.3f\" m\r\n", "\"%.3f\" m"},
        // A quoted format alone is still the quoted item.
        {"FORMAT,\"%.3f m\"\r\n", "%.3f m"},
        {"FORMAT,%.3f\r\n", "%.3f"},
        {"FORMAT,\r\n", ""},
        {"X,5\r\nTHEME,dark\r\nFORMAT,%g\r\n", "%g"},
        {"THEME\r\nFONT,\"Mono, 12\",bold\r\n,5\r\nFORMAT,%e\r\n", "%e"},
        {"\r\nX,5\r\n\r\n  \t\r\nFORMAT,%G\r\n\r\n", "%G"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Bytes.toStdString());
        const RConfig config = Load(row.Bytes);
        EXPECT_EQ(config.FormatString, QString::fromUtf8(row.Format));
        // The row with a line of just ,5 has no key there and does not contain X,5, so 0 is
        // expected for it.
        EXPECT_EQ(config.SavedLeft, row.Bytes.contains("X,5") ? 5 : 0);
        EXPECT_EQ(config.DeleteLogAtStart, 1);
        SaveConfig(Path, config);
        RConfig back;
        LoadConfig(Path, back);
        EXPECT_EQ(back.FormatString, config.FormatString);
        EXPECT_EQ(back.SavedLeft, config.SavedLeft);
        EXPECT_EQ(ReadBytes(Path).count("\r\n"), 4) << "the four settings, nothing else";
    }
}

TEST_F(ConfigFileTest, AMalformedFileRaisesAnErrorAndChangesNothing) {
    struct Row {
        QByteArray Bytes;
        const char* Message;
    };
    // Lines count from 1 and keys are reported in capitals. 99999999999 is beyond a 32-bit int,
    // whose largest value is 2147483647. A blank separates values as a comma does, so X,1 00 has
    // two.
    const Row rows[] = {
        {"X,abc\r\n", "CONFIG.DAT line 1: \"abc\" is not an integer"},
        {"Y,1.5\r\n", "CONFIG.DAT line 1: \"1.5\" is not an integer"},
        {"X,1\nY,2\nLOG,\n", "CONFIG.DAT line 3: \"\" is not an integer"},
        {"X,99999999999\n", "CONFIG.DAT line 1: \"99999999999\" is not an integer"},
        {"X,1\nlog\n", "CONFIG.DAT line 2: \"LOG\" has no value"},
        {"FORMAT\n", "CONFIG.DAT line 1: \"FORMAT\" has no value"},
        {"FORMAT, \n", "CONFIG.DAT line 1: \"FORMAT\" has no value"},
        {"X,1 00\n", "CONFIG.DAT line 1: \"X\" has more than one value"},
        {"THEME,dark\nLOG,1,0\n", "CONFIG.DAT line 2: \"LOG\" has more than one value"},
    };
    for (const Row& row : rows) {
        WriteBytes(Path, row.Bytes);
        RConfig config{1, 2, QStringLiteral("%g"), 0};
        try {
            LoadConfig(Path, config);
            ADD_FAILURE() << "no error for: " << row.Bytes.toStdString();
        } catch (const RDataFileError& error) {
            // Only the end of the message is compared, so whatever stands before the file name
            // does not matter.
            EXPECT_TRUE(error.Message().endsWith(QString::fromUtf8(row.Message)))
                << "expected: " << row.Message << "\nactual:   " << error.what();
        }
        EXPECT_EQ(config.SavedLeft, 1);
        EXPECT_EQ(config.SavedTop, 2);
        EXPECT_EQ(config.FormatString, QStringLiteral("%g"));
        EXPECT_EQ(config.DeleteLogAtStart, 0);
        EXPECT_EQ(ReadBytes(Path), row.Bytes) << "the file stays as it was";
    }
}

TEST_F(ConfigFileTest, NumbersAreWrittenPlainUnderADecimalCommaLocale) {
    ZT9_USE_DECIMAL_COMMA(locale);
    // Seven-digit numbers would show a locale's group separators, which a number such as 100 would
    // not.
    SaveConfig(Path, {-1234567, 1000000, QString(), 1});
    EXPECT_TRUE(ReadBytes(Path).contains("X,-1234567\r\nY,1000000\r\n"));
}

} // namespace
