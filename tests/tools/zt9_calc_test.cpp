// zt9-calc run as a user runs it: lines in, answer rows out.

#include "zt9_version.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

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

// The processor time the process has used so far, in clock ticks, from its line in /proc;
// -1 once it is gone.
long long CpuTicks(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readLine();
    // The fields after the name, which may hold blanks and parentheses itself: the state is
    // the first, user and system time are the twelfth and thirteenth.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return fields[11].toLongLong() + fields[12].toLongLong();
}

// Waits until the process has used a fifth of a second of processor time more than it had
// used at `before`. Reading and compiling a line takes a small fraction of that, so only a
// running macro gets there, however busy the machine is; a wait that only samples the process
// state can mistake a line still being read for a running macro.
bool WaitForMacroToRun(qint64 pid, long long before) {
    const long long wanted = before + ::sysconf(_SC_CLK_TCK) / 5;
    QElapsedTimer clock;
    clock.start();
    for (long long used = CpuTicks(pid); used >= 0 && used < wanted; used = CpuTicks(pid)) {
        if (clock.elapsed() > 60000)
            return false;
        QThread::msleep(10);
    }
    return CpuTicks(pid) >= wanted;
}

// zt9-calc on a pseudo terminal, as a user at a terminal runs it.
class RTerminalSession {
public:
    explicit RTerminalSession(const QStringList& arguments) {
        std::vector<QByteArray> storage{QByteArrayLiteral(ZT9_CALC_PATH)};
        for (const QString& argument : arguments)
            storage.push_back(argument.toUtf8());
        std::vector<char*> argv;
        for (QByteArray& bytes : storage)
            argv.push_back(bytes.data());
        argv.push_back(nullptr);
        Pid = forkpty(&Master, nullptr, nullptr, nullptr);
        if (Pid == 0) {
            ::setenv("TERM", "xterm", 1);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }

    ~RTerminalSession() {
        if (Pid > 0 && !Ended) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
        if (Master >= 0)
            ::close(Master);
    }

    bool Started() const { return Pid > 0; }
    pid_t Id() const { return Pid; }

    void Type(const QByteArray& keys) {
        ASSERT_EQ(::write(Master, keys.constData(), static_cast<std::size_t>(keys.size())),
                  keys.size());
    }

    // Reads until the output seen since the last call holds text; returns that output.
    QByteArray WaitFor(const QByteArray& text) {
        QElapsedTimer clock;
        clock.start();
        while (!Pending.contains(text) && clock.elapsed() < 30000) {
            pollfd wanted{Master, POLLIN, 0};
            if (::poll(&wanted, 1, 100) > 0) {
                char buffer[4096];
                const ssize_t count = ::read(Master, buffer, sizeof buffer);
                if (count < 0 && errno == EINTR)
                    continue;
                // The program closed the terminal: nothing more will come.
                if (count <= 0)
                    break;
                Pending.append(buffer, count);
            }
        }
        const qsizetype end = Pending.indexOf(text);
        if (end < 0)
            return "(not seen: " + text + ") " + Pending;
        const QByteArray seen = Pending.left(end + text.size());
        Pending.remove(0, end + text.size());
        return seen;
    }

    // Waits for text that ends with the prompt, then until the line editor has taken the
    // terminal: keys typed before that are read by the terminal's own line discipline, which
    // turns a Ctrl-D into a byte the editor does not see as the end of input.
    QByteArray WaitForPrompt(const QByteArray& text) {
        const QByteArray seen = WaitFor(text);
        QElapsedTimer clock;
        clock.start();
        while (LineDisciplineEdits() && clock.elapsed() < 30000)
            QThread::msleep(10);
        return seen;
    }

    // The exit code, or -1 when the program did not end normally within a minute.
    int WaitForExit() {
        QElapsedTimer clock;
        clock.start();
        bool hungUp = false;
        while (clock.elapsed() < 60000) {
            int status = 0;
            const pid_t ended = ::waitpid(Pid, &status, WNOHANG);
            if (ended == Pid) {
                Ended = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (ended < 0)
                return -1;
            // Keep the terminal drained so that the program never blocks on its output. Once
            // the program has closed its side, the terminal reports hang-up at once and for
            // ever, so from then on the wait sleeps instead of polling it.
            if (hungUp) {
                QThread::msleep(10);
                continue;
            }
            pollfd wanted{Master, POLLIN, 0};
            if (::poll(&wanted, 1, 10) > 0) {
                char buffer[4096];
                const ssize_t count = ::read(Master, buffer, sizeof buffer);
                hungUp = count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN);
            }
        }
        return -1;
    }

private:
    bool LineDisciplineEdits() const {
        termios modes{};
        return ::tcgetattr(Master, &modes) == 0 && (modes.c_lflag & ICANON) != 0;
    }

    int Master = -1;
    pid_t Pid = -1;
    bool Ended = false;
    QByteArray Pending;
};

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

// A line is calculated as the window's display would hold it, pasted there: look-alikes of
// its characters mean what they look like, a character it cannot show is its mark and refused,
// letters are capitals, so that a macro is called by the name the window gives it.
TEST_F(Zt9CalcTest, LinesAreReadAsTheWindowShowsThem) {
    WriteFile(Data.filePath(QStringLiteral("MACRO.DAT")), "\\$AREA\r\nA=R*R\r\n\\END\r\n");
    const QStringList lines = {
        u"5\u22123"_qs,           // a minus sign
        u"8\u00F72"_qs,           // a division sign
        u"\uFF12\u00D7\uFF13"_qs, // full-width digits and a multiplication sign
        u"r=1\u00A0000"_qs,       // a no-break space between the thousands
        QStringLiteral("$area"),  // the window's $AREA
        u"caf\u00E9=1"_qs,        // a letter the display cannot show
    };
    const RunResult result = RunCalc(WithData(QStringList({"--messages", "--"}) + lines));
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Output, QStringList({"2", "4", "6", "1000", "1000000", "ERROR 12", "| CAF?=1",
                                          "| (E) Illegal equation (code:12)"}));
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

TEST_F(Zt9CalcTest, VersionAndHelpAnswerOnStandardOutput) {
    RunResult result = RunCalc({QStringLiteral("--version")});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Output, QStringList({QStringLiteral("zt9-calc (ZT-9) ") +
                                          QStringLiteral(ZT9_VERSION_STRING)}));
    EXPECT_TRUE(result.Errors.isEmpty());

    result = RunCalc({QStringLiteral("--help")});
    EXPECT_EQ(result.ExitCode, 0);
    ASSERT_FALSE(result.Output.isEmpty());
    EXPECT_TRUE(result.Output.first().startsWith(QStringLiteral("usage: zt9-calc")));
}

TEST_F(Zt9CalcTest, BadOptionsNameThemselvesBeforeTheUsage) {
    struct Row {
        QStringList Arguments;
        const char* FirstLine;
    };
    const Row rows[] = {
        {{QStringLiteral("--bogus")}, "zt9-calc: unknown option --bogus"},
        {{QStringLiteral("1+1"), QStringLiteral("--verbose=2")},
         "zt9-calc: unknown option --verbose=2"},
        {{QStringLiteral("--data")}, "zt9-calc: option --data needs a value"},
        {{QStringLiteral("--save=yes")}, "zt9-calc: option --save takes no value"},
    };
    for (const Row& row : rows) {
        const RunResult result = RunCalc(row.Arguments);
        EXPECT_EQ(result.ExitCode, 2) << row.FirstLine;
        EXPECT_TRUE(result.Output.isEmpty()) << row.FirstLine;
        const QStringList errors = result.Errors.split(u'\n');
        ASSERT_GE(errors.size(), 2) << row.FirstLine;
        EXPECT_EQ(errors[0].toStdString(), row.FirstLine);
        EXPECT_TRUE(errors[1].startsWith(QStringLiteral("usage:"))) << row.FirstLine;
    }
}

TEST_F(Zt9CalcTest, TerminalPromptEditsBreaksAndKeepsHistory) {
    WriteFile(Data.filePath(QStringLiteral("MACRO.DAT")),
              "\\$LOOP\r\nK=0\r\n%WHILE:1\r\nK=K+1\r\n%WEND\r\n\\END\r\n");
    // An answer is its own line, followed by the next prompt.
    const auto answered = [](const QByteArray& text) { return "\r\n" + text + "\r\n> "; };
    {
        RTerminalSession session(WithData({}));
        ASSERT_TRUE(session.Started());
        EXPECT_EQ(session.WaitForPrompt("> "), "> ");
        session.Type("X=2*3\r");
        EXPECT_TRUE(session.WaitForPrompt(answered("6")).endsWith(answered("6")));
        // Editing: the cursor goes left over "2" and a "1" goes in before it.
        session.Type("X+2\x1b[D1\r");
        EXPECT_TRUE(session.WaitForPrompt(answered("18")).endsWith(answered("18")));
        // Ctrl-C at the prompt drops the half-typed line; the next one is calculated alone.
        session.Type("99+");
        session.WaitFor("99+");
        session.Type("\x03");
        session.WaitForPrompt("\n> ");
        session.Type("X\r");
        EXPECT_TRUE(session.WaitForPrompt(answered("6")).endsWith(answered("6")));
        // Ctrl-C while a macro runs breaks the macro, and the prompt comes back.
        const long long idle = CpuTicks(session.Id());
        session.Type("$LOOP\r");
        session.WaitFor("$LOOP\r\n");
        ASSERT_TRUE(WaitForMacroToRun(session.Id(), idle));
        session.Type("\x03");
        EXPECT_TRUE(session.WaitForPrompt("BREAK\r\n> ").endsWith("BREAK\r\n> "));
        session.Type("\x04");
        EXPECT_EQ(session.WaitForExit(), 0);
    }
    EXPECT_TRUE(QFile::exists(Data.filePath(QStringLiteral("CALC_HISTORY.TXT"))));
    EXPECT_FALSE(QFile::exists(Data.filePath(QStringLiteral("SNAPSHOT.DAT"))));

    // The next session finds the earlier lines: three steps up, past X=7 and $LOOP, is X.
    RTerminalSession session(WithData({}));
    ASSERT_TRUE(session.Started());
    session.WaitForPrompt("> ");
    session.Type("X=7\r");
    session.WaitForPrompt(answered("7"));
    session.Type("\x1b[A\x1b[A\x1b[A\r");
    EXPECT_TRUE(session.WaitForPrompt(answered("7")).endsWith(answered("7")));
    session.Type("\x04");
    EXPECT_EQ(session.WaitForExit(), 0);
}

TEST_F(Zt9CalcTest, HistoryIsAPlainTextFileAndAnOlderOneStillLoads) {
    const QString path = Data.filePath(QStringLiteral("CALC_HISTORY.TXT"));
    // As earlier versions left it: libedit's own form, blanks and backslashes escaped.
    WriteFile(path, "_HiStOrY_V2_\nY=4\\040*\\0402\nZ=\\1341\n");
    const auto answered = [](const QByteArray& text) { return "\r\n" + text + "\r\n> "; };
    {
        RTerminalSession session(WithData({}));
        ASSERT_TRUE(session.Started());
        session.WaitForPrompt("> ");
        // Two steps up is the older line, with its blanks back.
        session.Type("\x1b[A\x1b[A\r");
        EXPECT_TRUE(session.WaitForPrompt(answered("8")).endsWith(answered("8")));
        session.Type("A = Y + 1\r");
        EXPECT_TRUE(session.WaitForPrompt(answered("9")).endsWith(answered("9")));
        session.Type("\x04");
        EXPECT_EQ(session.WaitForExit(), 0);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
              QByteArray("\xEF\xBB\xBFY=4 * 2\r\nZ=\\1\r\nY=4 * 2\r\nA = Y + 1\r\n"))
        << "one line each, oldest first, as typed";
    file.close();

    // The plain file is read back as it is; nothing was saved, so Y is 0 again.
    RTerminalSession session(WithData({}));
    ASSERT_TRUE(session.Started());
    session.WaitForPrompt("> ");
    session.Type("\x1b[A\r");
    EXPECT_TRUE(session.WaitForPrompt(answered("1")).endsWith("A = Y + 1" + answered("1")));
    session.Type("\x04");
    EXPECT_EQ(session.WaitForExit(), 0);
}

// A damaged file ends the command with the file's name and line on the error output, in a
// line of its own, however large the damaged item; --save then writes nothing over it.
TEST_F(Zt9CalcTest, MalformedFilesAreRefused) {
    struct Row {
        const char* File;
        QByteArray Bytes;
        const char* Error;
    };
    const Row rows[] = {
        {"SNAPSHOT.DAT", "<VAR>\r\nX,1,2x\r\nY,1x\r\n</VAR>\r\n",
         "SNAPSHOT.DAT line 2: \"X\" is followed by more than one item\n"},
        {"SNAPSHOT.DAT", "<VAR>\r\nX,1" + QByteArray(10000000, '0') + "x\r\n</VAR>\r\n",
         "SNAPSHOT.DAT line 2: \"1000000000000000000000000000000000000000\"... is not a "
         "number\n"},
        {"MACRO.DAT", "$A\r\n\\END\r\n",
         "MACRO.DAT line 1: \"$A\" is no name line (a backslash and a name)\n"},
        {"CONFIG.DAT", "FORMAT,%.2f,kg\r\n",
         "CONFIG.DAT line 1: \"FORMAT\" has more than one value\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Error);
        QTemporaryDir data;
        const QString path = data.filePath(QString::fromLatin1(row.File));
        WriteFile(path, row.Bytes);
        const RunResult result = RunCalc(
            {QStringLiteral("--data"), data.path(), QStringLiteral("--save"), QStringLiteral("1")});
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_TRUE(result.Output.isEmpty());
        EXPECT_EQ(result.Errors,
                  QStringLiteral("zt9-calc: ") + path + QStringLiteral(" line ") +
                      QString::fromUtf8(row.Error).section(QStringLiteral(" line "), 1));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), row.Bytes) << "the file stays as it was";
        EXPECT_EQ(QDir(data.path()).entryList(QDir::Files).size(), 1);
    }
}

// A pipe in the place of a data file would block the command until someone writes to it.
TEST_F(Zt9CalcTest, APipeIsNoDataFile) {
    const QString path = Data.filePath(QStringLiteral("SNAPSHOT.DAT"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path), 0600), 0);
    const RunResult result = RunCalc(WithData({QStringLiteral("1")}));
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Errors,
              QStringLiteral("zt9-calc: Cannot read \"%1\": it is not a regular file\n").arg(path));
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

    const long long idle = CpuTicks(process.processId());
    process.write("$LOOP\n");
    ASSERT_TRUE(process.waitForBytesWritten(10000));
    // The interrupt must come while the macro runs: before that it would end the command.
    ASSERT_TRUE(WaitForMacroToRun(process.processId(), idle));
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
