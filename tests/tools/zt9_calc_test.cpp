// zt9-calc run as a user runs it: lines in, answer rows out.

#include "frontend/core/data_folder_lock.h"
#include "tests/support/qt_print.h"
#include "tests/support/run_program.h"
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

QStringList OutputLines(const QString& text) {
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

RunResult RunCalc(const QStringList& arguments, const QByteArray& input = QByteArray()) {
    const RSeparateRun run =
        RunProgramWithInput(QStringLiteral(ZT9_CALC_PATH), arguments, input, 60000);
    return {run.ExitCode, OutputLines(run.Output), run.Errors};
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

TEST_F(Zt9CalcTest, LinesAndMacrosCallMacros) {
    WriteFile(Data.filePath(QStringLiteral("MACRO.DAT")),
              "\\$HYP\r\nH=SQRT($1^2+$2^2)\r\n\\END\r\n"
              "\\$FIB\r\n%IF:$1<2\r\nR=$1\r\n%ELSE\r\nR=$FIB($1-1)+$FIB($1-2)\r\n%ENDIF\r\n"
              "\\END\r\n"
              "\\$DEEP\r\n$DEEP\r\n\\END\r\n"
              "\\$USE\r\n$HYP(5,12)\r\n\\END\r\n");
    const RunResult result = RunCalc(WithData({QStringLiteral("--messages")}),
                                     "Y = $HYP(3, 4)\nH\n$FIB(20)\n$USE\n$DEEP\n$NOSUCH(1)\n");
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Output,
              QStringList({"5", "5", "6765", "13", "ERROR 83",
                           "| ? ERROR     Group: 0 Pointer:000000 calls nested deeper than 1000 "
                           "in $DEEP",
                           "ERROR 13", "| $NOSUCH(1)", "| (E) Unknown macro :$NOSUCH"}));

    // --explain shows a call by the macro's name, and then the code of each macro called.
    const RunResult explained = RunCalc(WithData({QStringLiteral("--explain")}), "$HYP(3,4)\n");
    EXPECT_EQ(explained.Output,
              QStringList({"5", "# 0 LOADCONST 1", "# 2 LOADCONST 2", "# 4 CALLMACRO 2 $HYP",
                           "# $HYP:", "# 0 LOADARG 1", "# 2 LOADCONST 3", "# 4 IPOW",
                           "# 5 LOADARG 2", "# 7 LOADCONST 4", "# 9 IPOW", "# 10 ADD",
                           "# 11 CALL SQRT", "# 13 STORE 52 1"}));
}

// --trace prints each statement as it runs, before the answer: the macro and line, the statement
// as written and what it did, calls indented, a warning where it happened. --messages still
// prints the messages as they are.
TEST_F(Zt9CalcTest, TracePrintsEachStatementAsItRuns) {
    WriteFile(Data.filePath(QStringLiteral("MACRO.DAT")),
              "\\$HYP\r\n# the hypotenuse\r\nH = SQRT($1^2 + $2^2)   # Pythagoras\r\n\\END\r\n"
              "\\$SUM\r\nI = 0\r\nS = 1/I\r\n%WHILE: I < 2\r\n  I = I + &\r\n    1\r\n"
              "  %PRINT: I*10\r\n%WEND\r\n$HYP(I, 0)\r\n\\END\r\n");
    const RunResult result =
        RunCalc(WithData({QStringLiteral("--trace"), QStringLiteral("--messages"),
                          QStringLiteral("Y = 2 * $HYP(3, 4)"), QStringLiteral("$SUM")}));
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Output,
              QStringList({"+ line  Y = 2 * $HYP(3, 4)  -> calls $HYP(3, 4)",
                           "+   $HYP:2  H = SQRT($1^2 + $2^2)  -> 5",
                           "+ line  Y = 2 * $HYP(3, 4)  -> 10",
                           "10",
                           "+ $SUM:1  I = 0  -> 0",
                           "+ $SUM:2  ? WARNING   Group: 0 Pointer:000009 divide by zero",
                           "+ $SUM:2  S = 1/I  -> 10000000000",
                           "+ $SUM:3  %WHILE: I < 2  -> true",
                           "+ $SUM:4  I = I + 1  -> 1",
                           "+ $SUM:6  %PRINT: I*10  -> 10",
                           "+ $SUM:3  %WHILE: I < 2  -> true",
                           "+ $SUM:4  I = I + 1  -> 2",
                           "+ $SUM:6  %PRINT: I*10  -> 20",
                           "+ $SUM:3  %WHILE: I < 2  -> false",
                           "+ $SUM:8  $HYP(I, 0)  -> calls $HYP(2, 0)",
                           "+   $HYP:2  H = SQRT($1^2 + $2^2)  -> 2",
                           "+ $SUM:8  $HYP(I, 0)  -> 2",
                           "ERROR F",
                           "| ? WARNING   Group: 0 Pointer:000009 divide by zero",
                           "| >DEBUG_INFO Group: 0 Pointer:000033 Value: 1.00000000E+01",
                           "| >DEBUG_INFO Group: 0 Pointer:000033 Value: 2.00000000E+01"}))
        << result.Output.join(u'\n').toStdString();
}

// A trace stops after 10000 lines and says so; the run goes on to its answer, and the next
// calculation has a trace of its own.
TEST_F(Zt9CalcTest, TraceStopsAfterItsLimitAndTheRunGoesOn) {
    WriteFile(Data.filePath(QStringLiteral("MACRO.DAT")),
              "\\$LONG\r\nK=0\r\n%WHILE:K<6000\r\nK=K+1\r\n%WEND\r\nK=K\r\n\\END\r\n");
    const RunResult result = RunCalc(WithData({QStringLiteral("--trace")}), "$LONG\n1+1\n");
    EXPECT_EQ(result.ExitCode, 0);
    ASSERT_EQ(result.Output.size(), 10000 + 1 + 1 + 2);
    EXPECT_EQ(result.Output[0], "+ $LONG:1  K=0  -> 0");
    EXPECT_EQ(result.Output[9998], "+ $LONG:3  K=K+1  -> 4999");
    EXPECT_EQ(result.Output[9999], "+ $LONG:2  %WHILE:K<6000  -> true");
    EXPECT_EQ(result.Output[10000], "+ ... the trace stopped after 10000 lines; the run went on");
    EXPECT_EQ(result.Output[10001], "6000");
    EXPECT_EQ(result.Output.mid(10002), QStringList({"+ line  1+1  -> 2", "2"}));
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
        {{QStringLiteral("--trace=1")}, "zt9-calc: option --trace takes no value"},
        {{QStringLiteral("--list=all")}, "zt9-calc: option --list takes no value"},
        {{QStringLiteral("--import")}, "zt9-calc: option --import needs a value"},
        {{QStringLiteral("--export=a"), QStringLiteral("--export=b")},
         "zt9-calc: option --export may be given once"},
        {{QStringLiteral("--import=-"), QStringLiteral("--import"), QStringLiteral("-")},
         "zt9-calc: standard input can be imported once"},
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
        {"MACRO.DAT", QByteArray("\\$A\r\n\\END\r\n\0\0\0\0", 13),
         "MACRO.DAT line 3: the line holds NUL bytes: the file is damaged\n"},
        {"CONFIG.DAT", "LOG,yes\r\n", "CONFIG.DAT line 1: \"yes\" is not an integer\n"},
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

// Files as earlier versions wrote them load; --save writes the sections of SNAPSHOT.DAT it
// does not read back as they were, and leaves the other files alone.
TEST_F(Zt9CalcTest, FilesOfEarlierVersionsLoadAndSaveKeepsWhatItDoesNotRead) {
    const QByteArray theme = "<THEME>\r\ndark\r\n</THEME>\r\n";
    WriteFile(Data.filePath(QStringLiteral("SNAPSHOT.DAT")),
              "<VERSION>\r\n01000000\r\n</VERSION>\r\n" + theme + "<VAR>\r\nR,2\r\n</VAR>\r\n");
    const QByteArray macros = "$AREA\r\nA=PAI*R^2\r\n\\END\r\n";
    WriteFile(Data.filePath(QStringLiteral("MACRO.DAT")), macros);
    const QByteArray config = "X,10\r\nTHEME,dark\r\nFORMAT,%.3f m\r\n";
    WriteFile(Data.filePath(QStringLiteral("CONFIG.DAT")), config);

    const RunResult result = RunCalc(
        WithData({QStringLiteral("--save"), QStringLiteral("$AREA"), QStringLiteral("S=A")}));
    EXPECT_EQ(result.ExitCode, 0) << result.Errors.toStdString();
    EXPECT_EQ(result.Output, QStringList({QStringLiteral("12.566 M"), QStringLiteral("12.566 M")}));
    QFile snapshot(Data.filePath(QStringLiteral("SNAPSHOT.DAT")));
    ASSERT_TRUE(snapshot.open(QIODevice::ReadOnly));
    const QByteArray saved = snapshot.readAll();
    EXPECT_TRUE(saved.contains("\r\nR,2\r\nA,12.5663706143592\r\nS,12.5663706143592\r\n"))
        << saved.toStdString();
    EXPECT_TRUE(saved.endsWith("</ARRAY>\r\n" + theme)) << saved.toStdString();
    QFile macroFile(Data.filePath(QStringLiteral("MACRO.DAT")));
    ASSERT_TRUE(macroFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(macroFile.readAll(), macros);
    QFile configFile(Data.filePath(QStringLiteral("CONFIG.DAT")));
    ASSERT_TRUE(configFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(configFile.readAll(), config);
}

// --save holds the data folder's lock from before it reads the files until it has written
// them. While the window (or another zt9-calc --save) holds it, --save says who does and ends
// before it calculates, and no file changes; a run without --save only reads, and runs.
TEST_F(Zt9CalcTest, SaveIsRefusedWhileTheWindowHoldsTheDataFolder) {
    const QByteArray snapshot = "<VAR>\r\nX,1\r\n</VAR>\r\n";
    WriteFile(Data.filePath(QStringLiteral("SNAPSHOT.DAT")), snapshot);
    const QString folder = QDir::toNativeSeparators(QDir(Data.path()).absolutePath());
    struct Row {
        RDataFolderLock::RHolder Holder;
        QString Error;
    };
    const Row rows[] = {
        {RDataFolderLock::RHolder::Window,
         QStringLiteral("zt9-calc: the ZT-9 calculator (process %1) is running on the data "
                        "folder %2, and its OFF would write over what --save writes; switch it "
                        "off first, or leave out --save\n")
             .arg(::getpid())
             .arg(folder)},
        {RDataFolderLock::RHolder::Calc,
         QStringLiteral("zt9-calc: another zt9-calc (process %1) is using the data "
                        "folder %2; try again when it has ended\n")
             .arg(::getpid())
             .arg(folder)},
    };
    for (const Row& row : rows) {
        RDataFolderLock holder(Data.path());
        ASSERT_EQ(holder.TryLock(row.Holder), RFileLock::RResult::Locked);
        RunResult result = RunCalc(WithData({QStringLiteral("--save"), QStringLiteral("X=2")}));
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_TRUE(result.Output.isEmpty()) << "nothing is calculated";
        EXPECT_EQ(result.Errors, row.Error);
        QFile file(Data.filePath(QStringLiteral("SNAPSHOT.DAT")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), snapshot);
        EXPECT_EQ(QDir(Data.path()).entryList(QDir::Files), QStringList{"SNAPSHOT.DAT"});

        result = RunCalc(WithData({QStringLiteral("X+1")}));
        EXPECT_EQ(result.ExitCode, 0);
        EXPECT_EQ(result.Output, QStringList({QStringLiteral("2")}));
    }
    const QStringList nothingLeft =
        QDir(Data.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(nothingLeft, QStringList{"SNAPSHOT.DAT"}) << "the lock is gone with its holders";
}

// While zt9-calc --save runs, the window cannot take the data folder, and learns that zt9-calc
// holds it; when it ends, the folder is free and no lock file is left.
TEST_F(Zt9CalcTest, SaveHoldsTheDataFolderUntilItEnds) {
    QProcess process;
    process.start(QStringLiteral(ZT9_CALC_PATH), WithData({QStringLiteral("--save")}));
    ASSERT_TRUE(process.waitForStarted(10000));
    // An answer proves the files are read, so the lock is held.
    process.write("X=5\n");
    ASSERT_TRUE(process.waitForReadyRead(30000));
    ASSERT_EQ(process.readLine().trimmed(), "5");

    RDataFolderLock window(Data.path());
    EXPECT_EQ(window.TryLock(RDataFolderLock::RHolder::Window), RFileLock::RResult::HeldElsewhere);
    EXPECT_EQ(window.Holder().Holder, RDataFolderLock::RHolder::Calc);
    EXPECT_EQ(window.Holder().Process, process.processId());

    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(window.Path()));
    EXPECT_EQ(window.TryLock(RDataFolderLock::RHolder::Window), RFileLock::RResult::Locked);
    window.Unlock();
    EXPECT_EQ(RunCalc(WithData({QStringLiteral("X")})).Output, QStringList({"5"}));
}

// A data folder whose lock cannot be taken is not saved to: nothing would keep the window's
// OFF from writing over it.
TEST_F(Zt9CalcTest, SaveNeedsTheDataFolderLock) {
    const QString lockPath = RDataFolderLock(Data.path()).Path();
    ASSERT_TRUE(QDir().mkdir(lockPath));
    const RunResult result = RunCalc(WithData({QStringLiteral("--save"), QStringLiteral("X=2")}));
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_TRUE(result.Output.isEmpty());
    EXPECT_EQ(result.Errors,
              QStringLiteral("zt9-calc: cannot lock the data folder %1 (its lock file %2 cannot "
                             "be opened)\n")
                  .arg(QDir::toNativeSeparators(QDir(Data.path()).absolutePath()),
                       QDir::toNativeSeparators(lockPath)));
    EXPECT_FALSE(QFile::exists(Data.filePath(QStringLiteral("SNAPSHOT.DAT"))));
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// --import merges a macro file into MACRO.DAT by name, saying for each macro what it did, as
// the configuration dialog does; --list names the macros; --export writes them in the import
// format, and an import of that file in another data folder gives the same MACRO.DAT.
TEST_F(Zt9CalcTest, ImportMergesListNamesAndExportReadsBackUnchanged) {
    WriteFile(Data.filePath(QStringLiteral("MACRO.DAT")),
              "\\$KEEP\r\nK=1\r\n\\END\r\n\\$AB\r\nOLD=1\r\n\\END\r\n");
    QTemporaryDir files;
    const QString shared = files.filePath(QStringLiteral("shared.txt"));
    WriteFile(shared, "Macros from a friend, with a note outside the blocks.\n"
                      "\\$ab\n# sum of the arguments\n\n    S = $1 + $2\n\\end\n"
                      "\\$NEW\n%print: 1\ny = 2 # a comment, then a long line\nZ = " +
                          QByteArray("1+").repeated(150) + "1\n\\END\n");
    RunResult result = RunCalc(WithData({QStringLiteral("--import"), shared}));
    EXPECT_EQ(result.ExitCode, 0) << result.Errors.toStdString();
    EXPECT_EQ(result.Output, QStringList({"$AB replaced", "$NEW inserted"}));
    EXPECT_TRUE(result.Errors.isEmpty());
    const QByteArray merged = "\xEF\xBB\xBF\\$KEEP\r\nK=1\r\n\\END\r\n"
                              "\\$AB\r\n# SUM OF THE ARGUMENTS\r\n\r\n    S = $1 + $2\r\n"
                              "\\END\r\n\\$NEW\r\n%PRINT: 1\r\nY = 2 # A COMMENT, THEN A "
                              "LONG LINE\r\nZ = " +
                              QByteArray("1+").repeated(150) + "1\r\n\\END\r\n";
    EXPECT_EQ(ReadFile(Data.filePath(QStringLiteral("MACRO.DAT"))), merged);

    // Lines given with the options are calculated with the merged macros.
    result = RunCalc(WithData({QStringLiteral("--import"), shared, QStringLiteral("--list"),
                               QStringLiteral("$AB(2, 3)")}));
    EXPECT_EQ(result.Output,
              QStringList({"$AB replaced", "$NEW replaced", "$KEEP", "$AB", "$NEW", "5"}));

    const QString exported = files.filePath(QStringLiteral("exported.txt"));
    result = RunCalc(WithData({QStringLiteral("--export"), exported}));
    EXPECT_EQ(result.ExitCode, 0) << result.Errors.toStdString();
    EXPECT_TRUE(result.Output.isEmpty());
    EXPECT_TRUE(result.Errors.isEmpty()) << result.Errors.toStdString();
    EXPECT_EQ(ReadFile(exported), merged);

    QTemporaryDir other;
    result =
        RunCalc({QStringLiteral("--data"), other.path(), QStringLiteral("--import"), exported});
    EXPECT_EQ(result.Output, QStringList({"$KEEP inserted", "$AB inserted", "$NEW inserted"}));
    EXPECT_EQ(ReadFile(other.filePath(QStringLiteral("MACRO.DAT"))), merged);

    // Standard output and input, for text to paste elsewhere and text pasted in.
    result = RunCalc(WithData({QStringLiteral("--export"), QStringLiteral("-")}));
    const QByteArray plain = QByteArray(merged).remove(0, 3).replace("\r\n", "\n");
    EXPECT_EQ(result.Output.join(u'\n').toUtf8() + '\n', plain);
    QTemporaryDir pasted;
    result = RunCalc({QStringLiteral("--data"), pasted.path(), QStringLiteral("--import"),
                      QStringLiteral("-"), QStringLiteral("--list")},
                     "some mail text\n> quoted\n" + plain + "-- \nsignature\n");
    EXPECT_EQ(result.Output, QStringList({"$KEEP inserted", "$AB inserted", "$NEW inserted",
                                          "$KEEP", "$AB", "$NEW"}));
    EXPECT_EQ(ReadFile(pasted.filePath(QStringLiteral("MACRO.DAT"))), merged);
}

// Every file is read before anything is merged: one that cannot be read leaves MACRO.DAT as
// it was, and nothing is calculated.
TEST_F(Zt9CalcTest, ImportOfAFileThatCannotBeReadChangesNothing) {
    const QByteArray macros = "\\$A\r\nA=1\r\n\\END\r\n";
    WriteFile(Data.filePath(QStringLiteral("MACRO.DAT")), macros);
    QTemporaryDir files;
    const QString good = files.filePath(QStringLiteral("good.txt"));
    WriteFile(good, "\\$A\nA=2\n\\END\n");
    const QString binary = files.filePath(QStringLiteral("binary.txt"));
    WriteFile(binary, QByteArray("\\$B\n\0\n", 6));
    struct Row {
        QString File;
        QString Error;
    };
    const Row rows[] = {
        {files.filePath(QStringLiteral("missing.txt")), "The file does not exist."},
        {binary, "The file is not a text file."},
        {files.path(), "This is a folder, not a file."},
    };
    for (const Row& row : rows) {
        const RunResult result =
            RunCalc(WithData({QStringLiteral("--import"), good, QStringLiteral("--import"),
                              row.File, QStringLiteral("1+1")}));
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_TRUE(result.Output.isEmpty()) << result.Output.join(u'|').toStdString();
        EXPECT_EQ(result.Errors,
                  QStringLiteral("zt9-calc: Macro load error: %1: %2\n").arg(row.File, row.Error));
        EXPECT_EQ(ReadFile(Data.filePath(QStringLiteral("MACRO.DAT"))), macros);
    }
}

TEST_F(Zt9CalcTest, ExportSaysWhatCannotBeWrittenOrWillReadBackChanged) {
    WriteFile(Data.filePath(QStringLiteral("MACRO.DAT")),
              "\\$Area\r\nA=1\r\n\\END\r\n\\$B\r\nB=1 # caf\xC3\xA9\r\n\\END\r\n"
              "\\$C\r\nC=1\r\n\\END\r\n");
    QTemporaryDir files;
    RunResult result =
        RunCalc(WithData({QStringLiteral("--export"), files.filePath(QStringLiteral("out.txt"))}));
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Errors,
              "zt9-calc: an import turns small letters into capitals and characters the "
              "display cannot show into ? or a look-alike it can show, so these macros read "
              "back changed: $Area, $B\n");
    EXPECT_TRUE(QFile::exists(files.filePath(QStringLiteral("out.txt"))));

    const QString nowhere = files.filePath(QStringLiteral("no/folder/out.txt"));
    result = RunCalc(WithData({QStringLiteral("--export"), nowhere}));
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_TRUE(
        result.Errors.startsWith(QStringLiteral("zt9-calc: Cannot write \"%1\": ").arg(nowhere)))
        << result.Errors.toStdString();
}

// The macro options hold the data folder as --save does: while the window holds it, each says
// why it will not run, and no file changes.
TEST_F(Zt9CalcTest, MacroOptionsAreRefusedWhileTheWindowHoldsTheDataFolder) {
    const QByteArray macros = "\\$A\r\nA=1\r\n\\END\r\n";
    WriteFile(Data.filePath(QStringLiteral("MACRO.DAT")), macros);
    QTemporaryDir files;
    const QString file = files.filePath(QStringLiteral("m.txt"));
    WriteFile(file, "\\$B\nB=1\n\\END\n");
    const QString calculator =
        QStringLiteral("zt9-calc: the ZT-9 calculator (process %1) is running on the data "
                       "folder %2, and ")
            .arg(::getpid())
            .arg(QDir::toNativeSeparators(QDir(Data.path()).absolutePath()));
    const QString readers = calculator + "MACRO.DAT holds its macros only from its OFF on; "
                                         "switch it off first, or use Export MACRO in its "
                                         "Configuration dialog\n";
    struct Row {
        QStringList Arguments;
        QString Error;
    };
    const Row rows[] = {
        {{QStringLiteral("--import"), file},
         calculator + "would neither see the imported macros nor keep them; switch it off "
                      "first, or use Import MACRO in its Configuration dialog\n"},
        {{QStringLiteral("--list")}, readers},
        {{QStringLiteral("--export"), files.filePath(QStringLiteral("out.txt"))}, readers},
    };
    RDataFolderLock window(Data.path());
    ASSERT_EQ(window.TryLock(RDataFolderLock::RHolder::Window), RFileLock::RResult::Locked);
    for (const Row& row : rows) {
        const RunResult result = RunCalc(WithData(row.Arguments));
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_TRUE(result.Output.isEmpty());
        EXPECT_EQ(result.Errors, row.Error);
    }
    EXPECT_EQ(ReadFile(Data.filePath(QStringLiteral("MACRO.DAT"))), macros);
    EXPECT_FALSE(QFile::exists(files.filePath(QStringLiteral("out.txt"))));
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

// Ctrl-C stops the running calculation, a macro or a line that calls one 100 calls deep where
// it loops, with every caller; the next lines go on with what the break left.
TEST_F(Zt9CalcTest, InterruptBreaksTheRunAtAnyDepthAndTheNextLineGoesOn) {
    struct Row {
        const char* Macros;
        const char* Line;
        const char* After;
        QStringList Expected;
    };
    const Row rows[] = {
        {"\\$LOOP\r\nK=0\r\n%WHILE:1\r\nK=K+1\r\n%WEND\r\n\\END\r\n", "$LOOP\n", "K>0\n", {"1"}},
        {"\\$SPIN\r\n%IF:$1>0\r\nD=$1\r\nX=$SPIN($1-1)\r\n%ELSE\r\n%WHILE:1\r\n%WEND\r\n"
         "%ENDIF\r\n\\END\r\n",
         "Y=1+$SPIN(100)\n",
         "D\nY\n",
         {"1", "0"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Line);
        WriteFile(Data.filePath(QStringLiteral("MACRO.DAT")), row.Macros);
        QProcess process;
        process.start(QStringLiteral(ZT9_CALC_PATH), WithData({}));
        ASSERT_TRUE(process.waitForStarted(10000));

        // An answer proves the command is up and its handler installed.
        process.write("1+1\n");
        ASSERT_TRUE(process.waitForReadyRead(30000));
        ASSERT_EQ(process.readLine().trimmed(), "2");

        const long long idle = CpuTicks(process.processId());
        process.write(row.Line);
        ASSERT_TRUE(process.waitForBytesWritten(10000));
        // The interrupt must come while the macro runs: before that it would end the command.
        ASSERT_TRUE(WaitForMacroToRun(process.processId(), idle));
        ::kill(static_cast<pid_t>(process.processId()), SIGINT);
        ASSERT_TRUE(process.waitForReadyRead(30000));
        EXPECT_EQ(process.readLine().trimmed(), "BREAK");

        process.write(row.After);
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_EQ(OutputLines(QString::fromUtf8(process.readAll())), row.Expected);
    }
}

} // namespace
