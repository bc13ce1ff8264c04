// Calls of macros in the machine: arguments and answers, each call's part of the stack, the
// depth limit, breaks at depth, what the decoder refuses, and the text of calls.

#include "byte_code_builder.h"
#include "engine/decoded_program.h"
#include "engine/disassembler.h"
#include "engine/equation_eval.h"
#include "run_outcome.h"
#include "tests/support/qt_print.h"

#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// A program of the group's Code and the called macros $F and $G, built by the row, with the
// variable R (1).
struct RProgram {
    REquationEval E{1};

    RProgram() {
        AddCalledMacro(E, QStringLiteral("$F"));
        AddCalledMacro(E, QStringLiteral("$G"));
        AddVariable(E, QStringLiteral("R"), 0.0);
    }
    RByteCodeBuilder Main() { return RByteCodeBuilder(E); }
    RByteCodeBuilder F() { return RByteCodeBuilder(E, E.Groups[0].Called[0].Code); }
    RByteCodeBuilder G() { return RByteCodeBuilder(E, E.Groups[0].Called[1].Code); }
};

constexpr int F = 1;
constexpr int G = 2;

TEST(MacroCalls, ArgumentsGoInAndTheAnswerComesBack) {
    struct Row {
        const char* Label;
        std::function<void(RProgram&)> Build;
        double Answer;
        int StackTop;
        QStringList Messages;
    };
    const Row rows[] = {
        {"$F(3,4) with $F = SQRT($1*$1+$2*$2)",
         [](RProgram& p) {
             p.Main().Push(3).Push(4).CallMacro(2, F);
             p.F().Argument(1).Argument(1).Bytes({Op::MUL}).Argument(2).Argument(2);
             p.F().Bytes({Op::MUL, Op::ADD}).Call(Intrinsic::SQRT);
         },
         5,
         1,
         {}},
        {"$0 is the number of arguments",
         [](RProgram& p) {
             p.Main().Push(7).Push(8).Push(9).CallMacro(3, F);
             p.F().Argument(0);
         },
         3,
         1,
         {}},
        {"an argument not given warns, names the macro and reads 0",
         [](RProgram& p) {
             p.Main().Push(1).CallMacro(1, F);
             p.F().Argument(1).Argument(2).Bytes({Op::ADD});
         },
         1,
         1,
         {"? WARNING   Group: 0 Pointer:000002 Missing argument in $F"}},
        {"the line itself has no arguments, and its warning names no macro",
         [](RProgram& p) { p.Main().Argument(1).Argument(0).Bytes({Op::ADD}); },
         0,
         1,
         {"? WARNING   Group: 0 Pointer:000000 Missing argument"}},
        {"a macro that computes nothing answers 0",
         [](RProgram& p) { p.Main().Push(5).CallMacro(1, F); },
         0,
         1,
         {}},
        {"a call as a statement leaves its answer in slot 0",
         [](RProgram& p) {
             p.Main().Push(2).CallMacro(1, F).Bytes({Op::DROP});
             p.F().Argument(1).Push(10).Bytes({Op::MUL});
         },
         20,
         0,
         {}},
        {"the caller's values under the arguments stay",
         [](RProgram& p) {
             p.Main().Push(100).Push(2).CallMacro(1, F).Bytes({Op::ADD});
             p.F().Push(5).Push(6).Push(7).Bytes({Op::MUL, Op::MUL, Op::DROP}).Argument(1);
             p.F().Push(1).Bytes({Op::ADD});
         },
         103,
         1,
         {}},
        {"a macro's answer is the first of the values it leaves, two of them",
         [](RProgram& p) {
             p.Main().Push(100).Push(2).CallMacro(1, F).Bytes({Op::ADD});
             p.F().Argument(1).Push(5);
         },
         102,
         1,
         {}},
        {"a macro's answer is the first of the values it leaves, three of them",
         [](RProgram& p) {
             p.Main().Push(100).Push(2).CallMacro(1, F).Bytes({Op::ADD});
             p.F().Argument(1).Push(5).Push(6);
         },
         102,
         1,
         {}},
        {"$F(2) calls $G($1,10); %PRINT and warnings name their macro",
         [](RProgram& p) {
             p.Main().Push(2).CallMacro(1, F);
             p.F().Argument(1).Push(10).CallMacro(2, G).Push(1).Bytes({Op::ADD});
             p.G().Argument(1).Bytes({Op::PRINT}).Argument(1).Push(0).Bytes({Op::DIV, Op::DROP});
             p.G().Argument(1).Argument(2).Bytes({Op::MUL});
         },
         21,
         1,
         {">DEBUG_INFO Group: 0 Pointer:000002 Value: 2.00000000E+00 in $G",
          "? WARNING   Group: 0 Pointer:000007 divide by zero in $G"}},
    };
    for (const Row& row : rows) {
        RProgram p;
        row.Build(p);
        EXPECT_EQ(p.E.Run(), REquationEval::RunEnded) << row.Label;
        EXPECT_DOUBLE_EQ(p.E.Stack[0], row.Answer) << row.Label;
        EXPECT_EQ(p.E.StackTop, row.StackTop) << row.Label;
        EXPECT_EQ(p.E.Messages, row.Messages) << row.Label;
        EXPECT_EQ(p.E.WarningCount, row.Messages.filter(QStringLiteral("WARNING")).size())
            << row.Label;
    }
}

// $F: %IF:$1>0 / R=$F($1-1)+1 / %ENDIF, whose answer is R, or the false condition's 0.
void BuildCountDown(RProgram& p, int n) {
    p.Main().Push(n).CallMacro(1, F);
    p.F().Argument(1).Push(0).Bytes({Op::GT}).WithOperand(Op::JUMPFALSE, 14);
    p.F().Argument(1).Push(1).Bytes({Op::SUB}).CallMacro(1, F).Push(1).Bytes({Op::ADD}).Store(1);
}

TEST(MacroCalls, RecursionNestsToTheDepthLimitAndStopsBeyondIt) {
    RProgram deepest;
    BuildCountDown(deepest, REquationEval::MaxCallDepth - 1);
    EXPECT_EQ(deepest.E.Run(), REquationEval::RunEnded);
    EXPECT_EQ(deepest.E.Stack[0], REquationEval::MaxCallDepth - 1);
    EXPECT_TRUE(deepest.E.Messages.isEmpty());

    // One call more stops the run where the call stands, with the first part as the outermost
    // call left it: its argument still on the stack.
    RProgram beyond;
    BuildCountDown(beyond, REquationEval::MaxCallDepth);
    EXPECT_EQ(beyond.E.Run(), REquationEval::RunTooDeep);
    EXPECT_EQ(beyond.E.StackTop, 1);
    EXPECT_EQ(beyond.E.Stack[0], REquationEval::MaxCallDepth);
    EXPECT_EQ(
        beyond.E.Messages,
        QStringList{"? ERROR     Group: 0 Pointer:000012 calls nested deeper than 1000 in $F"});
    EXPECT_EQ(beyond.E.WarningCount, 0);

    // The group's own Code, named, calls itself: its first run has no argument, so it calls
    // itself with 7, which it answers.
    RProgram self;
    self.E.Groups[0].Name = QStringLiteral("$SELF");
    self.Main().Argument(0).WithOperand(Op::JUMPFALSE, 4).Argument(1).WithOperand(Op::JUMP, 5);
    self.Main().Push(7).CallMacro(1, 0);
    EXPECT_EQ(self.E.Run(), REquationEval::RunEnded);
    EXPECT_EQ(self.E.Stack[0], 7.0);
}

TEST(MacroCalls, EveryCallAtTheLimitHasTheWholeStackOfItsOwn) {
    // $F(n) fills its part up to the stack's size before it calls $F(n-1), at every depth; the
    // checking builds catch any write beyond the block.
    RProgram p;
    const int size = REquationEval::StackSize;
    p.Main().Push(REquationEval::MaxCallDepth - 1).CallMacro(1, F);
    RByteCodeBuilder f = p.F();
    f.Argument(1).WithOperand(Op::JUMPFALSE, 2 * (size - 2) + 8 + (size - 1));
    for (int i = 0; i < size - 2; ++i)
        f.Load(1);
    f.Argument(1).Push(1).Bytes({Op::SUB}).CallMacro(1, F);
    for (int i = 0; i < size - 1; ++i)
        f.Bytes({Op::DROP});
    EXPECT_EQ(p.E.Run(), REquationEval::RunEnded);
    EXPECT_EQ(p.E.StackTop, 1);
}

TEST(MacroCalls, ABreakStopsEveryCaller) {
    // $F(n) calls $F(n-1) down to 0, which loops for ever.
    RProgram p;
    p.Main().Push(50).CallMacro(1, F).Push(1).Bytes({Op::ADD});
    RByteCodeBuilder f = p.F();
    f.Argument(1).WithOperand(Op::JUMPFALSE, 10).Argument(1).Push(1).Bytes({Op::SUB});
    f.CallMacro(1, F).WithOperand(Op::JUMP, 5);
    f.JumpBackTo(Op::JUMPBACK, f.Position());
    std::thread stopper([&p] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        p.E.BreakRequest.store(1, std::memory_order_relaxed);
    });
    EXPECT_EQ(p.E.Run(), REquationEval::RunBroken);
    stopper.join();
    EXPECT_EQ(p.E.StackTop, 1);
    EXPECT_EQ(p.E.Stack[0], 50.0);

    // The caller's values under the argument stay in their slots.
    RProgram below;
    below.Main().Push(7).Push(8).Push(9).Push(3).CallMacro(1, F);
    below.F().JumpBackTo(Op::JUMPBACK, 0);
    std::thread secondStopper([&below] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        below.E.BreakRequest.store(1, std::memory_order_relaxed);
    });
    EXPECT_EQ(below.E.Run(), REquationEval::RunBroken);
    secondStopper.join();
    ASSERT_EQ(below.E.StackTop, 4);
    EXPECT_EQ(std::vector<double>(below.E.Stack.begin(), below.E.Stack.begin() + 4),
              std::vector<double>({7, 8, 9, 3}));

    // A request pending before the run stops it at the first call as before a jump.
    RProgram pending;
    pending.Main().CallMacro(0, F);
    pending.F().Push(1);
    pending.E.BreakRequest.store(1);
    EXPECT_EQ(pending.E.Run(), REquationEval::RunBroken);
    EXPECT_EQ(pending.E.StackTop, 0);
}

TEST(MacroCalls, FaultsInsideACallLeaveTheFirstPartAsTheCallFoundIt) {
    RProgram p;
    p.Main().Push(1).Push(1e300).CallMacro(1, F);
    p.F().Argument(1).Argument(1).Bytes({Op::MUL});
    EXPECT_THROW(p.E.Run(), RFloatingPointFault);
    EXPECT_EQ(p.E.StackTop, 2);
    EXPECT_EQ(p.E.Stack[1], 1e300);
}

// An argument that every call of the macro passes is read from its slot, the decoder having
// proven where that lies; a macro called with different counts reads through its call's frame
// and count. Both read alike at every depth of the macro's part, and $0 is the count in both.
TEST(MacroCalls, ArgumentsReadAlikeWhetherEveryCallPassesThemOrNot) {
    // $F = 7 + ($1 - $2 * 10) + $3 * 100 + $0, each argument read at another depth; the line
    // adds $F(1,2,3) and the second call to 1000.
    auto build = [](RProgram& p, bool secondPassesThree) {
        p.Main().Push(1000).Push(1).Push(2).Push(3).CallMacro(3, F).Bytes({Op::ADD});
        p.Main().Push(4).Push(5);
        if (secondPassesThree)
            p.Main().Push(6);
        p.Main().CallMacro(secondPassesThree ? 3 : 2, F).Bytes({Op::ADD});
        p.F().Push(7).Argument(1).Argument(2).Push(10).Bytes({Op::MUL, Op::SUB, Op::ADD});
        p.F().Argument(3).Push(100).Bytes({Op::MUL, Op::ADD}).Argument(0).Bytes({Op::ADD});
    };
    struct Row {
        bool SecondPassesThree;
        double Answer;
        QStringList Messages;
        bool ReadFromSlots;
    };
    const Row rows[] = {
        {true, 1000 + 291 + 564, {}, true},
        {false,
         1000 + 291 - 37,
         {"? WARNING   Group: 0 Pointer:000011 Missing argument in $F"},
         false},
    };
    for (const Row& row : rows) {
        for (const bool fuse : {true, false}) {
            RProgram p;
            build(p, row.SecondPassesThree);
            p.E.FuseInstructions = fuse;
            EXPECT_EQ(p.E.Run(), REquationEval::RunEnded);
            EXPECT_EQ(p.E.Stack[0], row.Answer);
            EXPECT_EQ(p.E.StackTop, 1);
            EXPECT_EQ(p.E.Messages, row.Messages);

            RDecodedProgram program;
            program.Decode(p.E, p.E.Groups[0].Code);
            const QStringList text = DisassembleDecoded(program.Instructions());
            EXPECT_EQ(text.filter(QStringLiteral("LOADARGSLOT")).size(), row.ReadFromSlots ? 3 : 0)
                << text.join(u'|').toStdString();
            EXPECT_EQ(text.filter(QRegularExpression(QStringLiteral("LOADARG$"))).size(),
                      row.ReadFromSlots ? 1 : 4)
                << text.join(u'|').toStdString();
        }
    }
}

TEST(MacroCalls, TheDecoderRefusesCallsItCannotProve) {
    struct Row {
        std::vector<int> Main;
        std::vector<int> F;
        const char* Message;
    };
    const Row rows[] = {
        {{Op::CALLMACRO, 10, -2}, {}, "at byte 0: argument count outside 0..9"},
        {{Op::CALLMACRO, -1, -2}, {}, "at byte 0: argument count outside 0..9"},
        {{Op::CALLMACRO, 0, -4}, {}, "at byte 0: call of a macro outside the program"},
        {{Op::CALLMACRO, 1, -2}, {}, "at byte 0: stack underflow"},
        {{Op::CALLMACRO}, {}, "at byte 0: CALLMACRO without an argument count"},
        {{Op::CALLMACRO, 0}, {}, "at byte 0: operand runs past the end of the code"},
        {{Op::LOADARG, -11}, {}, "at byte 0: argument number outside 0..9"},
        {{Op::DROP}, {}, "at byte 0: stack underflow"},
        {{Op::CALLMACRO, 0, -2}, {Op::ADD}, "in $F at byte 0: stack underflow"},
        {{},
         {Op::LOADARG, -2, Op::JUMPBACK, -9},
         "in $F at byte 2: jump before the start of the code"},
    };
    for (const Row& row : rows) {
        RProgram p;
        for (int b : row.Main)
            p.E.Groups[0].Code.push_back(static_cast<std::int8_t>(b));
        for (int b : row.F)
            p.E.Groups[0].Called[0].Code.push_back(static_cast<std::int8_t>(b));
        try {
            p.E.Run();
            ADD_FAILURE() << "no refusal: " << row.Message;
        } catch (const RMalformedCode& error) {
            EXPECT_EQ(std::string(error.what()),
                      std::string("malformed code in group 0 ") + row.Message);
        }
    }
}

TEST(MacroCalls, TheTextOfACallNamesTheMacro) {
    RProgram p;
    p.E.Groups[0].Name = QStringLiteral("$SELF");
    p.Main().Push(3).Push(4).CallMacro(2, F).CallMacro(1, 0).Bytes({Op::DROP});
    p.Main().CallMacro(0, 7).Bytes({Op::DROP});
    p.F().Argument(1).Argument(0).Bytes({Op::ADD});
    EXPECT_EQ(DisassembleProgram(p.E),
              QStringList({"0 LOADCONST 1", "2 LOADCONST 2", "4 CALLMACRO 2 $F",
                           "7 CALLMACRO 1 $SELF", "10 DROP", "11 CALLMACRO 0 7", "14 DROP",
                           "$F:", "0 LOADARG 1", "2 LOADARG 0", "4 ADD", "$G:"}));
}

ROutcome RunOnce(const std::function<void(RProgram&, int x)>& build, bool fuse) {
    RProgram p;
    const int x = AddVariable(p.E, QStringLiteral("X"), 0.0);
    build(p, x);
    p.E.FuseInstructions = fuse;
    return RunAndTakeOutcome(p.E);
}

TEST(MacroCalls, FusedAndUnfusedCallsLeaveTheSameState) {
    const std::function<void(RProgram&, int)> builds[] = {
        // X = X + $F(1e300) - 1 with $F = $1 * $1 / 0: a warning, then an overflow.
        [](RProgram& p, int x) {
            p.Main().Load(x).Push(1e300).CallMacro(1, F).Bytes({Op::ADD}).Push(1);
            p.Main().Bytes({Op::SUB}).Store(x);
            p.F().Argument(1).Push(0).Bytes({Op::DIV}).Argument(1).Bytes({Op::MUL});
        },
        // X = $F(3) where $F stores into X, reads it back and calls $G, which warns.
        [](RProgram& p, int x) {
            p.Main().Push(3).CallMacro(1, F).Store(x);
            p.F().Argument(1).Push(2).Bytes({Op::MUL}).Store(x).Load(x).Push(1).Bytes({Op::ADD});
            p.F().CallMacro(1, G).Load(x).Bytes({Op::ADD});
            p.G().Argument(1).Push(0).Call(Intrinsic::MOD).Argument(2).Bytes({Op::ADD});
        },
        // The count-down too deep.
        [](RProgram& p, int) { BuildCountDown(p, REquationEval::MaxCallDepth + 5); },
        // $F(10,20) assigns A(5) = X*1 + X*1 outside A, the assignment fused with the addition,
        // which empties its part, then answers $2 - $1: the empty part's top values stand for
        // the arguments below it, which the push of $2 writes back before $1 is read.
        [](RProgram& p, int x) {
            p.E.DefineArray(QStringLiteral("A"), 3, nullptr);
            p.Main().Push(10).Push(20).CallMacro(2, F);
            p.F().Push(5).Load(x).Push(1).Bytes({Op::MUL}).Load(x).Push(1).Bytes({Op::MUL});
            p.F().Bytes({Op::ADD}).StoreElement(1).Argument(2).Argument(1).Bytes({Op::SUB});
        },
    };
    for (const auto& build : builds) {
        const ROutcome unfused = RunOnce(build, false);
        const ROutcome fused = RunOnce(build, true);
        EXPECT_FALSE(unfused.Messages.isEmpty());
        EXPECT_TRUE(fused == unfused) << "fused:   " << fused.Messages.join(u'|').toStdString()
                                      << "\nunfused: " << unfused.Messages.join(u'|').toStdString();
    }
}

} // namespace
