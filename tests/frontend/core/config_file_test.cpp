/*
 * Settings go through a small text file in a temporary folder, with exact bytes checked after
 * SaveConfig and field values after LoadConfig. LoadConfig lays the keys it finds over the RConfig
 * passed in, so a key that is absent, or a file that does not exist, leaves the caller's value in
 * place. A malformed line raises RDataFileError with the file, the line number and the reason, and
 * the caller's settings must then be unchanged. What SaveConfig writes has to read back as the
 * same settings, which is why some formats are quoted.
 */
#include "file_fixture.h"
#include "frontend/core/config_file.h"
#include "frontend/core/text_file.h"

#include <gtest/gtest.h>

namespace {

class ConfigFileTest : public FileFixture {
protected:
    // Starts from a default RConfig, so fields that the bytes do not mention show their defaults.
    RConfig Load(const QByteArray& bytes) {
        WriteBytes(Path, bytes);
        RConfig config;
        LoadConfig(Path, config);
        return config;
    }

    // PathOf reads Folder, which belongs to the base class and is therefore built before this
    // member.
    const QString Path = PathOf("CONFIG.DAT");
};

TEST_F(ConfigFileTest, WritesTheFourLinesAndReadsThemBack) {
    RConfig config;
    config.SavedLeft = 100;
    config.SavedTop = 80;
    SaveConfig(Path, config);
    // Only the position was set, so the last two lines show the defaults: an empty format and 1
    // for LOG.
    EXPECT_EQ(ReadBytes(Path), QByteArray("\xEF\xBB\xBF"
                                          "X,100\r\nY,80\r\nFORMAT,\r\nLOG,1\r\n"));

    // Each field now differs from its default, so a value lost on the way would be noticed.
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
    // The lines end in bare carriage returns, and blanks surround some keys and values. X appears
    // twice, first 7 and then 9, and 9 stays.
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
    // Unquoted, the reader would cut these formats at a blank or comma, or take a leading quote as
    // an opening one. Inside quotes each quote is doubled: say "%g" becomes "say ""%g""". A quote
    // at the end of %g" opens nothing, so that format is written bare.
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
        // Including the line break and the start of the LOG line proves that nothing follows the
        // expected text on the FORMAT line.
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

TEST_F(ConfigFileTest, AMalformedFileRaisesAnErrorAndChangesNothing) {
    struct Row {
        QByteArray Bytes;
        const char* Message;
    };
    // Messages show the key in upper case, so log is reported as LOG. A comma followed by a blank
    // gives no second item, hence no value, while a comma at the very end would give an empty
    // format. 99999999999 is all digits but does not fit an int.
    const Row rows[] = {
        {"X,1\r\n\r\nY,2\r\n", "CONFIG.DAT line 2: the line is empty"},
        {"X,1\r\n   \r\n", "CONFIG.DAT line 2: the line is empty"},
        {"X,abc\r\n", "CONFIG.DAT line 1: \"abc\" is not an integer"},
        {"Y,1.5\r\n", "CONFIG.DAT line 1: \"1.5\" is not an integer"},
        {"X,1\nY,2\nLOG,\n", "CONFIG.DAT line 3: \"\" is not an integer"},
        {"X,99999999999\n", "CONFIG.DAT line 1: \"99999999999\" is not an integer"},
        {"X,1\nlog\n", "CONFIG.DAT line 2: \"LOG\" has no value"},
        {"FORMAT\n", "CONFIG.DAT line 1: \"FORMAT\" has no value"},
        {"FORMAT, \n", "CONFIG.DAT line 1: \"FORMAT\" has no value"},
        {"X,1\nOther,zz\n", "CONFIG.DAT line 2: \"OTHER\" is no setting"},
        {"FORMAT,%.3f m\n", "CONFIG.DAT line 1: \"FORMAT\" has more than one value"},
    };
    for (const Row& row : rows) {
        WriteBytes(Path, row.Bytes);
        RConfig config{1, 2, QStringLiteral("%g"), 0};
        try {
            LoadConfig(Path, config);
            // ADD_FAILURE records the failure without leaving the test, so the checks below still
            // run for this row.
            ADD_FAILURE() << "no error for: " << row.Bytes.toStdString();
        } catch (const RDataFileError& error) {
            // Only the end is compared because the message starts with the path of the temporary
            // folder, which changes from run to run.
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
    // Seven digits are enough to reveal grouping, since German number style would write 1.000.000.
    SaveConfig(Path, {-1234567, 1000000, QString(), 1});
    EXPECT_TRUE(ReadBytes(Path).contains("X,-1234567\r\nY,1000000\r\n"));
}

} // namespace
