// Traced runs of compiled programs: what the machine tells the trace, statement by statement
// and call by call, with the macro and line the line maps give; that a traced run leaves
// exactly what an untraced one leaves, breaks, faults and warnings included; the places of the
// messages a run adds; and that only a traced decode has a TRACE instruction.

#include "compiler/immediate.h"
#include "compiler/macro_calls.h"
#include "compiler/statement_compiler.h"
#include "compiler_fixture.h"
#include "engine/decoded_program.h"

#include <QMap>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

// Each step as "depth macro:line kind what", the line 1-based as the user counts.
class RRecordingTrace final : public RTraceSink {
public:
    void Traced(const RTraceStep& step) override {
        static const char* const kinds[] = {"stored", "condition", "printed", "returned",
                                            "answer", "call",      "message"};
        QString what;
        if (step.Kind == RTraceStep::RKind::Call) {
            QStringList arguments;
            for (const double value : step.Arguments)
                arguments.append(QString::number(value));
            what = step.Callee + u'(' + arguments.join(u',') + u')';
        } else if (step.Kind == RTraceStep::RKind::Message) {
            what = step.Text;
        } else {
            what = QString::number(step.Value);
        }
        Steps.append(QStringLiteral("%1 %2:%3 %4 %5")
                         .arg(step.Depth)
                         .arg(step.Macro)
                         .arg(step.Line + 1)
                         .arg(QLatin1String(kinds[static_cast<int>(step.Kind)]), what));
        if (OnStep)
            OnStep(step);
    }

    QStringList Steps;
    std::function<void(const RTraceStep&)> OnStep;
};

class TraceRunTest : public CompilerFixture {
protected:
    void SetUp() override {
        CompilerFixture::SetUp();
        AddArray(QStringLiteral("A"), 3);
        Library.Macros = {
            {"$C", {"W=$1"}},
            {"$FACT",
             {"# the factorial", "%IF:$1<=1", "  F = 1", "%ELSE", "  F = $1 * $FACT($1 - 1)",
              "%ENDIF", "F = F"}},
            {"$W", {"B=1", "B=B/0   # a warning", "%PRINT:B"}},
            {"$DEEP", {"X = $DEEP($1 + 1)"}},
            {"$BIG", {"Z=1E300", "Z=Z*Z"}},
        };
    }

    void Macro(const QString& name, const QStringList& lines) {
        Library.Macros[name] = lines;
        Evaluator->Messages.clear();
        Evaluator->ErrorCount = 0;
        CompileMacroProgram(*Evaluator, name, lines, Library);
        ASSERT_EQ(Evaluator->ErrorCount, 0) << Joined(Evaluator->Messages);
    }

    void Line(const QString& line) {
        Evaluator->Messages.clear();
        ASSERT_EQ(CompileLineProgram(*Evaluator, line, Library), 0);
        ASSERT_EQ(Evaluator->ErrorCount, 0) << Joined(Evaluator->Messages);
    }

    int TracedRun() {
        Evaluator->Trace = &Trace;
        Evaluator->WarningCount = 0;
        const int result = Evaluator->Run();
        Evaluator->Trace = nullptr;
        return result;
    }

    RMacroTable Library;
    RRecordingTrace Trace;
};

TEST_F(TraceRunTest, EachStatementTellsWhatItDid) {
    Macro("$M", {"X = 2", "%IF: X > 1", "  Y = X * 3", "%ELSEIF: X < 0", "  Y = -1", "%ELSE",
                 "  Y = 0", "%ENDIF", "K = 0", "%WHILE: K < 2", "  K = K + &", "      1", "%WEND",
                 "A(K) = 7", "GLOBAL::G = K", "%PRINT: Y", "$C(4)", "Z = $C(5) + 1"});
    ASSERT_EQ(TracedRun(), REquationEval::RunEnded);
    EXPECT_EQ(Trace.Steps,
              QStringList({"0 $M:1 stored 2", "0 $M:2 condition 1", "0 $M:3 stored 6",
                           "0 $M:9 stored 0", "0 $M:10 condition 1", "0 $M:11 stored 1",
                           "0 $M:10 condition 1", "0 $M:11 stored 2", "0 $M:10 condition 0",
                           "0 $M:14 stored 7", "0 $M:15 stored 2", "0 $M:16 printed 6",
                           "0 $M:17 call $C(4)", "1 $C:1 stored 4", "0 $M:17 returned 4",
                           "0 $M:18 call $C(5)", "1 $C:1 stored 5", "0 $M:18 stored 6"}));
    EXPECT_EQ(Value("Z"), 6);
    EXPECT_EQ(Evaluator->Arrays.at(0).Data.at(1), 7);
}

// A typed line tells its calls and its answer; the calls nest by depth, each with the values
// it passes.
TEST_F(TraceRunTest, CallsNestByDepth) {
    Line("$FACT(3)*2");
    ASSERT_EQ(TracedRun(), REquationEval::RunEnded);
    EXPECT_EQ(Trace.Steps,
              QStringList({"0 :1 call $FACT(3)", "1 $FACT:2 condition 0", "1 $FACT:5 call $FACT(2)",
                           "2 $FACT:2 condition 0", "2 $FACT:5 call $FACT(1)",
                           "3 $FACT:2 condition 1", "3 $FACT:3 stored 1", "3 $FACT:7 stored 1",
                           "2 $FACT:5 stored 2", "2 $FACT:7 stored 2", "1 $FACT:5 stored 6",
                           "1 $FACT:7 stored 6", "0 :1 answer 12"}));

    // A line without calls tells its answer alone.
    Trace.Steps.clear();
    Line("X=6*7");
    ASSERT_EQ(TracedRun(), REquationEval::RunEnded);
    EXPECT_EQ(Trace.Steps, QStringList({"0 :1 answer 42"}));
}

// Warnings and the call too deep go to the trace as they are added, and every message the run
// adds notes its macro and line for the error detail.
TEST_F(TraceRunTest, MessagesOfARunNoteTheirPlaces) {
    Line("$W(1)+$1");
    ASSERT_EQ(TracedRun(), REquationEval::RunEnded);
    const QString divide = "? WARNING   Group: 0 Pointer:000009 divide by zero in $W";
    const QString printed = ">DEBUG_INFO Group: 0 Pointer:000015 Value: 1.00000000E+10 in $W";
    const QString missing = "? WARNING   Group: 0 Pointer:000005 Missing argument";
    EXPECT_EQ(Evaluator->Messages, QStringList({divide, printed, missing}));
    EXPECT_EQ(Trace.Steps,
              QStringList({"0 :1 call $W(1)", "1 $W:1 stored 1", "1 $W:2 message " + divide,
                           "1 $W:2 stored 1e+10", "1 $W:3 printed 1e+10", "0 :1 message " + missing,
                           "0 :1 answer 1e+10"}));
    std::vector<std::tuple<qsizetype, QString, int>> places;
    for (const RMessagePlace& place : Evaluator->MessagePlaces)
        places.emplace_back(place.Message, place.Macro, place.Line);
    EXPECT_EQ(places, (std::vector<std::tuple<qsizetype, QString, int>>{
                          {0, "$W", 1}, {1, "$W", 2}, {2, "", 0}}));

    Trace.Steps.clear();
    Line("$DEEP(1)");
    ASSERT_EQ(TracedRun(), REquationEval::RunTooDeep);
    EXPECT_EQ(Trace.Steps.last(),
              "1000 $DEEP:1 message ? ERROR     Group: 0 Pointer:000005 calls nested deeper than "
              "1000 in $DEEP");
    ASSERT_EQ(Evaluator->MessagePlaces.size(), 1U);
    EXPECT_EQ(Evaluator->MessagePlaces[0].Macro, "$DEEP");
}

// Everything a run leaves behind, bit for bit.
struct ROutcome {
    int Result = -1;
    QString Fault;
    std::vector<double> Stack;
    std::vector<double> Variables;
    std::vector<double> Elements;
    QStringList Messages;
    std::int32_t Warnings = 0;

    bool operator==(const ROutcome& other) const {
        const auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
            return a.size() == b.size() &&
                   (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
        };
        return Result == other.Result && Fault == other.Fault && same(Stack, other.Stack) &&
               same(Variables, other.Variables) && same(Elements, other.Elements) &&
               Messages == other.Messages && Warnings == other.Warnings;
    }
};

TEST_F(TraceRunTest, ATracedRunLeavesWhatAnUntracedOneLeaves) {
    const QString lines[] = {"$FACT(12)",    "$W(2)*$C(3)",    "$DEEP(0)",      "$BIG+1",
                             "$C($FACT(4))", "A($C(2))=$C(9)", "$FACT(3)/$C(0)"};
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        ROutcome outcomes[2];
        for (const bool traced : {false, true}) {
            Reset();
            AddArray(QStringLiteral("A"), 3);
            Line(line);
            ROutcome& out = outcomes[traced ? 1 : 0];
            Evaluator->Trace = traced ? &Trace : nullptr;
            Evaluator->WarningCount = 0;
            try {
                out.Result = Evaluator->Run();
            } catch (const std::exception& fault) {
                out.Fault = QString::fromUtf8(fault.what());
            }
            Evaluator->Trace = nullptr;
            out.Stack.assign(Evaluator->Stack.begin(),
                             Evaluator->Stack.begin() + std::max(Evaluator->StackTop, 1));
            for (const RLocalVar& variable : Evaluator->Variables)
                out.Variables.push_back(variable.Value);
            out.Elements = Evaluator->Arrays.at(0).Data;
            out.Messages = Evaluator->Messages;
            out.Warnings = Evaluator->WarningCount;
        }
        EXPECT_TRUE(outcomes[0] == outcomes[1]) << Joined(outcomes[1].Messages);
    }
}

// A break asked for while the trace is deep in calls stops the run as it stops one untraced:
// at the next call or jump taken, every caller with it.
TEST_F(TraceRunTest, ABreakAtDepthStopsTheTracedRun) {
    Line("$FACT(50)");
    Trace.OnStep = [this](const RTraceStep& step) {
        if (step.Depth == 5)
            Evaluator->BreakRequest.store(1, std::memory_order_relaxed);
    };
    EXPECT_EQ(TracedRun(), REquationEval::RunBroken);
    EXPECT_TRUE(Trace.Steps.last().startsWith("5 $FACT:")) << Trace.Steps.last().toStdString();
    // The first part holds what the line had pushed: the outermost call's argument.
    EXPECT_EQ(Evaluator->StackTop, 1);
}

// The untraced decode is the one the machine always ran: no TRACE anywhere, and its fused
// instructions; the traced decode sets a TRACE in front of each effect, which keeps apart the
// instructions it stands between.
TEST_F(TraceRunTest, OnlyATracedDecodeHasTraceInstructions) {
    Macro("$M", {"X = Y + 1", "%IF: X > 1", "$C(X)", "%ENDIF"});
    RDecodedProgram program;
    program.Decode(*Evaluator, Code());
    EXPECT_EQ(DisassembleDecoded(program.Instructions()),
              QStringList({"0 PUSH_PUSH_ADD_STORE", "2 PUSH_ADD_STORE", "4 ADD_STORE",
                           "5 STORERESERVED", "8 PUSH_PUSH_GT_JUMPFALSE", "10 PUSH_GT_JUMPFALSE",
                           "12 GT_JUMPFALSE", "13 JUMPBACKFALSE", "15 LOADRESERVED", "17 CALLMACRO",
                           "20 DROP", "0 LOADARGSLOT", "2 STORERESERVED"}));
    Evaluator->Trace = &Trace;
    program.Decode(*Evaluator, Code());
    Evaluator->Trace = nullptr;
    EXPECT_EQ(DisassembleDecoded(program.Instructions()),
              QStringList({"0 PUSH_PUSH_ADD", "2 PUSH_ADD", "4 ADD", "5 TRACE", "5 STORERESERVED",
                           "8 LOADRESERVED", "10 LOADRESERVED", "12 GT", "13 TRACE",
                           "13 JUMPBACKFALSE", "15 LOADRESERVED", "17 TRACE", "17 CALLMACRO",
                           "20 TRACE", "20 DROP", "0 LOADARGSLOT", "2 TRACE", "2 STORERESERVED"}));
}

} // namespace
