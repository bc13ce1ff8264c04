// zt9-calc run as a user runs it: lines in, answer rows out.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

struct RunResult {
    int ExitCode = -1;
    QStringList Output;
    QString Errors;
};

QStringList OutputLines(const QByteArray& bytes) {
    QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

RunResult RunCalc(const QStringList& arguments, const QByteArray& input = QByteArray()) {
    QProcess process;
    process.start(QStringLiteral(ZT9_CALC_PATH), arguments);
    EXPECT_TRUE(process.waitForStarted(10000));
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), OutputLines(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Whether the process is running rather than waiting for input, by its state in /proc.
bool IsRunning(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readLine();
    const qsizetype afterName = text.lastIndexOf(')');
    return afterName >= 0 && text.mid(afterName + 2, 1) == "R";
}

// Waits until the process has been running for several samples in a row, which a line that
// is only being read does not do.
bool WaitUntilBusy(qint64 pid) {
    int running = 0;
    for (int sample = 0; sample < 3000 && running < 5; ++sample) {
        running = IsRunning(pid) ? running + 1 : 0;
        QThread::msleep(10);
    }
    return running >= 5;
}

class Zt9CalcTest : public ::testing::Test {
protected:
    QTemporaryDir Data;
    QStringList WithData(QStringList arguments) const {
        arguments.prepend(Data.path());
        arguments.prepend(QStringLiteral("--data"));
        return arguments;
    }
};

TEST_F(Zt9CalcTest, LinesGiveTheAnswerRowAndCarryState) {
    struct Row {
        const char* Line;
        const char* Shown;
    };
    const Row rows[] = {
        {"1 + 2", "3"},
        {"X=2*PAI", "6.28318530717959"},
        {"X/2", "3.14159265358979"},
        {"1/3", "0.333333333333333"},
        {"0.000012", "1.2E-5"},
        {"7/0", "ERROR F"},
        {"X=", "ERROR 6"},
        {"", ""},
        {"$NOSUCH", "ERROR 81"},
        {"1E300*1E300", "FAULT: Floating point overflow"},
        {"X", "6.28318530717959"},
    };
    QStringList lines;
    for (const Row& row : rows)
        lines.append(QString::fromUtf8(row.Line));
    const RunResult result = RunCalc(WithData({}), lines.join(u'\n').toUtf8() + '\n');
    EXPECT_EQ(result.ExitCode, 0);
    ASSERT_EQ(result.Output.size(), std::size(rows)) << result.Output.join(u'|').toStdString();
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(result.Output[i].toStdString(), rows[i].Shown) << "line: " << rows[i].Line;
}

TEST_F(Zt9CalcTest, ArgumentsFormatAndMessages) {
    const RunResult result = RunCalc(
        WithData({QStringLiteral("--format"), QStringLiteral("%g"), QStringLiteral("--messages"),
                  QStringLiteral("--"), QStringLiteral("-1E20"), QStringLiteral("SQRT(-4)")}));
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Output, QStringList({QStringLiteral("-1E+20"), QStringLiteral("ERROR F"),
                                          QStringLiteral("| ? WARNING   Group: 0 Pointer:000006 "
                                                         "SQRT negative argument")}));
}

TEST_F(Zt9CalcTest, StoredMacrosRunWithLoopsAndBranches) {
    WriteFile(Data.filePath(QStringLiteral("MACRO.DAT")),
              "\xEF\xBB\xBF\\$SUM\r\nI=0\r\nS=0\r\n%WHILE:I<N\r\n%IF:MOD(I,2)=0\r\nS=S+I\r\n"
              "%ELSE\r\nS=S-1\r\n%ENDIF\r\nI=I+1\r\n%WEND\r\nS=S\r\n\\END\r\n"
              "\\$BAD\r\n%WEND\r\n\\END\r\n"
              "\\$PRN\r\n%PRINT:2.5\r\nY=4\r\n\\END\r\n");
    WriteFile(Data.filePath(QStringLiteral("CONFIG.DAT")), "FORMAT,%.2f\r\n");
    const RunResult result =
        RunCalc(WithData({QStringLiteral("--messages")}), "N=10\n$SUM\n$ SUM\n$BAD\n$PRN\n");
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(
        result.Output,
        QStringList({QStringLiteral("10.00"), QStringLiteral("15.00"), QStringLiteral("15.00"),
                     QStringLiteral("ERROR 82"), QStringLiteral("| %WEND"),
                     QStringLiteral("| (E) %WEND without %WHILE"), QStringLiteral("4.00"),
                     QStringLiteral("| >DEBUG_INFO Group: 0 Pointer:000002 Value: "
                                    "2.50000000E+00")}));
}

TEST_F(Zt9CalcTest, ExplainPrintsTheCodeOfEachLineAndMacro) {
    WriteFile(Data.filePath(QStringLiteral("MACRO.DAT")),
              "\xEF\xBB\xBF\\$TWICE\r\n%IF:X>0\r\nX=X*2\r\n%ENDIF\r\n\\END\r\n");
    const RunResult result =
        RunCalc(WithData({QStringLiteral("--explain")}), "X=A/2\n$TWICE\nPAI\n");
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Output,
              QStringList({"0", "# 0 LOADVAR 2", "# 2 LOADCONST 1", "# 4 DIV", "# 5 STORE 52 1",
                           "0", "# 0 LOADVAR 1", "# 2 LOADCONST 2", "# 4 GT",
                           "# 5 JUMPFALSE 8 to 15", "# 7 LOADVAR 1", "# 9 LOADCONST 3", "# 11 MUL",
                           "# 12 STORE 52 1", "3.14159265358979", "# 0 LOADRESERVED 1"}));
}

TEST_F(Zt9CalcTest, SaveWritesTheSnapshotAndNothingElseIsWritten) {
    RunResult result = RunCalc(WithData({QStringLiteral("ABC=1.5")}));
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_TRUE(QDir(Data.path()).entryList(QDir::Files).isEmpty());

    result = RunCalc(WithData({QStringLiteral("--save"), QStringLiteral("ABC=1.5")}));
    EXPECT_EQ(result.ExitCode, 0);
    result = RunCalc(WithData({QStringLiteral("ABC*2")}));
    EXPECT_EQ(result.Output, QStringList({QStringLiteral("3")}));
}

TEST_F(Zt9CalcTest, BadOptionsAndMalformedFilesAreRefused) {
    RunResult result = RunCalc({QStringLiteral("--bogus")});
    EXPECT_EQ(result.ExitCode, 2);
    EXPECT_TRUE(result.Errors.contains(QStringLiteral("usage:")));

    result = RunCalc({QStringLiteral("--data")});
    EXPECT_EQ(result.ExitCode, 2);

    WriteFile(Data.filePath(QStringLiteral("SNAPSHOT.DAT")),
              "<VAR>\r\nX,1,2x\r\nY,1x\r\n</VAR>\r\n");
    result = RunCalc(WithData({QStringLiteral("1")}));
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_TRUE(result.Output.isEmpty());
    EXPECT_TRUE(result.Errors.contains(QStringLiteral("SNAPSHOT.DAT line 3")))
        << result.Errors.toStdString();
}

TEST_F(Zt9CalcTest, InterruptBreaksARunningMacroAndTheNextLineGoesOn) {
    WriteFile(Data.filePath(QStringLiteral("MACRO.DAT")),
              "\\$LOOP\r\nK=0\r\n%WHILE:1\r\nK=K+1\r\n%WEND\r\n\\END\r\n");
    QProcess process;
    process.start(QStringLiteral(ZT9_CALC_PATH), WithData({}));
    ASSERT_TRUE(process.waitForStarted(10000));

    // An answer proves the command is up and its handler installed.
    process.write("1+1\n");
    ASSERT_TRUE(process.waitForReadyRead(30000));
    ASSERT_EQ(process.readLine().trimmed(), "2");

    process.write("$LOOP\n");
    ASSERT_TRUE(process.waitForBytesWritten(10000));
    // The interrupt must come while the macro runs: before that it would end the command.
    ASSERT_TRUE(WaitUntilBusy(process.processId()));
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForReadyRead(30000));
    EXPECT_EQ(process.readLine().trimmed(), "BREAK");

    process.write("K>0\n");
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAll().trimmed(), "1");
}

} // namespace
