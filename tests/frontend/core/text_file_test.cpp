#include "file_fixture.h"
#include "frontend/core/text_file.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

using TextFileTest = FileFixture;

TEST_F(TextFileTest, WritesMarkAndCrLfAndReadsTheLinesBack) {
    const QString path = PathOf("DATA.DAT");
    const QStringList lines = {"first", "", QString::fromUtf8("\xE2\x82\xAC 1.5"), "last"};
    WriteTextFile(path, lines);
    EXPECT_EQ(ReadBytes(path), QByteArray("\xEF\xBB\xBF"
                                          "first\r\n\r\n\xE2\x82\xAC 1.5\r\nlast\r\n"));
    QStringList back;
    ASSERT_TRUE(ReadTextLines(path, back));
    EXPECT_EQ(back, lines);
    EXPECT_EQ(FolderEntries(), QStringList{"DATA.DAT"}) << "no temporary file stays behind";
}

TEST_F(TextFileTest, AMissingFileIsNoError) {
    QStringList lines = {"stale"};
    EXPECT_FALSE(ReadTextLines(PathOf("NONE.DAT"), lines));
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(TextFileTest, AFileThatCannotBeCreatedRaisesAnErrorNamingIt) {
    WriteBytes(PathOf("plain"), "not a folder");
    const QString path = PathOf("plain/CONFIG.DAT");
    try {
        WriteTextFile(path, {"X,1"});
        FAIL() << "no error raised";
    } catch (const RDataFileError& error) {
        EXPECT_TRUE(error.Message().contains(path)) << error.what();
    }
}

// A full disk is simulated by a file size limit, which binds root as well. The old file must
// come through a failed save byte for byte.
TEST_F(TextFileTest, AFailedWriteLeavesTheOldFileInPlace) {
    const QString path = PathOf("SNAPSHOT.DAT");
    const QByteArray original("\xEF\xBB\xBF<VERSION>\r\n");
    WriteBytes(path, original);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool raised = false;
    try {
        WriteTextFile(path, QStringList(100, QStringLiteral("A,1.5")));
    } catch (const RDataFileError&) {
        raised = true;
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(raised);
    EXPECT_EQ(ReadBytes(path), original);
    EXPECT_EQ(FolderEntries(), QStringList{"SNAPSHOT.DAT"});
}

// Decoded with replacement characters, text that is not UTF-8 would be saved back changed.
TEST(DataLinesTest, BytesThatAreNotUtf8NameTheirLine) {
    struct Row {
        QByteArray Bytes;
        int Line; // 0: the bytes decode
    };
    const Row rows[] = {
        {"\xEF\xBB\xBF"
         "a\r\n\xC3\xA9\r\n\xF0\x9D\x91\xA5\xEF\xBF\xBF",
         0},
        {"a\r\nb\xE9\r\n", 2},               // Latin-1
        {"a\nb\rc\xC3", 3},                  // a sequence cut by the end of the file
        {"a\n\xE2\x82\r\nb", 2},             // ... or by the end of a line
        {"\xED\xA0\x80", 1},                 // a surrogate
        {"\xC0\xAF", 1},                     // an overlong form
        {"\xF4\x90\x80\x80", 1},             // beyond U+10FFFF
        {"\xEF\xBB", 1},                     // a byte order mark cut short
        {"\xEF\xBB\xBF\xEF\xBB\xBF\xFF", 1}, // the first mark is skipped, not the second
    };
    for (const Row& row : rows) {
        try {
            const QStringList lines = DecodeDataLines(QStringLiteral("F.DAT"), row.Bytes);
            EXPECT_EQ(row.Line, 0) << row.Bytes.toHex().toStdString();
            EXPECT_EQ(lines, SplitTextLines(row.Bytes));
        } catch (const RDataFileError& error) {
            EXPECT_EQ(error.Message(),
                      QStringLiteral("F.DAT line %1: the line is not UTF-8 text").arg(row.Line))
                << row.Bytes.toHex().toStdString();
        }
    }
}

// Whatever the lines hold, the file gives back as many lines, and the same ones unless a
// character could not stand in a line.
TEST(DataLinesTest, WrittenLinesReadBackLineForLine) {
    const QString lone(QChar(0xDC00));
    const QStringList lines = {"a\rb",
                               "\n",
                               "",
                               QString::fromUtf8("\xF0\x9D\x91\xA5") + lone,
                               lone + QString::fromUtf8("\xC3\xA9"),
                               QString(QChar(u'\0'))};
    const QStringList expected = {"a*b",
                                  "*",
                                  "",
                                  QString::fromUtf8("\xF0\x9D\x91\xA5*"),
                                  QString::fromUtf8("*\xC3\xA9"),
                                  QString(QChar(u'\0'))};
    EXPECT_EQ(DecodeDataLines(QStringLiteral("F.DAT"), EncodeDataLines(lines)), expected);
}

TEST(QuotedForMessageTest, QuotesAFewDozenCharactersAtMost) {
    EXPECT_EQ(QuotedForMessage(QStringLiteral("1,2x")), QStringLiteral("\"1,2x\""));
    EXPECT_EQ(QuotedForMessage(QString()), QStringLiteral("\"\""));
    EXPECT_EQ(QuotedForMessage(QStringLiteral("a\tb\x1b[2J")),
              QStringLiteral("\"a\uFFFDb\uFFFD[2J\""))
        << "no control character reaches a terminal";
    const QString forty(40, u'7');
    EXPECT_EQ(QuotedForMessage(forty), u'"' + forty + u'"');
    EXPECT_EQ(QuotedForMessage(forty + QString(100000000, u'8')),
              u'"' + forty + QStringLiteral("\"..."));
    // A pair at the cut is left out whole.
    const QString pair = QString::fromUtf8("\xF0\x9D\x91\xA5");
    EXPECT_EQ(QuotedForMessage(QString(39, u'7') + pair + u'x'),
              u'"' + QString(39, u'7') + QStringLiteral("\"..."));
}

TEST(TrimBlanksTest, RemovesControlCharactersAndBlanksAtBothEnds) {
    EXPECT_EQ(TrimBlanks(QStringLiteral("\t <VAR> \r")), QStringLiteral("<VAR>"));
    EXPECT_EQ(TrimBlanks(QStringLiteral(" a b ")), QStringLiteral("a b"));
    EXPECT_EQ(TrimBlanks(QStringLiteral("   ")), QString());
}

} // namespace
