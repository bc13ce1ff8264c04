#pragma once

// Macro loops assembled by hand in the layout the statement compiler gives them: the
// condition, JUMPFALSE over the body, the body, and a five-byte JUMPBACK to the condition.

#include "engine/equation_eval.h"
#include "tests/engine/byte_code_builder.h"

#include <functional>

struct REngineWorkload {
    const char* Name;
    // Builds the program into group 0 of a fresh evaluator; n is the number of iterations.
    std::function<void(REquationEval&, double n)> Build;
    // Instructions executed by a run: Fixed + PerIteration * n.
    int Fixed;
    int PerIteration;
};

namespace EngineWorkloads {

// Appends "%WHILE: condition ... %WEND" around body, patching the exit distance.
template <typename Condition, typename Body>
void WhileLoop(REquationEval& e, Condition condition, Body body) {
    RByteCodeBuilder code(e);
    ByteCode& bytes = e.Groups[0].Code;
    const int start = code.Position();
    condition(code);
    const int exitOperand = code.WithOperand(Op::JUMPFALSE, 0).Position() - 1;
    body(code);
    code.JumpBackTo(Op::JUMPBACK, start);
    // One operand byte suffices for these short bodies.
    bytes[static_cast<std::size_t>(exitOperand)] =
        static_cast<std::int8_t>(-(code.Position() - exitOperand - 1) - 1);
}

// W1: I=0, S=0; %WHILE:I<N; S=S+I*0.5-I/3; I=I+1; %WEND; S=S
inline void BuildArithmeticLoop(REquationEval& e, double n) {
    const int i = AddVariable(e, "I", 0.0);
    const int s = AddVariable(e, "S", 0.0);
    const int count = AddVariable(e, "N", n);
    RByteCodeBuilder(e).Push(0).Store(i).Push(0).Store(s);
    WhileLoop(
        e, [&](RByteCodeBuilder& c) { c.Load(i).Load(count).Bytes({Op::LT}); },
        [&](RByteCodeBuilder& c) {
            c.Load(s).Load(i).Push(0.5).Bytes({Op::MUL, Op::ADD});
            c.Load(i).Push(3).Bytes({Op::DIV, Op::SUB}).Store(s);
            c.Load(i).Push(1).Bytes({Op::ADD}).Store(i);
        });
    RByteCodeBuilder(e).Load(s).Store(s);
}

// W2: I=1, S=0; %WHILE:I<=N; S=S+SQRT(I)+SIN(I); I=I+1; %WEND; S=S
inline void BuildIntrinsicLoop(REquationEval& e, double n) {
    const int i = AddVariable(e, "I", 0.0);
    const int s = AddVariable(e, "S", 0.0);
    const int count = AddVariable(e, "N", n);
    RByteCodeBuilder(e).Push(1).Store(i).Push(0).Store(s);
    WhileLoop(
        e, [&](RByteCodeBuilder& c) { c.Load(i).Load(count).Bytes({Op::LE}); },
        [&](RByteCodeBuilder& c) {
            c.Load(s).Load(i).Call(Intrinsic::SQRT).Bytes({Op::ADD});
            c.Load(i).Call(Intrinsic::SIN).Bytes({Op::ADD}).Store(s);
            c.Load(i).Push(1).Bytes({Op::ADD}).Store(i);
        });
    RByteCodeBuilder(e).Load(s).Store(s);
}

// W4's inner loop over an array of n elements: J=1; %WHILE:J<=N; A(J)=A(J)+J; J=J+1;
// %WEND; J=A(N)
inline void BuildArrayLoop(REquationEval& e, double n) {
    const int j = AddVariable(e, "J", 0.0);
    const int count = AddVariable(e, "N", n);
    e.DefineArray("A", static_cast<int>(n), nullptr);
    RByteCodeBuilder(e).Push(1).Store(j);
    WhileLoop(
        e, [&](RByteCodeBuilder& c) { c.Load(j).Load(count).Bytes({Op::LE}); },
        [&](RByteCodeBuilder& c) {
            c.Load(j).Load(j).WithOperand(Op::LOADELEM, 1).Load(j).Bytes({Op::ADD});
            c.StoreElement(1);
            c.Load(j).Push(1).Bytes({Op::ADD}).Store(j);
        });
    RByteCodeBuilder(e).Load(count).WithOperand(Op::LOADELEM, 1).Store(j);
}

inline const REngineWorkload All[] = {
    {"Arithmetic", BuildArithmeticLoop, 10, 19},
    {"Intrinsics", BuildIntrinsicLoop, 10, 17},
    {"Array", BuildArrayLoop, 9, 15},
};

} // namespace EngineWorkloads
