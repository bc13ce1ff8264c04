/*
 * Feeds single lines to CalculateImmediate and checks the returned code, the messages, the
 * counters, the generated code and the answer in Stack[0]. A line assigns when a plain variable or
 * an array element stands before its "="; otherwise it is an expression in which "=" compares, so
 * PAI=3 answers 0 here although a macro refuses it. Variables and constants outlive a call, while
 * the code and the counters are replaced by the next one.
 */
#include "compiler/immediate.h"
#include "compiler/statement_compiler.h"
#include "compiler_fixture.h"

namespace {

class ImmediateTest : public CompilerFixture {};

struct ImmediateRow {
    QString Line;
    int Result;
    double Answer; // Stack[0] after a run; ignored when nothing ran
    QStringList Messages;
};

// Rows run in order on one evaluator with an array A of 3 elements, so later rows see the
// variables earlier rows set.
TEST_F(ImmediateTest, LinesInOrder) {
    AddArray(QStringLiteral("A"), 3);
    // X stays 5 until X=X+1 makes it 6, so X*2+1 gives 11, and X=>1 gives 1 without storing
    // because "=>" is a comparison. A(2)+1=8 compares as well: its "=" does not follow the element
    // directly, and 7+1 equals 8.
    const ImmediateRow rows[] = {
        {"X=5", 0, 5, {}},
        {"X", 0, 5, {}},
        {"NEW", 0, 0, {}},
        {"X*2+1", 0, 11, {}},
        {"X=>1", 0, 1, {}},
        {"X=X+1", 0, 6, {}},
        {"A(2)=7", 0, 7, {}},
        {"A(2)", 0, 7, {}},
        {"A(2)+1=8", 0, 1, {}},
        {"A(1+1)*2", 0, 14, {}},
        {"5=5", 0, 1, {}},
        {"GLOBAL::X=5", 0, 0, {}},
        {"PAI=3", 0, 0, {}},
        {"SIN(0)", 0, 0, {}},
        {"X=", 6, 0, {"X=", "(E) Illegal equation (code:6)"}},
        {"X==1", 1, 0, {"X==1", "(E) Illegal equation (code:1)"}},
        {"=5", 1, 0, {"=5", "(E) Illegal equation (code:1)"}},
        {"A(2=7", 1, 0, {"A(2=7", "(E) Illegal equation of array index"}},
        {"A(1,2)=7", 1, 0, {"A(1,2)=7", "(E) Illegal equation of array index"}},
        {"A(2)=", 6, 0, {"A(2)=", "(E) Illegal equation (code:6)"}},
        {"B(2)=7", 6, 0, {"B(2)=7", "(E) Illegal equation (code:6)"}},
        {"%PRINT:1", 12, 0, {"%PRINT:1", "(E) Illegal equation (code:12)"}},
        {"(1", 5, 0, {"(1", "(E) Illegal equation (code:5)"}},
        {"R", 0, 0, {}},
        {"1,2", 4, 0, {"1,2", "(E) Illegal equation (code:4)"}},
        {"MAX(1)", 8, 0, {"MAX(1)", "(E) Illegal equation (code:8)"}},
    };
    for (const ImmediateRow& row : rows) {
        Evaluator->Messages.clear();
        // A count that no row expects, so the 0 or 1 checked below proves that the call resets it.
        Evaluator->ErrorCount = 7;
        const int result = CalculateImmediate(*Evaluator, row.Line);
        const std::string context = "line: " + row.Line.toStdString();
        EXPECT_EQ(result, row.Result) << context;
        EXPECT_EQ(Joined(Evaluator->Messages), Joined(row.Messages)) << context;
        EXPECT_EQ(Evaluator->ErrorCount, row.Messages.isEmpty() ? 0 : 1) << context;
        if (row.Messages.isEmpty()) {
            EXPECT_DOUBLE_EQ(Evaluator->Stack[0], row.Answer) << context;
        }
    }
    // The failed lines X= and A(2)= left the earlier values alone. Subscripts start at 1, so A(2)
    // is Data[1].
    EXPECT_EQ(Value("X"), 6);
    EXPECT_EQ(Evaluator->Arrays[0].Data, (std::vector<double>{0, 7, 0}));
    // ‘GLOBAL::X=5’ compared and assigned nothing.
    const int global = Evaluator->FindVariable(REquationEval::GlobalKey("X"));
    // FindVariable gives a number from 1, or 0 for an unknown name, which would make the index
    // below -1.
    ASSERT_GT(global, 0);
    EXPECT_EQ(Evaluator->Variables.at(global - 1).Value, 0);
}

TEST_F(ImmediateTest, AssignmentCodeAndTheCodeFormatExample) {
    FindOrAddLocal(*Evaluator, QStringLiteral("A"));
    FindOrAddLocal(*Evaluator, QStringLiteral("X"));
    // Two constants are already present, so the literal 2 becomes constant 3, which the code holds
    // as FC.
    Evaluator->Constants = {7.0, 8.0};
    Evaluator->Variables[0].Value = 9;
    EXPECT_EQ(CalculateImmediate(*Evaluator, QStringLiteral("X=A/2")), 0);
    EXPECT_EQ(Hex(Code()), QStringLiteral("34 FE 35 FC 22 79 34 FD"));
    EXPECT_EQ(Value("X"), 4.5);

    AddArray(QStringLiteral("B"), 2);
    // An index out of range at run time is a warning, so the result is still 0.
    EXPECT_EQ(CalculateImmediate(*Evaluator, QStringLiteral("B(I)=1")), 0);
    // I is variable 3, the literal constant 4, the array 1; the element index 0 draws a warning.
    EXPECT_EQ(Explain(), (QStringList{"0 LOADVAR 3", "2 LOADCONST 4", "4 STORE 55 1"}));
    EXPECT_EQ(Evaluator->WarningCount, 1);
}

TEST_F(ImmediateTest, ReplacesACompiledMacroAndResetsCounters) {
    CompileMacro(*Evaluator, {"%WHILE:1", "%WEND"});
    Evaluator->ErrorCount = 3;
    Evaluator->WarningCount = 4;
    EXPECT_EQ(CalculateImmediate(*Evaluator, QStringLiteral("2")), 0);
    // The operand is the constant's number, not its value: the macro's literal 1 keeps number 1
    // and the new literal 2 gets number 2.
    EXPECT_EQ(Explain(), (QStringList{"0 LOADCONST 2"}));
    EXPECT_EQ(Evaluator->ErrorCount, 0);
    EXPECT_EQ(Evaluator->WarningCount, 0);
    EXPECT_EQ(Evaluator->Stack[0], 2);
}

} // namespace
