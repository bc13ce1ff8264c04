#include "engine/equation_eval.h"
#include "file_fixture.h"
#include "frontend/core/calculation_run.h"
#include "frontend/core/log_file.h"
#include "frontend/core/macro_store.h"

#include <gtest/gtest.h>

namespace {

using LogFileTest = FileFixture;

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
