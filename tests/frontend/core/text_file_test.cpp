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

TEST(TrimBlanksTest, RemovesControlCharactersAndBlanksAtBothEnds) {
    EXPECT_EQ(TrimBlanks(QStringLiteral("\t <VAR> \r")), QStringLiteral("<VAR>"));
    EXPECT_EQ(TrimBlanks(QStringLiteral(" a b ")), QStringLiteral("a b"));
    EXPECT_EQ(TrimBlanks(QStringLiteral("   ")), QString());
}

} // namespace
