/*
 * Builds small byte-code programs with RByteCodeBuilder, runs them through REquationEval::Run and
 * compares what is left behind: the return value, the stack, the variables and arrays, the warning
 * count and the message texts. Single operations go through tables fed to RunOperationRows, which
 * uses a new evaluator per row; tests that need variables, arrays, host cells or loops share the
 * evaluator of a fixture. The builder appends to the code of a group, so a test that wants a
 * different program in the same evaluator clears that code first. Names, cells and arrays are set
 * up before the Run that uses them. The later tests cover runs that end early: a break request, a
 * floating point fault, malformed code and a stack that would grow too deep.
 */
#include "byte_code_builder.h"
#include "engine/equation_eval.h"
#include "tests/support/qt_print.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Rebuilds the exact text of a warning line. The group is padded with spaces to two places and the
// pointer with zeros to six, so group 0 and pointer 6 give "Group: 0 Pointer:000006".
QString Warning(int group, int pointer, const char* text) {
    return QStringLiteral("? WARNING   Group:%1 Pointer:%2 %3")
        .arg(group, 2)
        .arg(pointer, 6, 10, QLatin1Char('0'))
        .arg(QLatin1String(text));
}

// One operation applied to pushed arguments: the code is LOADCONST for each argument, then
// the operation's bytes, so the operation's opcode sits at 2 * argument count.
struct OperationRow {
    const char* Label;
    std::vector<double> Arguments;
    // One byte for an operator; Op::CALL and the sub-operation byte for an intrinsic.
    // RunOperationRows tells the two apart by this length.
    std::vector<int> Operation;
    double Expected;
    const char* Warning; // nullptr when none
};

// A new evaluator per row keeps messages, constants and stack values of one row out of the next.
// The result must be the only value left, and the warning must match in text and position. The
// ASSERT checks return from this helper at once, so the rows after such a failure are not run.
void RunOperationRows(const std::vector<OperationRow>& rows) {
    for (const OperationRow& row : rows) {
        SCOPED_TRACE(row.Label);
        REquationEval e(1);
        RByteCodeBuilder code(e);
        for (double argument : row.Arguments)
            code.Push(argument);
        // Taken after the arguments and before the operation is appended, so it is the operation's
        // own offset: 4 after two arguments, 2 after one.
        const int opcodePosition = code.Position();
        for (int b : row.Operation)
            code.Bytes({b});
        ASSERT_EQ(e.Run(), 0);
        EXPECT_EQ(e.StackTop, 1);
        // Allows a few units in the last place, because some expected values come from library
        // functions or decimal constants. A NaN never passes this check, so NaN results need a
        // test of their own.
        EXPECT_DOUBLE_EQ(e.Stack[0], row.Expected);
        if (row.Warning) {
            // CALL reports at its sub-operation byte, the operators at their opcode.
            const int pointer = opcodePosition + (row.Operation.size() > 1 ? 1 : 0);
            EXPECT_EQ(e.WarningCount, 1);
            ASSERT_EQ(e.Messages.size(), 1);
            EXPECT_EQ(e.Messages[0], Warning(0, pointer, row.Warning));
        } else {
            EXPECT_EQ(e.WarningCount, 0);
            EXPECT_TRUE(e.Messages.isEmpty()) << e.Messages.join('\n').toStdString();
        }
    }
}

// Bad operands are replaced, not refused. A zero divisor of either sign counts as 1e-10, so 7 / 0
// is 7e10, and a negative base of ** becomes 1e-10, so (-2) ** 2 is 1e-20. The ^ operator keeps a
// negative base but rounds its exponent, so 2 ^ 2.5 is 2 ^ 3 = 8. The ~ rows fit rounding with
// halves going up: 3.5 becomes 4 and differs from 3, while -2.5 becomes -2 and matches. AND is a
// product, and OR gives an integer held within the 32-bit range.
TEST(VirtualMachineOperators, ResultsAndWarnings) {
    RunOperationRows({
        {"2 + 3", {2, 3}, {Op::ADD}, 5, nullptr},
        {"2 - 3", {2, 3}, {Op::SUB}, -1, nullptr},
        {"2 * 3", {2, 3}, {Op::MUL}, 6, nullptr},
        {"7 / 2", {7, 2}, {Op::DIV}, 3.5, nullptr},
        {"7 / 0", {7, 0}, {Op::DIV}, 7e10, "divide by zero"},
        {"0 / 0", {0, 0}, {Op::DIV}, 0, "divide by zero"},
        {"7 / -0", {7, -0.0}, {Op::DIV}, 7e10, "divide by zero"},
        {"2 ** 0.5", {2, 0.5}, {Op::POW}, std::sqrt(2.0), nullptr},
        {"2 ** -2", {2, -2}, {Op::POW}, 0.25, nullptr},
        {"(-8) ** (1/3)", {-8, 1.0 / 3}, {Op::POW}, std::cbrt(1e-10), "invalid power"},
        {"(-2) ** 2", {-2, 2}, {Op::POW}, 1e-20, "invalid power"},
        {"0 ** 0.5", {0, 0.5}, {Op::POW}, 0, nullptr},
        {"5 ** 0", {5, 0}, {Op::POW}, 1, nullptr},
        {"0.5 ** 1e10", {0.5, 1e10}, {Op::POW}, 0, nullptr},
        {"2 ^ 0.6", {2, 0.6}, {Op::IPOW}, 2, nullptr},
        {"2 ^ -2", {2, -2}, {Op::IPOW}, 0.25, nullptr},
        {"2 ^ 2.5", {2, 2.5}, {Op::IPOW}, 8, nullptr},
        {"(-2) ^ 2", {-2, 2}, {Op::IPOW}, 4, nullptr},
        {"(-2) ^ 3", {-2, 3}, {Op::IPOW}, -8, nullptr},
        {"0.5 ^ 1e10 saturates", {0.5, 1e10}, {Op::IPOW}, 0, nullptr},
        {"1 ^ -1e300 saturates", {1, -1e300}, {Op::IPOW}, 1, nullptr},
        {"2 > 1", {2, 1}, {Op::GT}, 1, nullptr},
        {"1 > 1", {1, 1}, {Op::GT}, 0, nullptr},
        {"1 >= 1", {1, 1}, {Op::GE}, 1, nullptr},
        {"1 = 1", {1, 1}, {Op::EQ}, 1, nullptr},
        {"1 = 2", {1, 2}, {Op::EQ}, 0, nullptr},
        {"2 <= 1", {2, 1}, {Op::LE}, 0, nullptr},
        {"1 < 2", {1, 2}, {Op::LT}, 1, nullptr},
        {"1 <> 2", {1, 2}, {Op::NE}, 1, nullptr},
        {"3 ~ 3.4", {3, 3.4}, {Op::NEAREQ}, 1, nullptr},
        {"3 ~ 3.5", {3, 3.5}, {Op::NEAREQ}, 0, nullptr},
        {"(-2.5) ~ (-2)", {-2.5, -2}, {Op::NEAREQ}, 1, nullptr},
        {"(-2.6) ~ (-2)", {-2.6, -2}, {Op::NEAREQ}, 0, nullptr},
        {"1e20 ~ 1e20", {1e20, 1e20}, {Op::NEAREQ}, 1, nullptr},
        {"1e20 ~ 2e20", {1e20, 2e20}, {Op::NEAREQ}, 0, nullptr},
        {"1 & 1", {1, 1}, {Op::AND}, 1, nullptr},
        {"2 & 3", {2, 3}, {Op::AND}, 6, nullptr},
        {"1 | 0", {1, 0}, {Op::OR}, 1, nullptr},
        {"2 | 1", {2, 1}, {Op::OR}, 3, nullptr},
        {"-1 | 0", {-1, 0}, {Op::OR}, -1, nullptr},
        {"2.5 | 0.4", {2.5, 0.4}, {Op::OR}, 3, nullptr},
        {"1e20 | 0 saturates", {1e20, 0}, {Op::OR}, 2147483647, nullptr},
        {"-1e20 | 0 saturates", {-1e20, 0}, {Op::OR}, -2147483648.0, nullptr},
    });
}

// Arguments outside a function's domain are moved to a limit and warned about. LOG and LOG10 take
// anything below 1e-10 as 1e-10, hence -10 for LOG10(0), while 1e-10 itself passes without
// warning. ASIN and ACOS clamp to -1 and 1, so ACOS(-5) is pi. MOD by zero acts as MOD by 1, so
// 7.5 leaves 0.5. ANINT rounds halves away from zero, unlike the ~ operator: -2.5 becomes -3. SIGN
// with a zero second argument returns the first unchanged.
TEST(VirtualMachineIntrinsics, ResultsAndWarnings) {
    const double pi = 3.141592653589793;
    RunOperationRows({
        {"AINT(-2.7)", {-2.7}, {Op::CALL, Intrinsic::AINT}, -2, nullptr},
        {"ANINT(2.5)", {2.5}, {Op::CALL, Intrinsic::ANINT}, 3, nullptr},
        {"ANINT(-2.5)", {-2.5}, {Op::CALL, Intrinsic::ANINT}, -3, nullptr},
        {"ANINT(-2.4)", {-2.4}, {Op::CALL, Intrinsic::ANINT}, -2, nullptr},
        {"ABS(-3)", {-3}, {Op::CALL, Intrinsic::ABS}, 3, nullptr},
        {"SIGN(-3, 2)", {-3, 2}, {Op::CALL, Intrinsic::SIGN}, 3, nullptr},
        {"SIGN(3, -2)", {3, -2}, {Op::CALL, Intrinsic::SIGN}, -3, nullptr},
        {"SIGN(-3, 0)", {-3, 0}, {Op::CALL, Intrinsic::SIGN}, -3, nullptr},
        // By the signs, not by a product that underflows or overflows.
        {"SIGN(1E-200, -1E-200)", {1e-200, -1e-200}, {Op::CALL, Intrinsic::SIGN}, -1e-200, nullptr},
        {"SIGN(-1E-200, 1E-200)", {-1e-200, 1e-200}, {Op::CALL, Intrinsic::SIGN}, 1e-200, nullptr},
        {"SIGN(1E200, 1E200)", {1e200, 1e200}, {Op::CALL, Intrinsic::SIGN}, 1e200, nullptr},
        {"SIGN(1E200, -1E200)", {1e200, -1e200}, {Op::CALL, Intrinsic::SIGN}, -1e200, nullptr},
        {"SIGN(0, -1)", {0, -1}, {Op::CALL, Intrinsic::SIGN}, 0, nullptr},
        {"MOD(7.5, 0)", {7.5, 0}, {Op::CALL, Intrinsic::MOD}, 0.5, "MOD divide by zero"},
        {"MOD(-7, 3)", {-7, 3}, {Op::CALL, Intrinsic::MOD}, -1, nullptr},
        {"MOD(7, -3)", {7, -3}, {Op::CALL, Intrinsic::MOD}, 1, nullptr},
        {"DIM(5, 3)", {5, 3}, {Op::CALL, Intrinsic::DIM}, 2, nullptr},
        {"DIM(3, 5)", {3, 5}, {Op::CALL, Intrinsic::DIM}, 0, nullptr},
        {"MAX(1, 2)", {1, 2}, {Op::CALL, Intrinsic::MAX}, 2, nullptr},
        {"MIN(1, 2)", {1, 2}, {Op::CALL, Intrinsic::MIN}, 1, nullptr},
        {"SQRT(16)", {16}, {Op::CALL, Intrinsic::SQRT}, 4, nullptr},
        {"SQRT(-4)", {-4}, {Op::CALL, Intrinsic::SQRT}, 0, "SQRT negative argument"},
        {"EXP(1)", {1}, {Op::CALL, Intrinsic::EXP}, std::exp(1.0), nullptr},
        {"LOG(1e-11)",
         {1e-11},
         {Op::CALL, Intrinsic::LOG},
         -23.025850929940457,
         "LOG negative or zero argument"},
        {"LOG(1e-10)", {1e-10}, {Op::CALL, Intrinsic::LOG}, -23.025850929940457, nullptr},
        {"LOG(-1)",
         {-1},
         {Op::CALL, Intrinsic::LOG},
         -23.025850929940457,
         "LOG negative or zero argument"},
        {"LOG10(0)", {0}, {Op::CALL, Intrinsic::LOG10}, -10, "LOG10 negative or zero argument"},
        {"LOG10(1000)", {1000}, {Op::CALL, Intrinsic::LOG10}, 3, nullptr},
        {"SIN(0.5)", {0.5}, {Op::CALL, Intrinsic::SIN}, std::sin(0.5), nullptr},
        {"COS(0.5)", {0.5}, {Op::CALL, Intrinsic::COS}, std::cos(0.5), nullptr},
        {"TAN(0.5)", {0.5}, {Op::CALL, Intrinsic::TAN}, std::tan(0.5), nullptr},
        {"ASIN(2)", {2}, {Op::CALL, Intrinsic::ASIN}, 1.5707963267948966, "ASIN invalid argument"},
        {"ASIN(-1)", {-1}, {Op::CALL, Intrinsic::ASIN}, -1.5707963267948966, nullptr},
        {"ACOS(-5)", {-5}, {Op::CALL, Intrinsic::ACOS}, pi, "ACOS invalid argument"},
        {"ACOS(1.5)", {1.5}, {Op::CALL, Intrinsic::ACOS}, 0, "ACOS invalid argument"},
        {"ATAN(1)", {1}, {Op::CALL, Intrinsic::ATAN}, pi / 4, nullptr},
        {"ATAN2(1, -1)", {1, -1}, {Op::CALL, Intrinsic::ATAN2}, 3 * pi / 4, nullptr},
        {"SINH(1)", {1}, {Op::CALL, Intrinsic::SINH}, std::sinh(1.0), nullptr},
        {"COSH(1)", {1}, {Op::CALL, Intrinsic::COSH}, std::cosh(1.0), nullptr},
        {"TANH(1)", {1}, {Op::CALL, Intrinsic::TANH}, std::tanh(1.0), nullptr},
        // An unknown sub-operation leaves the argument alone.
        {"CALL 23", {4}, {Op::CALL, 23}, 4, nullptr},
        {"CALL 0", {4}, {Op::CALL, 0}, 4, nullptr},
    });
}

// Gives each test an evaluator with one group, a builder bound to it, and PAI registered as
// reserved kind 1 so that the single byte 1 loads it.
class VirtualMachine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(E.RegisterReserved("PAI", 1, 0), 0);
        // The evaluator works on the bound cell itself, so the cell must outlive the runs that use
        // it. Pi is a member for that reason.
        E.BindReservedCell(1, 0, &Pi);
    }

    REquationEval E{1};
    // Declared after E because it is built from E, and members are constructed in the order of
    // declaration.
    RByteCodeBuilder Code{E};
    double Pi = 3.141592653589793;
};

// A store takes its value off the stack but leaves it in slot 0. The answer is therefore read from
// Stack[0] even when StackTop is 0.
TEST_F(VirtualMachine, AssignmentLeavesItsValueAsTheAnswer) {
    const int x = AddVariable(E, "X", 0.0);
    Code.Push(5).Store(x);
    EXPECT_EQ(E.Run(), 0);
    EXPECT_EQ(E.StackTop, 0);
    EXPECT_EQ(E.Stack[0], 5.0);
    EXPECT_EQ(E.Variables[0].Value, 5.0);

    // Empty code keeps the previous answer.
    E.Groups[0].Code.clear();
    // A marker that no program here produces. It survives only if a run of empty code leaves slot
    // 0 alone.
    E.Stack[0] = 42.0;
    EXPECT_EQ(E.Run(), 0);
    EXPECT_EQ(E.Stack[0], 42.0);
}

// The kind number of a reserved name serves as its opcode, for loading and, after STORE, as the
// target. A subscript follows as an operand, whose last byte holds -(n + 1), so REG{2} is 2, -3
// and REG{0} is 2, -1. These subscripts count from 0, while array subscripts count from 1.
TEST_F(VirtualMachine, ReservedNamesReadAndWriteHostCells) {
    double cells[3] = {10.0, 11.0, 12.0};
    ASSERT_EQ(E.RegisterReserved("REG", 2, 2), 0);
    ASSERT_EQ(E.RegisterReserved("HIGH", 61, 0), 0);
    for (int i = 0; i < 3; ++i)
        E.BindReservedCell(2, i, &cells[i]);
    double high = 0.0;
    E.BindReservedCell(61, 0, &high);
    // X = 2 * PAI; REG{0} = REG{2} + 1; HIGH = 7
    const int x = AddVariable(E, "X", 0.0);
    Code.Push(2).Bytes({1, Op::MUL}).Store(x);
    // Reads cells[2], which is 12, adds 1 and writes 13 to cells[0].
    Code.Bytes({2, -3}).Push(1).Bytes({Op::ADD, Op::STORE, 2, -1});
    Code.Push(7).Bytes({Op::STORE, 61});
    // Loads HIGH back after the store, which shows that a later read in the same run sees the
    // written host cell. Nothing consumes the value, so StackTop ends at 1.
    Code.Bytes({61});
    EXPECT_EQ(E.Run(), 0);
    EXPECT_EQ(E.Variables[0].Value, 2 * Pi);
    EXPECT_EQ(cells[0], 13.0);
    EXPECT_EQ(high, 7.0);
    EXPECT_EQ(E.StackTop, 1);
    EXPECT_EQ(E.Stack[0], 7.0);
}

// A subscript is rounded to the nearest integer, halves up, before the range check: 0.5 reads
// element 1, 2.5 reads element 3 and 3.49 is still 3. Outside the array, and for NaN, a read warns
// and yields element 1, which is 10 here.
TEST_F(VirtualMachine, ArrayElementsAndInvalidIndexes) {
    const double values[] = {10.0, 20.0, 30.0};
    ASSERT_EQ(E.DefineArray("A", 3, values), 0);
    struct Row {
        double Subscript;
        double Expected;
        bool Warned;
    };
    const Row rows[] = {{1, 10, false},    {3, 30, false},  {1.6, 20, false}, {2.5, 30, false},
                        {0, 10, true},     {4, 10, true},   {-2.5, 10, true}, {1e20, 10, true},
                        {-1e20, 10, true}, {NaN, 10, true}, {0.5, 10, false}, {3.49, 30, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Subscript);
        // The evaluator is shared by the rows, so code, messages and count are reset by hand.
        // Without that the new code would follow the old and the positions in the messages would
        // shift.
        E.Groups[0].Code.clear();
        E.Messages.clear();
        E.WarningCount = 0;
        Code.Push(row.Subscript).WithOperand(Op::LOADELEM, 1);
        EXPECT_EQ(E.Run(), 0);
        EXPECT_EQ(E.Stack[0], row.Expected);
        EXPECT_EQ(E.WarningCount, row.Warned ? 1 : 0);
        if (row.Warned) {
            ASSERT_EQ(E.Messages.size(), 1);
            // The push takes bytes 0 and 1 and LOADELEM is byte 2. The warning points at the
            // operand, byte 3.
            EXPECT_EQ(E.Messages[0], QStringLiteral("? WARNING   Group: 0 Pointer:000003 "
                                                    "Invalid array index"));
        }
    }
}

TEST_F(VirtualMachine, ElementAssignmentAnswersWithItsValue) {
    const double zeros[] = {0.0, 0.0, 0.0};
    ASSERT_EQ(E.DefineArray("A", 3, zeros), 0);
    // The subscript is pushed before the value, and StoreElement takes both off the stack. Array
    // operand 1 means Arrays[0].
    Code.Push(2).Push(7).StoreElement(1); // A(2)=7
    EXPECT_EQ(E.Run(), 0);
    EXPECT_EQ(E.Arrays[0].Data, (std::vector<double>{0.0, 7.0, 0.0}));
    EXPECT_EQ(E.StackTop, 0);
    EXPECT_EQ(E.Stack[0], 7.0);
    EXPECT_EQ(E.WarningCount, 0);
}

// A subscript outside the array warns and writes nothing, so that an off-by-one loop cannot
// overwrite element 1; the value stays the answer, as for any assignment.
TEST_F(VirtualMachine, ElementAssignmentOutsideTheArrayWritesNothing) {
    ASSERT_EQ(E.DefineArray("A", 3, nullptr), 0);
    struct Row {
        double Subscript;
        int Written; // the element that takes the value, 0 for none
    };
    // The same rounding as for reading decides here: 0.49 becomes 0 and is refused, while 0.5
    // becomes 1 and is written. Unlike a read, a refused write does not fall back to element 1.
    const Row rows[] = {{4, 0},     {0, 0},   {-1, 0},  {3.5, 0}, {0.49, 0}, {1e20, 0},
                        {-1e20, 0}, {NaN, 0}, {Inf, 0}, {0.5, 1}, {3.49, 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Subscript);
        // Restored for each row, as a row that writes would otherwise leave its 99 for the next
        // comparison.
        E.Arrays[0].Data = {10, 20, 30};
        E.Groups[0].Code.clear();
        E.Messages.clear();
        E.WarningCount = 0;
        Code.Push(row.Subscript).Push(99).StoreElement(1);
        EXPECT_EQ(E.Run(), 0);
        std::vector<double> after = {10, 20, 30};
        if (row.Written > 0)
            after[static_cast<std::size_t>(row.Written - 1)] = 99;
        EXPECT_EQ(E.Arrays[0].Data, after);
        EXPECT_EQ(E.Stack[0], 99.0);
        EXPECT_EQ(E.StackTop, 0);
        EXPECT_EQ(E.WarningCount, row.Written == 0 ? 1 : 0);
        // Two pushes fill bytes 0 to 3, STORE is byte 4, LOADELEM byte 5 and the array operand
        // byte 6, where the warning points.
        EXPECT_EQ(E.Messages, row.Written == 0 ? QStringList{Warning(0, 6, "Invalid array index")}
                                               : QStringList());
    }
}

// PRINT takes its value off the stack, hence StackTop 0 at the end. The number has eight decimals
// and a column for the sign, which is blank for 1.23456789. The pointers 2 and 5 are the positions
// of the two PRINT bytes.
TEST_F(VirtualMachine, PrintAddsADebugLineWithoutWarning) {
    Code.Push(1.23456789).Bytes({Op::PRINT}).Push(-0.000125).Bytes({Op::PRINT});
    EXPECT_EQ(E.Run(), 0);
    EXPECT_EQ(E.WarningCount, 0);
    EXPECT_EQ(E.StackTop, 0);
    EXPECT_EQ(E.Messages, (QStringList{
                              ">DEBUG_INFO Group: 0 Pointer:000002 Value: 1.23456789E+00",
                              ">DEBUG_INFO Group: 0 Pointer:000005 Value:-1.25000000E-04",
                          }));
}

TEST(VirtualMachineGroups, MessagesCarryTheGroupNumber) {
    REquationEval e(13);
    // Chosen before any code is added, so that the code built here and the later Run concern the
    // same group.
    e.CurrentGroup = 12;
    RByteCodeBuilder code(e);
    code.Push(1).Push(0).Bytes({Op::DIV, Op::PRINT});
    EXPECT_EQ(e.Run(), 0);
    EXPECT_EQ(e.Messages, (QStringList{
                              "? WARNING   Group:12 Pointer:000004 divide by zero",
                              ">DEBUG_INFO Group:12 Pointer:000005 Value: 1.00000000E+10",
                          }));
    // Thirteen groups are numbered 0 to 12, so 13 is the first number out of range.
    e.CurrentGroup = 13;
    EXPECT_THROW(e.Run(), std::out_of_range);
}

// A forward distance counts the bytes to skip after the jump's own operand. JUMP 0 therefore
// simply goes on, and JUMP 2 skips the two bytes of a push.
TEST_F(VirtualMachine, JumpsForwardAndBack) {
    const int x = AddVariable(E, "X", 0.0);
    // 0: X = X + 1; JUMPBACKFALSE to 0 while X >= 5 is false. Then JUMP 0, JUMP over a push.
    Code.Load(x).Push(1).Bytes({Op::ADD}).Store(x);
    Code.Load(x).Push(5).Bytes({Op::GE}).JumpBackTo(Op::JUMPBACKFALSE, 0);
    Code.WithOperand(Op::JUMP, 0).Push(3);
    const int skipFrom = Code.Position();
    // Skips the push of 99, so the ADD joins the 3 pushed before the jump with the 4 after it and
    // gives 7.
    Code.WithOperand(Op::JUMP, 2).Push(99).Push(4).Bytes({Op::ADD});
    // Checks the operand encoding directly: distance 2 is stored as -(2 + 1) = -3.
    ASSERT_EQ(E.Groups[0].Code[static_cast<std::size_t>(skipFrom + 1)],
              static_cast<std::int8_t>(-3));
    EXPECT_EQ(E.Run(), 0);
    EXPECT_EQ(E.Variables[0].Value, 5.0);
    EXPECT_EQ(E.StackTop, 1);
    EXPECT_EQ(E.Stack[0], 7.0);

    // A while loop: JUMPFALSE leaves it by jumping exactly to the end; the JUMPBACK's
    // distance is the whole code, so it goes back to position 0.
    E.Groups[0].Code.clear();
    // The first program left X at 5, which would end this loop after one pass. From 0 the body
    // runs three times, until X < 3 is false.
    E.Variables[0].Value = 0.0;
    Code.Load(x).Push(1).Bytes({Op::ADD}).Store(x);
    Code.Load(x).Push(3).Bytes({Op::LT}).WithOperand(Op::JUMPFALSE, 5);
    Code.JumpBackTo(Op::JUMPBACK, 0);
    EXPECT_EQ(E.Run(), 0);
    EXPECT_EQ(E.Variables[0].Value, 3.0);
    EXPECT_EQ(E.StackTop, 0);
}

// A condition of at least 0.5 counts as true; anything lower, negative values included, makes the
// jump.
TEST_F(VirtualMachine, JumpFalseThreshold) {
    struct Row {
        double Condition;
        bool Jumps;
    };
    const Row rows[] = {{0.5, false}, {1.0, false}, {0.49, true}, {-1.0, true}, {0.0, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Condition);
        E.Groups[0].Code.clear();
        // The distance 3 covers the two bytes of the push and the ADD. Jumping leaves the 1 alone;
        // going on gives 1 + 2 = 3.
        Code.Push(1).Push(row.Condition).WithOperand(Op::JUMPFALSE, 3).Push(2).Bytes({Op::ADD});
        EXPECT_EQ(E.Run(), 0);
        EXPECT_EQ(E.StackTop, 1);
        EXPECT_EQ(E.Stack[0], row.Jumps ? 1.0 : 3.0);
    }
    // A jump to the end, or past it, ends the run normally.
    E.Groups[0].Code.clear();
    Code.Push(1).WithOperand(Op::JUMP, 0);
    EXPECT_EQ(E.Run(), 0);
    E.Groups[0].Code.clear();
    Code.Push(1).WithOperand(Op::JUMP, 5000);
    EXPECT_EQ(E.Run(), 0);
    EXPECT_EQ(E.Stack[0], 1.0);
}

// Run returns 1 when it is ended by a break request and 0 when the code runs to its end. If
// requests went unnoticed, this test would hang instead of failing.
TEST_F(VirtualMachine, BreakRequestFromAnotherThreadStopsAnEndlessLoop) {
    const int x = AddVariable(E, "X", 0.0);
    Code.Load(x).Push(1).Bytes({Op::ADD}).Store(x).JumpBackTo(Op::JUMPBACK, 0);
    // The stopper touches nothing but the break word: reading X while the loop writes it
    // would be a data race. The loop is endless, so only the request can end Run.
    std::thread stopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Relaxed order is enough, since the flag is the whole message and no other data is handed
        // over with it.
        E.BreakRequest.store(1, std::memory_order_relaxed);
    });
    const int result = E.Run();
    stopper.join();
    EXPECT_EQ(result, 1);
    // The loop never holds more than X and the constant at one time, so wherever the request takes
    // effect at most two values are on the stack.
    EXPECT_LE(E.StackTop, 2);

    // A loop that keeps three values on the stack leaves them in their slots.
    E.BreakRequest.store(0);
    E.Groups[0].Code.clear();
    Code.Push(1).Push(2).Push(3);
    // Jumps to its own position: an endless loop of one instruction that leaves the three pushed
    // values as they are.
    Code.JumpBackTo(Op::JUMPBACK, Code.Position());
    std::thread secondStopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        E.BreakRequest.store(1, std::memory_order_relaxed);
    });
    EXPECT_EQ(E.Run(), 1);
    secondStopper.join();
    ASSERT_EQ(E.StackTop, 3);
    EXPECT_EQ(std::vector<double>(E.Stack.begin(), E.Stack.begin() + 3),
              std::vector<double>({1, 2, 3}));

    // A pending request stops before the first instruction.
    E.Groups[0].Code.clear();
    // Would turn into 5 if the push were executed. The request of the second stopper is still set,
    // so Run must return 1 first. StackTop goes from 3 to 0 because Run starts with an empty stack
    // even then.
    E.Stack[0] = -1.0;
    E.Groups[0].Code.clear();
    Code.Push(5);
    EXPECT_EQ(E.Run(), 1);
    EXPECT_EQ(E.Stack[0], -1.0);
    EXPECT_EQ(E.StackTop, 0);
}

// The loop divides by zero once per pass and X counts the passes, so there are 10005 warnings.
// WarningCount goes on past the limit, while the messages stop at MaxMessages and get one closing
// line. Five dropped means a limit of 10000.
TEST_F(VirtualMachine, WarningsBeyondTheMessageLimitAreCountedInOneLine) {
    const int x = AddVariable(E, "X", 0.0);
    // X = X + 1; 1 / 0; %PRINT X; loop while X < 10005
    Code.Load(x).Push(1).Bytes({Op::ADD}).Store(x);
    Code.Push(1).Push(0).Bytes({Op::DIV}).Store(AddVariable(E, "Y", 0.0));
    Code.Load(x).Push(10005).Bytes({Op::GE}).JumpBackTo(Op::JUMPBACKFALSE, 0);
    EXPECT_EQ(E.Run(), 0);
    EXPECT_EQ(E.WarningCount, 10005);
    ASSERT_EQ(E.Messages.size(), REquationEval::MaxMessages + 1);
    EXPECT_EQ(E.Messages.last(), "... 5 more messages dropped");
    // The first lines are the ones kept. The increment takes bytes 0 to 7 and the two pushes 8 to
    // 11, so DIV sits at 12.
    EXPECT_EQ(E.Messages.first(), "? WARNING   Group: 0 Pointer:000012 divide by zero");
}

// A fault is thrown out of Run, and the state must look as if the failing operation had not
// consumed its arguments. Warnings given before the fault stay.
TEST_F(VirtualMachine, FloatingPointFaultsEndTheRunAndKeepTheState) {
    struct Row {
        const char* Label;
        std::vector<double> Arguments;
        std::vector<int> Operation;
        RFloatingPointFault::FaultKind Kind;
        int Warnings;
    };
    using K = RFloatingPointFault::FaultKind;
    // The kind follows from the steps of the calculation, not from the final value. 10 ^ -400
    // overflows while forming 10 ^ 400, before any reciprocal is taken. 1e-200 ^ -2 forms 1e-400,
    // which underflows to 0, and so divides by zero. DIM(-1e308, 1e308) overflows in the
    // difference although its result would be 0. A row with one warning first had an operand
    // replaced: 1e300 / 0 becomes 1e300 / 1e-10, which is too large.
    const Row rows[] = {
        {"1e300 * 1e300", {1e300, 1e300}, {Op::MUL}, K::Overflow, 0},
        {"1e308 + 1e308", {1e308, 1e308}, {Op::ADD}, K::Overflow, 0},
        {"-1e308 - 1e308", {-1e308, 1e308}, {Op::SUB}, K::Overflow, 0},
        {"1e300 / 0", {1e300, 0}, {Op::DIV}, K::Overflow, 1},
        {"1e300 & 1e300", {1e300, 1e300}, {Op::AND}, K::Overflow, 0},
        {"EXP(1000)", {1000}, {Op::CALL, Intrinsic::EXP}, K::Overflow, 0},
        {"SINH(1000)", {1000}, {Op::CALL, Intrinsic::SINH}, K::Overflow, 0},
        {"COSH(-1000)", {-1000}, {Op::CALL, Intrinsic::COSH}, K::Overflow, 0},
        {"MOD(1e300, 1e-300)", {1e300, 1e-300}, {Op::CALL, Intrinsic::MOD}, K::Overflow, 0},
        {"DIM(1e308, -1e308)", {1e308, -1e308}, {Op::CALL, Intrinsic::DIM}, K::Overflow, 0},
        {"DIM(-1e308, 1e308)", {-1e308, 1e308}, {Op::CALL, Intrinsic::DIM}, K::Overflow, 0},
        {"2 ^ 1e10", {2, 1e10}, {Op::IPOW}, K::Overflow, 0},
        {"10 ^ -400", {10, -400}, {Op::IPOW}, K::Overflow, 0},
        {"10 ** 400", {10, 400}, {Op::POW}, K::Overflow, 0},
        {"10 ** 400.5", {10, 400.5}, {Op::POW}, K::Overflow, 0},
        {"1e-300 ** -1e10", {1e-300, -1e10}, {Op::POW}, K::Overflow, 0},
        // The reciprocal of a power that is tiny but not 0 overflows, as 1 / 1e-310 does.
        {"1 / 1e-310", {1, 1e-310}, {Op::DIV}, K::Overflow, 0},
        {"1e-310 ^ -1", {1e-310, -1}, {Op::IPOW}, K::Overflow, 0},
        {"1e-310 ** -1", {1e-310, -1}, {Op::POW}, K::Overflow, 0},
        {"-1e-310 ^ -1", {-1e-310, -1}, {Op::IPOW}, K::Overflow, 0},
        {"0.5 ^ -1024", {0.5, -1024}, {Op::IPOW}, K::Overflow, 0},
        {"0.5 ** -1024", {0.5, -1024}, {Op::POW}, K::Overflow, 0},
        {"0.5 ^ -1074", {0.5, -1074}, {Op::IPOW}, K::Overflow, 0},
        {"1e-310 ** -1.5", {1e-310, -1.5}, {Op::POW}, K::Overflow, 0},
        // A power of 0, exact or underflowed, divides by zero.
        {"0 ^ -1", {0, -1}, {Op::IPOW}, K::DivisionByZero, 0},
        {"0 ** -1", {0, -1}, {Op::POW}, K::DivisionByZero, 0},
        {"-0 ** -3", {-0.0, -3}, {Op::POW}, K::DivisionByZero, 0},
        {"1e-200 ^ -2", {1e-200, -2}, {Op::IPOW}, K::DivisionByZero, 0},
        {"(-2) ** -40", {-2, -40}, {Op::POW}, K::DivisionByZero, 1},
        {"Inf - Inf", {Inf, Inf}, {Op::SUB}, K::InvalidOperation, 0},
        {"Inf * 0", {Inf, 0}, {Op::MUL}, K::InvalidOperation, 0},
        {"SIN(Inf)", {Inf}, {Op::CALL, Intrinsic::SIN}, K::InvalidOperation, 0},
        {"MOD(Inf, 3)", {Inf, 3}, {Op::CALL, Intrinsic::MOD}, K::InvalidOperation, 0},
        {"1 ** Inf", {1, Inf}, {Op::POW}, K::InvalidOperation, 0},
    };
    // The operation alone, and with three values under its arguments: the machine keeps the
    // top two values of the stack in registers, and a fault must leave them in their slots
    // with those below, fused with the pushes of the arguments or not.
    const std::vector<double> valuesBelow = {11, 12, 13};
    for (const Row& row : rows) {
        for (const std::size_t below : {std::size_t{0}, valuesBelow.size()}) {
            for (const bool fuse : {true, false}) {
                SCOPED_TRACE(std::string(row.Label) + (below ? ", values below" : "") +
                             (fuse ? ", fused" : ", unfused"));
                REquationEval e(1);
                e.FuseInstructions = fuse;
                RByteCodeBuilder code(e);
                const int x = AddVariable(e, "X", 3.0);
                // Sets X to 1 before the operation, and the same variable is the target of the
                // store after it. X equal to 1 at the end shows that the first store took effect
                // and the second was not reached.
                code.Push(1).Store(x);
                std::vector<double> stack(valuesBelow.begin(), valuesBelow.begin() + below);
                stack.insert(stack.end(), row.Arguments.begin(), row.Arguments.end());
                for (double value : stack)
                    code.Push(value);
                for (int b : row.Operation)
                    code.Bytes({b});
                code.Store(x);
                // An operation has at most two arguments, so the program uses slots up to below +
                // 1. The marker at below + 5 lies clear of them and changes only if the machine
                // writes beyond its values.
                const std::size_t untouched = below + 5;
                e.Stack[untouched] = 55.0;
                try {
                    e.Run();
                    // Reached only when Run returns normally, which would otherwise let the row
                    // pass without a check of the fault.
                    ADD_FAILURE() << "no fault";
                } catch (const RFloatingPointFault& fault) {
                    EXPECT_EQ(fault.Kind(), row.Kind);
                    EXPECT_STREQ(fault.what(), RFloatingPointFault::MessageOf(row.Kind));
                }
                EXPECT_EQ(e.Variables[0].Value, 1.0);
                // Counts the arguments too: with three values below and two arguments it must be
                // 5, with all five still in their slots.
                EXPECT_EQ(e.StackTop, static_cast<int>(stack.size()));
                for (std::size_t i = 0; i < stack.size(); ++i)
                    EXPECT_EQ(e.Stack[i], stack[i]) << "slot " << i;
                EXPECT_EQ(e.Stack[untouched], 55.0);
                EXPECT_EQ(e.WarningCount, row.Warnings);
                EXPECT_EQ(e.Messages.size(), row.Warnings);
            }
        }
    }
    EXPECT_STREQ(RFloatingPointFault::MessageOf(K::Overflow), "Floating point overflow");
    EXPECT_STREQ(RFloatingPointFault::MessageOf(K::DivisionByZero),
                 "Floating point division by zero");
    EXPECT_STREQ(RFloatingPointFault::MessageOf(K::InvalidOperation),
                 "Invalid floating point operation");
}

// A fault is raised for an infinity or NaN that an operation creates from other values, not for
// one passed on from an operand. Underflow is no fault either and gives 0.
TEST(VirtualMachineNonFinite, InfinitiesAndNaNsFromOperandsPassWithoutFault) {
    RunOperationRows({
        {"Inf + 1", {Inf, 1}, {Op::ADD}, Inf, nullptr},
        {"Inf / 0", {Inf, 0}, {Op::DIV}, Inf, "divide by zero"},
        {"SQRT(Inf)", {Inf}, {Op::CALL, Intrinsic::SQRT}, Inf, nullptr},
        {"EXP(-1000) underflows", {-1000}, {Op::CALL, Intrinsic::EXP}, 0, nullptr},
        {"1e-300 * 1e-300 underflows", {1e-300, 1e-300}, {Op::MUL}, 0, nullptr},
        {"Inf ^ -1", {Inf, -1}, {Op::IPOW}, 0, nullptr},
    });
    REquationEval e(1);
    RByteCodeBuilder code(e);
    // Computes ((NaN + 1) ^ NaN) | 2. IPOW and OR turn numbers into integers, so this checks that
    // a NaN comes through them as NaN and not as some integer.
    code.Push(NaN).Push(1).Bytes({Op::ADD}).Push(NaN).Bytes({Op::IPOW}).Push(2).Bytes({Op::OR});
    EXPECT_EQ(e.Run(), 0);
    EXPECT_TRUE(std::isnan(e.Stack[0]));
}

// Writes the bytes straight into the group, since the programs are ones that must be refused. Each
// has to end in an exception derived from std::out_of_range.
TEST(VirtualMachineMalformed, RangeErrorsInsteadOfOutOfBoundsAccess) {
    struct Row {
        const char* Label;
        std::vector<int> Code;
    };
    // One variable, one constant, no array; PAI is kind 1.
    const Row rows[] = {
        {"operand past the end", {Op::LOADVAR}},
        {"unterminated operand", {Op::LOADCONST, 5}},
        {"variable 0", {Op::LOADVAR, -1}},
        {"variable 2", {Op::LOADVAR, -3}},
        {"zero byte operand", {Op::LOADVAR, 0}},
        {"constant 2", {Op::LOADCONST, -3}},
        {"global 5", {Op::LOADGLOBAL, -6}},
        {"array 1 of none", {Op::LOADCONST, -2, Op::LOADELEM, -2}},
        {"ADD on one value", {Op::LOADCONST, -2, Op::ADD}},
        {"CALL MOD on one value", {Op::LOADCONST, -2, Op::CALL, Intrinsic::MOD}},
        {"CALL SQRT on none", {Op::CALL, Intrinsic::SQRT}},
        {"CALL without sub-operation", {Op::LOADCONST, -2, Op::CALL}},
        {"STORE on empty stack", {Op::STORE, Op::LOADVAR, -2}},
        {"STORE without target", {Op::LOADCONST, -2, Op::STORE}},
        {"STORE element without subscript", {Op::LOADCONST, -2, Op::STORE, Op::LOADELEM, -1}},
        {"STORE to unbound kind", {Op::LOADCONST, -2, Op::STORE, 7}},
        {"PRINT on empty stack", {Op::PRINT}},
        {"JUMPFALSE on empty stack", {Op::JUMPFALSE, -1}},
        {"JUMPBACK before the start", {Op::JUMPBACK, -4}},
        {"JUMPBACKFALSE before the start", {Op::LOADCONST, -2, Op::JUMPBACKFALSE, -6}},
        {"negative jump", {Op::JUMP, 0}},
        {"unregistered kind", {46}},
        {"negative kind", {-5}},
        {"kind 0", {0}},
        // PAI takes no operand, so the stray byte FF is read as the opcode of kind -1.
        {"PAI with an operand it does not take", {1, -1}},
    };
    for (const Row& row : rows) {
        REquationEval e(1);
        double pi = 3.14;
        e.RegisterReserved("PAI", 1, 0);
        e.BindReservedCell(1, 0, &pi);
        // Added directly, so that exactly one variable and one constant exist and number 2 is out
        // of range for both.
        e.Variables.push_back({"E000:X", 1.0});
        e.Constants.push_back(2.0);
        for (int b : row.Code)
            e.Groups[0].Code.push_back(static_cast<std::int8_t>(b));
        EXPECT_THROW(e.Run(), std::out_of_range) << row.Label;
    }
}

// The stack takes StackSize values, slots 0 to 100. A program that needs one more is refused as a
// whole.
TEST(VirtualMachineStack, HoldsOneHundredAndOneValues) {
    REquationEval e(1);
    RByteCodeBuilder code(e);
    for (int i = 0; i < REquationEval::StackSize; ++i)
        code.Push(i);
    EXPECT_EQ(e.Run(), 0);
    EXPECT_EQ(e.StackTop, 101);
    EXPECT_EQ(e.Stack[100], 100.0);
    // Appended to the 101 pushes already there, so the same program now needs 102 slots.
    code.Push(101);
    EXPECT_THROW(e.Run(), RMalformedCode);
    // The run before left StackTop at 101. Finding 0 and not a full stack shows that the depth is
    // checked before the first push is carried out.
    EXPECT_EQ(e.StackTop, 0) << "refused before anything ran";
}

} // namespace
