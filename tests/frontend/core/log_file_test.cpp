/*
 * Pins down the log file byte for byte: what a calculation run writes through its log path, when
 * the UTF-8 mark is written, and how appending and deleting behave when the path holds no ordinary
 * file. The tests build a path in the fixture's folder, act on it, then read back the raw bytes or
 * look at what stands there.
 */
#include "engine/equation_eval.h"
#include "file_fixture.h"
#include "frontend/core/calculation_run.h"
#include "frontend/core/log_file.h"
#include "frontend/core/macro_store.h"

#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using LogFileTest = FileFixture;

// One log takes both runs in the order of the calls. The expression is listed without its blanks,
// "1 + 2" as "1+2", and ends in an answer line, while the macro run starts with a "Compiling" line
// and shows no answer.
TEST_F(LogFileTest, ACalculationLogsItsListingBetweenTheHeaderAndTheAnswer) {
    REquationEval evaluator(1);
    double pi = PiValue;
    PrepareEvaluator(evaluator, &pi);
    RMacroList macros;
    macros.push_back({QStringLiteral("$M"),
                      {QStringLiteral("X=1"), QStringLiteral("Y=X &"), QStringLiteral("+2")}});
    RCalculationRun run(evaluator, macros);
    run.LogPath = PathOf("ZT.LOG");
    run.Begin(QStringLiteral("1 + 2"));
    run.Begin(QStringLiteral("$M"));
    EXPECT_EQ(ReadBytes(run.LogPath), QByteArray("\xEF\xBB\xBF"
                                                 "Immediate calculation\r\n"
                                                 "___ISN@___PNT:__STATEMENT____________\r\n"
                                                 "     1@000001:  1+2\r\n"
                                                 "Answer: 3\r\n"
                                                 "Compiling $M\r\n"
                                                 "___ISN@___PNT:__STATEMENT____________\r\n"
                                                 "     1@000001:  X=1\r\n"
                                                 "     2@000006:  Y=X &\r\n"
                                                 "     3@      :  +2\r\n"));
}

// Three states of the file are tried in turn: absent, present with no bytes, and holding text
// without a mark. In the last case a mark would land in the middle of the text, so the line is
// simply added.
TEST_F(LogFileTest, TheMarkStartsAnAbsentOrEmptyFileOnly) {
    const QString path = PathOf("ZT.LOG");
    AppendLogLine(path, QStringLiteral("Start"));
    AppendLogLine(path, QStringLiteral("Answer: 3"));
    EXPECT_EQ(ReadBytes(path), QByteArray("\xEF\xBB\xBF"
                                          "Start\r\nAnswer: 3\r\n"));

    WriteBytes(path, "");
    AppendLogLine(path, QString::fromUtf8("\xC3\xA9"));
    EXPECT_EQ(ReadBytes(path), QByteArray("\xEF\xBB\xBF\xC3\xA9\r\n"));

    WriteBytes(path, "old run\r\n");
    AppendLogLine(path, QStringLiteral("next run"));
    EXPECT_EQ(ReadBytes(path), QByteArray("old run\r\nnext run\r\n"));
}

// No log stops anything: a pipe in its place, which no one reads, would block the start for
// good, and a device is no log either.
TEST_F(LogFileTest, ALogThatCannotBeOpenedLosesTheLineQuietly) {
    // The folder "missing" does not exist, and appending must not create it.
    const QString missing = PathOf("missing/ZT.LOG");
    AppendLogLine(missing, QStringLiteral("lost"));
    EXPECT_FALSE(QFile::exists(missing));

    const QString pipe = PathOf("ZT.LOG");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe), 0600), 0);
    // Opening a pipe for writing normally waits for a reader, so this call has to return although
    // none is there.
    AppendLogLine(pipe, QStringLiteral("lost"));
    // A reader on the pipe lets the open succeed; the line is still not written to a pipe.
    const int reader = ::open(QFile::encodeName(pipe), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    AppendLogLine(pipe, QStringLiteral("lost"));
    char byte = 0;
    // A read gives 0 at the end of the pipe and -1 on an error; a result of 1 would mean that part
    // of the line got through.
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);

    const QString device = PathOf("DEVICE.LOG");
    ASSERT_TRUE(QFile::link("/dev/null", device));
    AppendLogLine(device, QStringLiteral("lost"));
    // The link itself must survive, not be replaced by a regular file of that name.
    EXPECT_TRUE(QFileInfo(device).isSymLink());
}

// The first delete meets no file and must return normally; the second meets the file just written
// and must remove it.
TEST_F(LogFileTest, DeletingAMissingLogIsNoError) {
    const QString path = PathOf("ZT.LOG");
    DeleteLogFile(path);
    AppendLogLine(path, QStringLiteral("x"));
    DeleteLogFile(path);
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
