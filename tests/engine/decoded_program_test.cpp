// The decoder: what it refuses, and with which message, before anything runs; the groups it
// fuses, and that they leave the state of their instructions run apart; the disassembler's
// text.

#include "byte_code_builder.h"
#include "engine/decoded_program.h"
#include "engine/disassembler.h"
#include "engine/equation_eval.h"
#include "run_outcome.h"
#include "tests/support/qt_print.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Evaluator with variables X (1) and Y (2), array A of 3 elements and the reserved names
// PAI (kind 1) and REG{0..1} (kind 2), REG{1} bound to Host, and 13 constants at most.
struct RFixture {
    REquationEval E{1};
    double Pi = 3.141592653589793;
    double Host = 4.0;
    double Unused = 0.0;

    RFixture() {
        E.RegisterReserved("PAI", 1, 0);
        E.BindReservedCell(1, 0, &Pi);
        E.RegisterReserved("REG", 2, 1);
        E.BindReservedCell(2, 0, &Unused);
        E.BindReservedCell(2, 1, &Host);
        AddVariable(E, "X", 2.0);
        AddVariable(E, "Y", -3.0);
        const double values[] = {10.0, 20.0, 30.0};
        E.DefineArray("A", 3, values);
    }

    void SetCode(const std::vector<int>& bytes) {
        for (int b : bytes)
            E.Groups[0].Code.push_back(static_cast<std::int8_t>(b));
    }
};

TEST(DecodedProgram, RefusesMalformedCodeBeforeAnythingRuns) {
    struct Row {
        std::vector<int> Code;
        const char* Message;
    };
    // Each program first stores REG{1} (4) into X (bytes 0..4), so that a refusal shows that
    // nothing ran.
    const std::vector<int> prefix = {2, -2, Op::STORE, Op::LOADVAR, -2};
    const Row rows[] = {
        {{Op::LOADVAR}, "at byte 5: operand runs past the end of the code"},
        {{Op::LOADVAR, 5}, "at byte 5: operand runs past the end of the code"},
        {{Op::LOADVAR, 1, 1, 1, 1, 1, -1}, "at byte 5: operand longer than five digits"},
        {{Op::LOADVAR, 100, 100, 100, 100, -100}, "at byte 5: operand beyond the 32-bit range"},
        {{Op::LOADVAR, 0}, "at byte 5: operand byte that is no digit"},
        {{Op::LOADVAR, -1}, "at byte 5: variable index outside the list"},
        {{Op::LOADGLOBAL, -4}, "at byte 5: variable index outside the list"},
        {{Op::LOADCONST, -100}, "at byte 5: constant index outside the pool"},
        {{Op::LOADVAR, -2, Op::LOADELEM, -3}, "at byte 7: array index outside the list"},
        {{Op::LOADVAR, -2, Op::ADD}, "at byte 7: stack underflow"},
        {{Op::LOADVAR, -2, Op::CALL, Intrinsic::MOD}, "at byte 7: stack underflow"},
        {{Op::CALL, Intrinsic::SQRT}, "at byte 5: stack underflow"},
        {{Op::LOADVAR, -2, Op::CALL}, "at byte 7: CALL without a sub-operation"},
        {{Op::STORE, Op::LOADVAR, -2}, "at byte 5: stack underflow"},
        {{Op::LOADVAR, -2, Op::STORE}, "at byte 7: STORE without a target"},
        {{Op::LOADVAR, -2, Op::STORE, Op::LOADELEM, -2}, "at byte 7: stack underflow"},
        {{Op::LOADVAR, -2, Op::STORE, 7}, "at byte 7: reserved name without a bound cell"},
        {{2, -3}, "at byte 5: reserved name without a bound cell"},
        {{46}, "at byte 5: reserved name without a bound cell"},
        {{-5}, "at byte 5: reserved kind outside the tables"},
        // PAI takes no operand, so the stray byte FF is read as the opcode of kind -1.
        {{1, -1}, "at byte 6: reserved kind outside the tables"},
        {{Op::PRINT}, "at byte 5: stack underflow"},
        {{Op::JUMPFALSE, -1}, "at byte 5: stack underflow"},
        {{Op::JUMPBACK, -9}, "at byte 5: jump before the start of the code"},
        {{Op::JUMP, -2, Op::LOADVAR, 2, -1}, "at byte 5: jump into the middle of an instruction"},
        {{Op::LOADVAR, -2, Op::JUMPFALSE, -3, Op::LOADVAR, -2, Op::LOADVAR, -2, Op::PRINT},
         "at byte 11: stack depth differs between the paths that meet"},
        {{Op::LOADVAR, -2, Op::JUMPBACK, -5},
         "at byte 5: stack depth differs between the paths that meet"},
    };
    for (const Row& row : rows) {
        RFixture f;
        f.SetCode(prefix);
        f.SetCode(row.Code);
        f.E.Stack[0] = 55.0;
        try {
            f.E.Run();
            ADD_FAILURE() << "no refusal: " << row.Message;
        } catch (const RMalformedCode& error) {
            EXPECT_EQ(std::string(error.what()),
                      std::string("malformed code in group 0 ") + row.Message);
        }
        EXPECT_EQ(f.E.Variables[0].Value, 2.0) << row.Message;
        EXPECT_EQ(f.E.StackTop, 0) << row.Message;
        EXPECT_EQ(f.E.Stack[0], 55.0) << row.Message;
    }

    // The group is named too.
    REquationEval e(8);
    e.CurrentGroup = 7;
    RByteCodeBuilder(e).Bytes({Op::ADD});
    EXPECT_THROW(
        {
            try {
                e.Run();
            } catch (const RMalformedCode& error) {
                EXPECT_STREQ(error.what(), "malformed code in group 7 at byte 0: stack underflow");
                throw;
            }
        },
        RMalformedCode);
}

TEST(DecodedProgram, StackProofAllowsExactlyTheStackSize) {
    RFixture full;
    RByteCodeBuilder code(full.E);
    for (int i = 0; i < REquationEval::StackSize; ++i)
        code.Load(1);
    EXPECT_EQ(full.E.Run(), 0);
    EXPECT_EQ(full.E.StackTop, REquationEval::StackSize);
    code.Load(1);
    try {
        full.E.Run();
        ADD_FAILURE() << "no refusal";
    } catch (const RMalformedCode& error) {
        EXPECT_STREQ(error.what(), "malformed code in group 0 at byte 202: stack overflow");
    }
}

// Pairs the decoder fuses (a push and an operator, a comparison and JUMPFALSE) give the same
// answer, warnings and fault state as the two instructions do apart.
TEST(DecodedProgram, FusedPairsLeaveTheStateOfTheTwoRunApart) {
    struct Row {
        const char* Label;
        std::vector<int> Code;
        double Answer;
        int StackTop;
        QStringList Messages;
    };
    // X = 2 (variable 1), Y = -3 (variable 2), REG{1} = 4 (kind 2, index 1).
    const Row rows[] = {
        {"X + Y", {Op::LOADVAR, -2, Op::LOADVAR, -3, Op::ADD}, -1, 1, {}},
        {"X - Y", {Op::LOADVAR, -2, Op::LOADVAR, -3, Op::SUB}, 5, 1, {}},
        {"X * REG{1}", {Op::LOADVAR, -2, 2, -2, Op::MUL}, 8, 1, {}},
        {"X & REG{1}", {Op::LOADVAR, -2, 2, -2, Op::AND}, 8, 1, {}},
        {"X / Y", {Op::LOADVAR, -2, Op::LOADVAR, -3, Op::DIV}, -2.0 / 3.0, 1, {}},
        {"Y / (X - X) warns at the DIV byte",
         {Op::LOADVAR, -3, Op::LOADVAR, -2, Op::LOADVAR, -2, Op::SUB, Op::DIV},
         -3e10,
         1,
         {"? WARNING   Group: 0 Pointer:000007 divide by zero"}},
        // Y = PAI when X op X holds, else Y keeps -3; %PRINT Y.
        {"X > X false",
         {Op::LOADVAR, -2, Op::LOADVAR, -2, Op::GT, Op::JUMPFALSE, -5, 1, Op::STORE, Op::LOADVAR,
          -3, Op::LOADVAR, -3, Op::PRINT},
         -3,
         0,
         {">DEBUG_INFO Group: 0 Pointer:000013 Value:-3.00000000E+00"}},
        {"X >= X true",
         {Op::LOADVAR, -2, Op::LOADVAR, -2, Op::GE, Op::JUMPFALSE, -5, 1, Op::STORE, Op::LOADVAR,
          -3, Op::LOADVAR, -3, Op::PRINT},
         3.141592653589793,
         0,
         {">DEBUG_INFO Group: 0 Pointer:000013 Value: 3.14159265E+00"}},
    };
    for (const Row& row : rows) {
        RFixture f;
        f.SetCode(row.Code);
        EXPECT_EQ(f.E.Run(), 0) << row.Label;
        EXPECT_DOUBLE_EQ(f.E.Stack[0], row.Answer) << row.Label;
        EXPECT_EQ(f.E.StackTop, row.StackTop) << row.Label;
        EXPECT_EQ(f.E.Messages, row.Messages) << row.Label;
    }

    // A comparison with NaN is false for every comparison but <>, fused or not.
    for (int op : {Op::GT, Op::GE, Op::EQ, Op::LE, Op::LT, Op::NE}) {
        RFixture f;
        RByteCodeBuilder c(f.E);
        c.Push(NaN).Push(1).Bytes({op}).WithOperand(Op::JUMPFALSE, 5).Push(5).Store(2);
        EXPECT_EQ(f.E.Run(), 0);
        EXPECT_EQ(f.E.Variables[1].Value, op == Op::NE ? 5.0 : -3.0) << "opcode " << op;
    }

    // A jump onto the second instruction of a fused pair runs it alone: 0: push 1; 2: JUMP
    // to 6; 4: push 5 (pairs with ADD); 6: push 2; 8: ADD.
    RFixture f;
    RByteCodeBuilder(f.E).Push(1).WithOperand(Op::JUMP, 2).Push(5).Push(2).Bytes({Op::ADD});
    EXPECT_EQ(f.E.Run(), 0);
    EXPECT_EQ(f.E.Stack[0], 3.0);

    // A fault inside a fused pair leaves the pushed operand on the stack, as the two apart do.
    RFixture fault;
    RByteCodeBuilder(fault.E).Push(1e300).Push(1e300).Bytes({Op::MUL});
    EXPECT_THROW(fault.E.Run(), RFloatingPointFault);
    EXPECT_EQ(fault.E.StackTop, 2);
}

// The groups the decoder fuses, as the loop runs them: every instruction keeps an operation of
// its own, fused with what follows, for the jumps that land on it.
TEST(DecodedProgram, FusesTheGroupsTheCompilerEmitsMost) {
    struct Row {
        std::vector<int> Code;
        QStringList Fused;
    };
    // X is variable 1, Y variable 2; constants 1-3 come first from the pool.
    const Row rows[] = {
        // X = X * Y - X / 1 (operands folded into the arithmetic, the result stored at once)
        {{Op::LOADVAR, -2, Op::LOADVAR, -3, Op::MUL, Op::LOADVAR, -2, Op::LOADCONST, -2, Op::DIV,
          Op::SUB, Op::STORE, Op::LOADVAR, -2},
         {"0 PUSH_PUSH_MUL", "2 PUSH_MUL", "4 MUL", "5 PUSH_PUSH_DIV", "7 PUSH_DIV", "9 DIV",
          "10 SUB_STORE", "11 STORERESERVED"}},
        // %WHILE:X<Y ... X=X+1 %WEND; the increment, its store and the jump back in one
        {{Op::LOADVAR, -2, Op::LOADVAR, -3, Op::LT, Op::JUMPFALSE, -11, Op::LOADVAR, -2,
          Op::LOADCONST, -2, Op::ADD, Op::STORE, Op::LOADVAR, -2, Op::JUMPBACK, -18},
         {"0 PUSH_PUSH_LT_JUMPFALSE", "2 PUSH_LT_JUMPFALSE", "4 LT_JUMPFALSE", "5 JUMPBACKFALSE",
          "7 PUSH_PUSH_ADD_STORE_JUMP", "9 PUSH_ADD_STORE_JUMP", "11 ADD_STORE_JUMP",
          "12 STORE_JUMP", "15 JUMPBACK"}},
        // %IF:MOD(X,3)=0 (CALL MOD is named by its sub-operation byte)
        {{Op::LOADVAR, -2, Op::LOADCONST, -2, Op::CALL, Intrinsic::MOD, Op::LOADCONST, -3, Op::EQ,
          Op::JUMPFALSE, -1},
         {"0 PUSH_PUSH_MOD", "2 PUSH_MOD", "5 MOD", "6 PUSH_EQ_JUMPFALSE", "8 EQ_JUMPFALSE",
          "9 JUMPBACKFALSE"}},
        // Nothing fuses where the table has no row: two pushes and SIGN, a store and a push.
        {{Op::LOADVAR, -2, Op::STORE, Op::LOADVAR, -3, Op::LOADVAR, -3, Op::LOADVAR, -2, Op::CALL,
          Intrinsic::SIGN, Op::STORE, Op::LOADVAR, -3},
         {"0 LOADRESERVED", "2 STORERESERVED", "5 LOADRESERVED", "7 LOADRESERVED", "10 SIGN",
          "11 STORERESERVED"}},
    };
    for (const Row& row : rows) {
        RFixture f;
        f.E.Constants = {1.0, 3.0, 0.0};
        f.SetCode(row.Code);
        RDecodedProgram program;
        program.Decode(f.E, f.E.Groups[0].Code);
        EXPECT_EQ(DisassembleDecoded(program.Instructions()), row.Fused);
        // Unfused, each instruction runs its own operation's case.
        f.E.FuseInstructions = false;
        program.Decode(f.E, f.E.Groups[0].Code);
        for (const QString& line : DisassembleDecoded(program.Instructions()))
            EXPECT_FALSE(line.contains(u'_')) << line.toStdString();
    }
}

ROutcome RunOnce(const std::function<void(REquationEval&)>& build, bool fuse) {
    RFixture f;
    f.E.FuseInstructions = fuse;
    build(f.E);
    return RunAndTakeOutcome(f.E);
}

// Warnings and faults raised inside fused groups: the same text, positions, stack and
// variables as the instructions give run one by one.
TEST(DecodedProgram, WarningsAndFaultsInsideFusedGroupsMatchTheUnfusedRun) {
    struct Row {
        const char* Label;
        std::function<void(REquationEval&)> Build;
        QStringList Messages; // of the unfused run, to show that the row warns at all
    };
    const int x = 1;
    const Row rows[] = {
        {"1 / 0 in PUSH_PUSH_DIV",
         [](REquationEval& e) { RByteCodeBuilder(e).Push(1).Push(0).Bytes({Op::DIV}); },
         {"? WARNING   Group: 0 Pointer:000004 divide by zero"}},
        {"(1 + 2) / 0 in PUSH_DIV",
         [](REquationEval& e) {
             RByteCodeBuilder(e).Push(1).Push(2).Bytes({Op::ADD}).Push(0).Bytes({Op::DIV});
         },
         {"? WARNING   Group: 0 Pointer:000007 divide by zero"}},
        {"MOD(5, 0) in PUSH_PUSH_MOD, stored",
         [x](REquationEval& e) {
             RByteCodeBuilder(e).Push(5).Push(0).Call(Intrinsic::MOD).Store(x);
         },
         {"? WARNING   Group: 0 Pointer:000005 MOD divide by zero"}},
        {"MOD(X + 1, 0) in PUSH_MOD, then %PRINT",
         [x](REquationEval& e) {
             RByteCodeBuilder(e)
                 .Load(x)
                 .Push(1)
                 .Bytes({Op::ADD})
                 .Push(0)
                 .Call(Intrinsic::MOD)
                 .Bytes({Op::PRINT});
         },
         {"? WARNING   Group: 0 Pointer:000008 MOD divide by zero",
          ">DEBUG_INFO Group: 0 Pointer:000009 Value: 0.00000000E+00"}},
        {"1e300 * 1e300 overflows in PUSH_PUSH_MUL",
         [](REquationEval& e) { RByteCodeBuilder(e).Push(1e300).Push(1e300).Bytes({Op::MUL}); },
         {}},
        {"1e308 + 1e308 overflows in ADD_STORE",
         [x](REquationEval& e) {
             RByteCodeBuilder(e).Push(1e308).Push(1e308).Bytes({Op::ADD}).Store(x);
         },
         {}},
        {"-1e308 - 1e308 overflows in SUB_STORE",
         [x](REquationEval& e) {
             RByteCodeBuilder(e).Push(-1e308).Push(1e308).Bytes({Op::SUB}).Store(x);
         },
         {}},
        {"a loop whose body divides by zero three times",
         [x](REquationEval& e) {
             // X = 0; %WHILE:X<3 ... X / 0 ... X = X + 1 %WEND
             RByteCodeBuilder c(e);
             c.Push(0).Store(x).Load(x).Push(3).Bytes({Op::LT}).WithOperand(Op::JUMPFALSE, 21);
             c.Load(x).Push(0).Bytes({Op::DIV}).Store(x + 1);
             c.Load(x).Push(1).Bytes({Op::ADD}).Store(x).JumpBackTo(Op::JUMPBACK, 5);
         },
         {"? WARNING   Group: 0 Pointer:000016 divide by zero",
          "? WARNING   Group: 0 Pointer:000016 divide by zero",
          "? WARNING   Group: 0 Pointer:000016 divide by zero"}},
    };
    for (const Row& row : rows) {
        const ROutcome unfused = RunOnce(row.Build, false);
        const ROutcome fused = RunOnce(row.Build, true);
        EXPECT_EQ(unfused.Messages, row.Messages) << row.Label;
        EXPECT_TRUE(fused == unfused)
            << row.Label << "\nfused:   " << fused.Messages.join(u'|').toStdString() << " "
            << fused.Fault.toStdString()
            << "\nunfused: " << unfused.Messages.join(u'|').toStdString() << " "
            << unfused.Fault.toStdString();
    }
}

// Every fused row from the smallest code that decodes to it, run fused and unfused with
// operands less, equal, greater, NaN on either side, a zero divisor and overflowing: the same
// bits behind, warnings, faults and the branch taken included. A step list spells the code:
// opcode bytes as they are, and the steps below. CALL 99 is a sub-operation no row claims; it
// does nothing and fuses with nothing, so the group under test starts right after it.
TEST(DecodedProgram, EveryFusedRowRunsAsItsInstructionsApart) {
    enum : int {
        PushA = 1000, // the first operand from the constant pool
        PushB,        // the second
        Cut,          // CALL 99
        Mod,          // CALL MOD
        StoreX,       // STORE into X
        JumpFalse,    // JUMPFALSE over "Y = 7"
        Jump,         // JUMP over "Y = 7"
        LoadElement,  // LOADELEM of A
        Subscript,    // a subscript of A, 2
        Outside,      // a subscript outside A, 5
        StoreElement, // STORE into A
    };
    struct Row {
        std::string Fused;
        std::vector<int> Steps;
    };
    std::vector<Row> rows;
    for (const auto& [name, op] : {std::pair<std::string, int>{"ADD", Op::ADD},
                                   {"SUB", Op::SUB},
                                   {"MUL", Op::MUL},
                                   {"DIV", Op::DIV},
                                   {"MOD", Mod}}) {
        rows.push_back({"PUSH_" + name, {PushA, Cut, PushB, op}});
        rows.push_back({"PUSH_PUSH_" + name, {PushA, PushB, op}});
    }
    for (const auto& [name, op] : {std::pair<std::string, int>{"GT", Op::GT},
                                   {"GE", Op::GE},
                                   {"EQ", Op::EQ},
                                   {"LE", Op::LE},
                                   {"LT", Op::LT},
                                   {"NE", Op::NE}}) {
        rows.push_back({name + "_JUMPFALSE", {PushA, PushB, Cut, op, JumpFalse}});
        rows.push_back({"PUSH_" + name + "_JUMPFALSE", {PushA, Cut, PushB, op, JumpFalse}});
        rows.push_back({"PUSH_PUSH_" + name + "_JUMPFALSE", {PushA, PushB, op, JumpFalse}});
    }
    for (const auto& [name, op] : {std::pair<std::string, int>{"ADD", Op::ADD},
                                   {"SUB", Op::SUB},
                                   {"MUL", Op::MUL},
                                   {"DIV", Op::DIV}}) {
        rows.push_back({name + "_STORE", {PushA, PushB, Cut, op, StoreX}});
        rows.push_back({"PUSH_" + name + "_STORE", {PushA, Cut, PushB, op, StoreX}});
        rows.push_back({"PUSH_PUSH_" + name + "_STORE", {PushA, PushB, op, StoreX}});
        rows.push_back({name + "_STORE_JUMP", {PushA, PushB, Cut, op, StoreX, Jump}});
        rows.push_back({"PUSH_" + name + "_STORE_JUMP", {PushA, Cut, PushB, op, StoreX, Jump}});
        rows.push_back({"PUSH_PUSH_" + name + "_STORE_JUMP", {PushA, PushB, op, StoreX, Jump}});
        for (const int subscript : {int{Subscript}, int{Outside}}) {
            rows.push_back({name + "_STOREELEM", {subscript, PushA, PushB, Cut, op, StoreElement}});
            rows.push_back(
                {"PUSH_" + name + "_STOREELEM", {subscript, PushA, Cut, PushB, op, StoreElement}});
            rows.push_back({"PUSH_PUSH_" + name + "_STOREELEM",
                            {subscript, Cut, PushA, PushB, op, StoreElement}});
        }
    }
    rows.push_back({"STORE_JUMP", {PushA, Cut, StoreX, Jump}});
    // The first operand as a subscript of A, inside and outside it.
    rows.push_back({"PUSH_LOADELEM", {PushA, LoadElement}});
    // AND runs as MUL, fused or not.
    rows.push_back({"PUSH_PUSH_MUL", {PushA, PushB, Op::AND}});

    // Assembles the steps; the group under test starts at the returned byte.
    auto assemble = [](REquationEval& e, const std::vector<int>& steps, double a, double b) {
        RByteCodeBuilder c(e);
        int start = 0;
        for (int step : steps) {
            switch (step) {
            case PushA:
                c.Push(a);
                break;
            case PushB:
                c.Push(b);
                break;
            case Cut:
                c.Call(99);
                start = c.Position();
                break;
            case Mod:
                c.Call(Intrinsic::MOD);
                break;
            case StoreX:
                c.Store(1);
                break;
            case JumpFalse:
            case Jump:
                c.WithOperand(step == Jump ? Op::JUMP : Op::JUMPFALSE, 5).Push(7).Store(2);
                break;
            case LoadElement:
                c.WithOperand(Op::LOADELEM, 1);
                break;
            case Subscript:
            case Outside:
                c.Push(step == Subscript ? 2 : 5);
                break;
            case StoreElement:
                c.StoreElement(1);
                break;
            default:
                c.Bytes({step});
            }
        }
        return start;
    };

    const double max = std::numeric_limits<double>::max();
    const std::pair<double, double> operands[] = {
        {1, 2}, {2, 2},     {3, 2},      {NaN, 2},     {2, NaN},
        {1, 0}, {max, max}, {-max, max}, {max, 1e-10}, {-1, 0.5},
    };
    std::set<std::string> produced;
    for (const Row& row : rows) {
        RFixture f;
        const int start = assemble(f.E, row.Steps, 1, 2);
        RDecodedProgram program;
        program.Decode(f.E, f.E.Groups[0].Code);
        const QString line = QString::number(start) + u' ' + QString::fromStdString(row.Fused);
        EXPECT_TRUE(DisassembleDecoded(program.Instructions()).contains(line))
            << row.Fused << ": "
            << DisassembleDecoded(program.Instructions()).join(u'|').toStdString();
        produced.insert(row.Fused);

        for (const auto& [a, b] : operands) {
            auto build = [&](REquationEval& e) { assemble(e, row.Steps, a, b); };
            const ROutcome unfused = RunOnce(build, false);
            const ROutcome fused = RunOnce(build, true);
            EXPECT_TRUE(fused == unfused)
                << row.Fused << " with " << a << ", " << b
                << "\nfused:   " << fused.Messages.join(u'|').toStdString() << " "
                << fused.Fault.toStdString()
                << "\nunfused: " << unfused.Messages.join(u'|').toStdString() << " "
                << unfused.Fault.toStdString();
        }
    }
    for (std::size_t i = OperationCount; i < ROpCount; ++i)
        EXPECT_EQ(produced.count(NameOf(static_cast<ROp>(i))), 1U)
            << "no entry makes " << NameOf(static_cast<ROp>(i));
}

// The operands that tell each comparison from its neighbours: equal ones tell < from <= and >
// from >=, NaN tells < from "not >=". The unfused run is the reference of the table above, so
// here each comparison, fused with its pushes and JUMPFALSE, takes the branch it should.
TEST(DecodedProgram, FusedComparisonsTakeTheirOwnBranch) {
    struct Row {
        int Op;
        bool Less, Equal, Greater, Unordered;
    };
    const Row rows[] = {
        {Op::GT, false, false, true, false}, {Op::GE, false, true, true, false},
        {Op::EQ, false, true, false, false}, {Op::LE, true, true, false, false},
        {Op::LT, true, false, false, false}, {Op::NE, true, false, true, true},
    };
    for (const Row& row : rows) {
        const std::pair<std::pair<double, double>, bool> cases[] = {{{1, 2}, row.Less},
                                                                    {{2, 2}, row.Equal},
                                                                    {{3, 2}, row.Greater},
                                                                    {{NaN, 2}, row.Unordered},
                                                                    {{2, NaN}, row.Unordered}};
        for (const auto& [pair, holds] : cases) {
            for (const bool fuse : {false, true}) {
                // Y = 7 when the comparison holds, else Y keeps -3.
                RFixture f;
                f.E.FuseInstructions = fuse;
                RByteCodeBuilder(f.E)
                    .Push(pair.first)
                    .Push(pair.second)
                    .Bytes({row.Op})
                    .WithOperand(Op::JUMPFALSE, 5)
                    .Push(7)
                    .Store(2);
                ASSERT_EQ(f.E.Run(), 0);
                EXPECT_EQ(f.E.Variables[1].Value, holds ? 7.0 : -3.0)
                    << "opcode " << row.Op << " on " << pair.first << ", " << pair.second
                    << (fuse ? " fused" : " unfused");
            }
        }
    }
}

TEST(Disassembler, OneLinePerInstructionWithItsOperands) {
    struct Row {
        std::vector<int> Code;
        QStringList Text;
    };
    const Row rows[] = {
        {{Op::LOADVAR, -2, Op::LOADCONST, -4, Op::DIV, Op::STORE, Op::LOADVAR, -3},
         {"0 LOADVAR 1", "2 LOADCONST 3", "4 DIV", "5 STORE 52 2"}},
        {{Op::LOADGLOBAL, 1, -2, Op::STORE, Op::LOADGLOBAL, 1, -2},
         {"0 LOADGLOBAL 100", "3 STORE 54 100"}},
        {{1, 2, -2, Op::STORE, 2, -1, Op::STORE, 1},
         {"0 LOADRESERVED 1", "1 LOADRESERVED 2 1", "3 STORE 2 0", "6 STORE 1"}},
        {{Op::LOADVAR, -2, Op::LOADELEM, -2, Op::STORE, Op::LOADELEM, -2},
         {"0 LOADVAR 1", "2 LOADELEM 1", "4 STORE 55 1"}},
        {{Op::CALL, Intrinsic::LOG10, Op::CALL, 23, Op::PRINT},
         {"0 CALL LOG10", "2 CALL 23", "4 PRINT"}},
        {{Op::JUMP, -3, Op::JUMPFALSE, -1, Op::JUMPBACK, 5, 1, 1, -1, Op::JUMPBACKFALSE, -12},
         {"0 JUMP 2 to 4", "2 JUMPFALSE 0 to 4", "4 JUMPBACK 4 to 5", "9 JUMPBACKFALSE 11 to 0"}},
        {{Op::ADD, Op::SUB, Op::MUL, Op::POW, Op::IPOW, Op::GT, Op::GE, Op::EQ, Op::LE, Op::LT,
          Op::NEAREQ, Op::AND, Op::OR, Op::NE},
         {"0 ADD", "1 SUB", "2 MUL", "3 POW", "4 IPOW", "5 GT", "6 GE", "7 EQ", "8 LE", "9 LT",
          "10 NEAREQ", "11 AND", "12 OR", "13 NE"}},
        // Code that cannot be read ends with the reason.
        {{Op::LOADVAR, -2, Op::LOADCONST, 5},
         {"0 LOADVAR 1", "2 ?? operand runs past the end of the code"}},
        {{Op::STORE}, {"0 ?? STORE without a target"}},
    };
    RFixture f;
    for (const Row& row : rows) {
        ByteCode code;
        for (int b : row.Code)
            code.push_back(static_cast<std::int8_t>(b));
        EXPECT_EQ(Disassemble(f.E, code), row.Text);
    }
}

TEST(DecodedProgram, BreakStopsAtAnInstructionBoundary) {
    // X = X + 1 forever: LOADVAR X, LOADCONST 1 and ADD run as a fused pair, so breaks land
    // both between pairs and inside one. Each stop must show a state the byte-code
    // instructions produce on their own: depth 0 (before LOADVAR or JUMPBACK), 1 with X or
    // X + 1 on top (before LOADCONST or STORE), or 2 with X and 1 (before ADD).
    for (int attempt = 0; attempt < 200; ++attempt) {
        REquationEval e(1);
        const int x = AddVariable(e, "X", 0.0);
        RByteCodeBuilder(e).Load(x).Push(1).Bytes({Op::ADD}).Store(x).JumpBackTo(Op::JUMPBACK, 0);
        std::thread stopper([&e, attempt] {
            std::this_thread::sleep_for(std::chrono::microseconds(attempt % 50));
            e.BreakRequest.store(1, std::memory_order_relaxed);
        });
        const int result = e.Run();
        stopper.join();
        ASSERT_EQ(result, 1);
        const double value = e.Variables[0].Value;
        switch (e.StackTop) {
        case 0:
            break;
        case 1:
            EXPECT_TRUE(e.Stack[0] == value || e.Stack[0] == value + 1) << attempt;
            break;
        case 2:
            EXPECT_EQ(e.Stack[0], value) << attempt;
            EXPECT_EQ(e.Stack[1], 1.0) << attempt;
            break;
        default:
            ADD_FAILURE() << "StackTop " << e.StackTop;
        }
    }

    // A request pending before the run stops it before the first instruction; empty code
    // still ends normally.
    REquationEval e(1);
    e.BreakRequest.store(1);
    EXPECT_EQ(e.Run(), 0);
    RByteCodeBuilder(e).Push(1);
    EXPECT_EQ(e.Run(), 1);
    EXPECT_EQ(e.StackTop, 0);
}

} // namespace
