// Run's two loops against each other: the decoded form (with its fused pairs) must leave
// exactly what the byte-by-byte loop leaves, and the decoder must refuse whatever that loop
// refuses.

#include "bench/engine/engine_workloads.h"
#include "byte_code_builder.h"
#include "engine/decoded_program.h"
#include "engine/equation_eval.h"
#include "engine/vm_arithmetic.h"
#include "qt_print.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

using Program = std::function<void(REquationEval&)>;

// Everything a run can change, with doubles compared by their bits (NaN and -0.0 included).
struct RunOutcome {
    std::string Result; // "0", "1", or the exception's type and text
    int StackTop = 0;
    std::vector<std::uint64_t> Stack;
    std::vector<std::uint64_t> Variables;
    std::vector<std::uint64_t> Elements;
    QStringList Messages;
    int WarningCount = 0;
    double Host = 0.0;

    bool operator==(const RunOutcome&) const = default;
};

void PrintTo(const RunOutcome& o, std::ostream* os) {
    *os << "result " << o.Result << ", StackTop " << o.StackTop << ", warnings " << o.WarningCount
        << ", messages [" << o.Messages.join(" | ").toStdString() << "]";
}

// Evaluator with variables X (1) and Y (2), array A of 3 elements and the reserved names
// PAI (kind 1) and REG{0..1} (kind 2), REG{1} bound to Host.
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
        for (std::size_t i = 0; i < E.Stack.size(); ++i)
            E.Stack[i] = -100.0 - static_cast<double>(i);
    }

    RunOutcome Run(bool decoded) {
        E.DecodeBeforeRun = decoded;
        RunOutcome o;
        try {
            o.Result = std::to_string(E.Run());
        } catch (const RFloatingPointFault& fault) {
            o.Result = std::string("fault: ") + fault.what();
        } catch (const RMalformedCode& error) {
            o.Result = std::string("malformed: ") + error.what();
        }
        o.StackTop = E.StackTop;
        for (double v : E.Stack)
            o.Stack.push_back(std::bit_cast<std::uint64_t>(v));
        for (const RLocalVar& v : E.Variables)
            o.Variables.push_back(std::bit_cast<std::uint64_t>(v.Value));
        for (double v : E.Arrays[0].Data)
            o.Elements.push_back(std::bit_cast<std::uint64_t>(v));
        o.Messages = E.Messages;
        o.WarningCount = E.WarningCount;
        o.Host = Host;
        return o;
    }
};

// Runs the program on both loops and expects the same outcome; returns whether the decoder
// took the program.
bool ExpectSameOutcome(const std::string& label, const Program& program) {
    RFixture decoded;
    RFixture bytes;
    program(decoded.E);
    program(bytes.E);
    RDecodedProgram probe;
    const bool accepted = probe.Decode(decoded.E, decoded.E.Groups[0].Code);
    const RunOutcome fast = decoded.Run(true);
    const RunOutcome slow = bytes.Run(false);
    EXPECT_EQ(fast, slow) << label;
    return accepted;
}

std::string Label(const char* what, std::initializer_list<double> values) {
    std::ostringstream s;
    s << what;
    for (double v : values)
        s << ' ' << v;
    return s.str();
}

const double Samples[] = {0.0,  -0.0,  0.5,    1.0,    -2.5, 3.0,  0.3,
                          -1.5, 1e300, -1e300, 1e-300, Inf,  -Inf, NaN};

TEST(DecodedProgram, OperatorsMatchTheByteLoopIncludingWarningsAndFaults) {
    // Every operator on pairs of samples, the second push and the operator running as a fused
    // pair, then apart.
    for (int op = Op::ADD; op <= Op::NE; ++op) {
        for (double a : Samples) {
            for (double b : Samples) {
                const Program fused = [&](REquationEval& e) {
                    RByteCodeBuilder(e).Push(a).Push(b).Bytes({op}).Store(2);
                };
                EXPECT_TRUE(ExpectSameOutcome(Label("fused op", {double(op), a, b}), fused));
                // CALL 0 does nothing and keeps the operator out of a pair.
                const Program plain = [&](REquationEval& e) {
                    RByteCodeBuilder(e).Push(a).Push(b).Call(0).Bytes({op}).Store(2);
                };
                EXPECT_TRUE(ExpectSameOutcome(Label("op", {double(op), a, b}), plain));
            }
        }
    }
}

TEST(DecodedProgram, IntrinsicsMatchTheByteLoop) {
    for (int sub = 0; sub <= Intrinsic::Last + 1; ++sub) {
        for (double a : Samples) {
            for (double b : Samples) {
                const Program program = [&](REquationEval& e) {
                    RByteCodeBuilder(e).Push(a).Push(b).Call(sub).Bytes({Op::PRINT});
                };
                EXPECT_TRUE(ExpectSameOutcome(Label("CALL", {double(sub), a, b}), program));
            }
        }
    }
    for (double x : {2.0, -2.0, 0.5, -0.5, 1e-11, 1e300, -1e300, Inf, NaN, -0.0, -0.3}) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(VmArithmetic::Truncate(x)),
                  std::bit_cast<std::uint64_t>(std::trunc(x)))
            << x;
    }
}

TEST(DecodedProgram, ConditionsJumpsArraysAndHostCellsMatchTheByteLoop) {
    struct Row {
        const char* Label;
        Program Build;
    };
    const Row rows[] = {
        {"compare and JUMPFALSE over an assignment, every comparison",
         [](REquationEval& e) {
             for (int op = Op::GT; op <= Op::NE; ++op) {
                 if (op == Op::NEAREQ || op == Op::AND || op == Op::OR)
                     continue;
                 // Y = a marker, then Y = X (2) when X op k holds; %PRINT Y.
                 for (double k : {1.0, 2.0, 3.0, NaN}) {
                     RByteCodeBuilder c(e);
                     c.Push(op * 10 + k).Store(2);
                     c.Load(1).Push(k).Bytes({op}).WithOperand(Op::JUMPFALSE, 5).Load(1).Store(2);
                     c.Load(2).Bytes({Op::PRINT});
                 }
             }
         }},
        {"JUMPBACKFALSE loop with PRINT",
         [](REquationEval& e) {
             RByteCodeBuilder c(e);
             c.Load(1).Push(1).Bytes({Op::ADD}).Store(1).Load(1).Bytes({Op::PRINT});
             c.Load(1).Push(6).Bytes({Op::GE}).JumpBackTo(Op::JUMPBACKFALSE, 0);
         }},
        {"jump onto the second instruction of a fused pair",
         [](REquationEval& e) {
             // 0: LOADCONST 1; 2: JUMP 2 (to 6); 4: LOADCONST 2 (pairs with ADD); 6: ADD
             RByteCodeBuilder c(e);
             c.Push(1).WithOperand(Op::JUMP, 2).Push(5).Push(2).Bytes({Op::ADD}).Store(2);
         }},
        {"forward jumps to and past the end",
         [](REquationEval& e) {
             RByteCodeBuilder(e)
                 .Push(3)
                 .WithOperand(Op::JUMP, 0)
                 .Push(4)
                 .WithOperand(Op::JUMP, 9000);
         }},
        {"array reads and writes with invalid indexes",
         [](REquationEval& e) {
             RByteCodeBuilder c(e);
             for (double i : {1.0, 3.49, 0.0, 4.0, NaN, -1e20, 2.5})
                 c.Push(i).WithOperand(Op::LOADELEM, 1).Push(i).Push(i * 2).StoreElement(1);
         }},
        {"reserved names with and without brace index",
         [](REquationEval& e) {
             RByteCodeBuilder(e)
                 .Bytes({1, 2, -2, Op::MUL, Op::STORE, 2, -2})
                 .Bytes({2, -2, Op::CALL, Intrinsic::SQRT});
         }},
        {"warnings beyond the message limit",
         [](REquationEval& e) {
             RByteCodeBuilder c(e);
             c.Load(1).Push(1).Bytes({Op::ADD}).Store(1).Push(1).Push(0).Bytes({Op::DIV});
             c.Bytes({Op::PRINT}).Load(1).Push(10004).Bytes({Op::GE});
             c.JumpBackTo(Op::JUMPBACKFALSE, 0);
         }},
        {"fault in the middle of a loop",
         [](REquationEval& e) {
             RByteCodeBuilder c(e);
             c.Load(1).Push(1e10).Bytes({Op::MUL}).Store(1).Push(1).JumpBackTo(Op::JUMPBACKFALSE,
                                                                               0);
         }},
        {"the engine benchmark loops",
         [](REquationEval& e) {
             for (const REngineWorkload& w : EngineWorkloads::All) {
                 if (std::string(w.Name) != "Array")
                     w.Build(e, 50);
             }
         }},
    };
    for (const Row& row : rows)
        EXPECT_TRUE(ExpectSameOutcome(row.Label, row.Build)) << row.Label;
}

TEST(DecodedProgram, RefusesWhatTheByteLoopRefusesAndThatStillFailsAlike) {
    struct Row {
        const char* Label;
        std::vector<int> Code;
    };
    // X is variable 1, Y variable 2, A array 1, PAI kind 1, REG kind 2 with Count 1; the
    // fixture binds 13 constants at most, so constant 99 is outside the pool.
    const Row rows[] = {
        {"operand past the end", {Op::LOADVAR}},
        {"unterminated operand", {Op::LOADVAR, 5}},
        {"six-digit operand", {Op::LOADVAR, 1, 1, 1, 1, 1, -1}},
        {"variable 0", {Op::LOADVAR, -1}},
        {"variable 3", {Op::LOADVAR, -4}},
        {"zero byte operand", {Op::LOADVAR, 0}},
        {"constant 99", {Op::LOADCONST, -100}},
        {"array 2", {Op::LOADVAR, -2, Op::LOADELEM, -3}},
        {"ADD on one value", {Op::LOADVAR, -2, Op::ADD}},
        {"CALL MOD on one value", {Op::LOADVAR, -2, Op::CALL, Intrinsic::MOD}},
        {"CALL without sub-operation", {Op::LOADVAR, -2, Op::CALL}},
        {"STORE on empty stack", {Op::STORE, Op::LOADVAR, -2}},
        {"STORE without target", {Op::LOADVAR, -2, Op::STORE}},
        {"STORE element with one value", {Op::LOADVAR, -2, Op::STORE, Op::LOADELEM, -2}},
        {"STORE to unbound kind", {Op::LOADVAR, -2, Op::STORE, 7}},
        {"REG{2} outside its cells", {2, -3}},
        {"PRINT on empty stack", {Op::PRINT}},
        {"JUMPBACK before the start", {Op::JUMPBACK, -4}},
        {"negative jump", {Op::JUMP, 0}},
        {"jump into an operand", {Op::JUMP, -2, Op::LOADVAR, 2, -1}},
        {"unregistered kind", {46}},
        {"negative kind", {-5}},
        {"stack deeper on one path than the other",
         {Op::LOADVAR, -2, Op::JUMPFALSE, -3, Op::LOADVAR, -2, Op::LOADVAR, -2, Op::PRINT}},
        {"loop that grows the stack", {Op::LOADVAR, -2, Op::JUMPBACK, -5}},
    };
    for (const Row& row : rows) {
        const Program program = [&](REquationEval& e) {
            for (int b : row.Code)
                e.Groups[0].Code.push_back(static_cast<std::int8_t>(b));
        };
        RFixture f;
        program(f.E);
        RDecodedProgram decoder;
        EXPECT_FALSE(decoder.Decode(f.E, f.E.Groups[0].Code)) << row.Label;
        // Refused code runs byte by byte on both settings: endless ones are left out here.
        if (std::string(row.Label) != "loop that grows the stack")
            ExpectSameOutcome(row.Label, program);
    }

    // 101 pushes are proven to fit; a 102nd is not, and fails only when it runs.
    RFixture full;
    RByteCodeBuilder code(full.E);
    for (int i = 0; i < REquationEval::StackSize; ++i)
        code.Load(1);
    RDecodedProgram decoder;
    EXPECT_TRUE(decoder.Decode(full.E, full.E.Groups[0].Code));
    code.Load(1);
    EXPECT_FALSE(decoder.Decode(full.E, full.E.Groups[0].Code));
}

TEST(DecodedProgram, BreakOnTheDecodedLoopStopsAtAnInstructionBoundary) {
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
