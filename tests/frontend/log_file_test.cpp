/*
 * Appends lines to a log and deletes it, then compares the raw bytes on disk, so that the mark,
 * the CR LF endings and whatever stood in the file before are checked together.
 */
#include "file_fixture.h"
#include "frontend/log_file.h"

#include <gtest/gtest.h>

namespace {

using LogFileTest = FileFixture;

TEST_F(LogFileTest, TheMarkStartsAnAbsentOrEmptyFileOnly) {
    const QString path = PathOf("ZT.LOG");
    AppendLogLine(path, QStringLiteral("Start"));
    AppendLogLine(path, QStringLiteral("Answer: 3"));
    EXPECT_EQ(ReadBytes(path), QByteArray("\xEF\xBB\xBF"
                                          "Start\r\nAnswer: 3\r\n"));

    WriteBytes(path, "");
    AppendLogLine(path, QString::fromUtf8("\xC3\xA9"));
    EXPECT_EQ(ReadBytes(path), QByteArray("\xEF\xBB\xBF\xC3\xA9\r\n"));

    // A file that already holds bytes gets no mark, even when it lacks one: in the middle of a
    // file it would count as a character of the line.
    WriteBytes(path, "old run\r\n");
    AppendLogLine(path, QStringLiteral("next run"));
    EXPECT_EQ(ReadBytes(path), QByteArray("old run\r\nnext run\r\n"));
}

TEST_F(LogFileTest, ALogThatCannotBeOpenedLosesTheLineQuietly) {
    const QString path = PathOf("missing/ZT.LOG");
    AppendLogLine(path, QStringLiteral("lost"));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(LogFileTest, DeletingAMissingLogIsNoError) {
    const QString path = PathOf("ZT.LOG");
    DeleteLogFile(path);
    AppendLogLine(path, QStringLiteral("x"));
    DeleteLogFile(path);
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
