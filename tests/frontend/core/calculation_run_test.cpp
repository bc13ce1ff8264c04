// The calculation run of lines and macros that call macros: which run on the caller's thread,
// the codes they answer, and what they log.

#include "engine/calc_thread.h"
#include "engine/equation_eval.h"
#include "file_fixture.h"
#include "frontend/core/calculation_run.h"
#include "frontend/core/macro_store.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Run is declared last because its constructor is handed Evaluator and Macros, which must exist by
// then. Macros gets its entries after Run is built, so the tests rely on Run looking at the list
// itself and not at a copy taken at the start. Evaluator keeps variables from line to line, which
// lets a later line read what an earlier one stored.
class CalculationRunTest : public FileFixture {
protected:
    CalculationRunTest() : Run(Evaluator, Macros) {
        PrepareEvaluator(Evaluator, &Pi);
        // $FACT ends its recursion at $1<=1, so $FACT(10) gets there after nine nested calls.
        // $DEEP has no such branch and runs into the nesting limit, while $LOOP repeats until a
        // break is requested. $TWICE reaches $LOOP through another macro.
        Macros = {
            {QStringLiteral("$HYP"), {QStringLiteral("H = SQRT($1^2 + $2^2)")}},
            {QStringLiteral("$FACT"),
             {"%IF:$1<=1", "F=1", "%ELSE", "F=$1*$FACT($1-1)", "%ENDIF", "F=F"}},
            {QStringLiteral("$BAD"), {QStringLiteral("X=")}},
            {QStringLiteral("$DEEP"), {QStringLiteral("$DEEP($1+1)")}},
            {QStringLiteral("$LOOP"), {QStringLiteral("%WHILE:1"), QStringLiteral("%WEND")}},
            {QStringLiteral("$TWICE"), {QStringLiteral("T=2*$LOOP(1)")}},
        };
    }

    // The answer of a line as the window shows it: run on a thread of its own when the run
    // says so, stopped after a moment when stop is set.
    QString Answer(const QString& line, bool stop = false) {
        const RCalculationRun::Outcome outcome = Run.Begin(line);
        LastStep = outcome.Next;
        if (outcome.Next != RCalculationRun::Step::RunMacro)
            return outcome.AnswerText;
        TEquCalc thread(Evaluator, nullptr);
        std::thread stopper;
        // A line that loops for good leaves Execute once a break is requested, so the request has
        // to come from a second thread. The flag carries no other data with it, hence the relaxed
        // store.
        if (stop) {
            stopper = std::thread([this] {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                Evaluator.BreakRequest.store(1, std::memory_order_relaxed);
            });
        }
        thread.Execute();
        // Destroying a joinable std::thread ends the program, and the stopper uses this fixture,
        // so it is joined before returning. Without stop it was never started, and join would
        // throw.
        if (stopper.joinable())
            stopper.join();
        return Run.FinishMacro(thread.RunResult, thread.Fault);
    }

    REquationEval Evaluator{1};
    double Pi = PiValue;
    RMacroList Macros;
    RCalculationRun Run;
    RCalculationRun::Step LastStep = RCalculationRun::Step::Nothing;
};

TEST_F(CalculationRunTest, LinesThatCallMacrosRunLikeMacros) {
    struct Row {
        const char* Line;
        RCalculationRun::Step Next;
        const char* Answer;
        QStringList Messages;
    };
    using Step = RCalculationRun::Step;
    // The rows share one evaluator and their order counts: the second stores 5 in Y, and the last
    // still reads 5 after the errors and the break. $HYP(3) lacks one argument and warns once,
    // $HYP lacks both and warns twice. 1E300 squared would be 1E600, beyond the largest double of
    // about 1.8E308, so that row overflows.
    const Row rows[] = {
        {"1+2", Step::Answer, "3", {}},
        {"Y = $HYP(3, 4)", Step::RunMacro, "5", {}},
        {"Y", Step::Answer, "5", {}},
        {"$FACT(10)", Step::RunMacro, "3628800", {}},
        {"$HYP(3)",
         Step::RunMacro,
         "ERROR F",
         {"? WARNING   Group: 0 Pointer:000005 Missing argument in $HYP"}},
        {"$HYP",
         Step::RunMacro,
         "ERROR F",
         {"? WARNING   Group: 0 Pointer:000000 Missing argument",
          "? WARNING   Group: 0 Pointer:000005 Missing argument"}},
        {"$DEEP(1)",
         Step::RunMacro,
         "ERROR 83",
         {"? ERROR     Group: 0 Pointer:000005 calls nested deeper than 1000 in $DEEP"}},
        {"$HYP(1E300,1)",
         Step::RunMacro,
         "ERROR F",
         {"? FAULT     Group: 0 Floating point overflow"}},
        {"$NOSUCH", Step::Answer, "ERROR 81", {}},
        {"$NOSUCH(1)", Step::Answer, "ERROR 13", {"$NOSUCH(1)", "(E) Unknown macro :$NOSUCH"}},
        {"$", Step::Answer, "ERROR 12", {"$", "(E) Illegal equation (code:12)"}},
        {"1+$BAD", Step::Answer, "ERROR 82", {"X=", "(E) Illegal equation (code:6) in $BAD"}},
        {"$LOOP(1)+1", Step::RunMacro, "BREAK", {}},
        {"Y", Step::Answer, "5", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Line);
        const QString line = QString::fromLatin1(row.Line);
        EXPECT_EQ(Answer(line, line.contains(QStringLiteral("LOOP"))),
                  QString::fromLatin1(row.Answer));
        EXPECT_EQ(LastStep, row.Next);
        // The messages are compared whole, so those of the rows before must be gone by the time a
        // line is answered.
        EXPECT_EQ(Evaluator.HostMessages(), row.Messages);
    }
    EXPECT_EQ(Run.LastAnswer, 5.0) << "errors and breaks keep the last answer";
}

TEST_F(CalculationRunTest, ALineLogsEachMacroItCallsAndItsAnswer) {
    Run.LogPath = PathOf("ZT.LOG");
    EXPECT_EQ(Answer(QStringLiteral("$HYP(3,4)+$HYP(6,8)")), QStringLiteral("15"));
    EXPECT_EQ(Answer(QStringLiteral("$TWICE"), true), QStringLiteral("BREAK"));
    // $HYP is called twice but compiled and listed once, and 5 + 10 gives the answer 15. $TWICE is
    // listed before the $LOOP it calls, and the stopped line leaves no Answer entry. The byte
    // order mark stands once, at the start, although two lines were logged.
    EXPECT_EQ(ReadBytes(Run.LogPath), QByteArray("\xEF\xBB\xBF"
                                                 "Immediate calculation\r\n"
                                                 "___ISN@___PNT:__STATEMENT____________\r\n"
                                                 "     1@000001:  $HYP(3,4)+$HYP(6,8)\r\n"
                                                 "Compiling $HYP\r\n"
                                                 "___ISN@___PNT:__STATEMENT____________\r\n"
                                                 "     1@000001:  H = SQRT($1^2 + $2^2)\r\n"
                                                 "Answer: 15\r\n"
                                                 "Compiling $TWICE\r\n"
                                                 "___ISN@___PNT:__STATEMENT____________\r\n"
                                                 "     1@000001:  T=2*$LOOP(1)\r\n"
                                                 "Compiling $LOOP\r\n"
                                                 "___ISN@___PNT:__STATEMENT____________\r\n"
                                                 "     1@000001:  %WHILE:1\r\n"
                                                 "     2@000004:  %WEND\r\n"));
}

} // namespace
