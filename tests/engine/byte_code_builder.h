#pragma once

// Hand assembly of byte code for the engine's tests and benchmarks.

#include "engine/code_format.h"
#include "engine/equation_eval.h"

#include <initializer_list>

class RByteCodeBuilder {
public:
    explicit RByteCodeBuilder(REquationEval& evaluator)
        : Evaluator(evaluator), Code(evaluator.CurrentCode()) {}
    // Assembles into other code, such as a called macro's.
    RByteCodeBuilder(REquationEval& evaluator, ByteCode& code) : Evaluator(evaluator), Code(code) {}

    int Position() const { return static_cast<int>(Code.size()); }

    RByteCodeBuilder& Bytes(std::initializer_list<int> bytes) {
        for (int b : bytes)
            Code.push_back(static_cast<std::int8_t>(b));
        return *this;
    }
    RByteCodeBuilder& WithOperand(int opcode, int operand) {
        Code.push_back(static_cast<std::int8_t>(opcode));
        AppendOperand(Code, operand);
        return *this;
    }
    // Pushes value through a new constant-pool entry.
    RByteCodeBuilder& Push(double value) {
        Evaluator.Constants.push_back(value);
        return WithOperand(Op::LOADCONST, static_cast<int>(Evaluator.Constants.size()));
    }
    RByteCodeBuilder& Load(int variable) { return WithOperand(Op::LOADVAR, variable); }
    RByteCodeBuilder& Store(int variable) {
        Code.push_back(Op::STORE);
        return WithOperand(StoreTarget::Variable, variable);
    }
    RByteCodeBuilder& StoreElement(int array) {
        Code.push_back(Op::STORE);
        return WithOperand(StoreTarget::Element, array);
    }
    RByteCodeBuilder& Call(int sub) { return Bytes({Op::CALL, sub}); }
    // A call of code unit `unit` (0: the group's Code, u: Called[u-1]) with the values on top.
    RByteCodeBuilder& CallMacro(int arguments, int unit) {
        Bytes({Op::CALLMACRO, arguments});
        AppendOperand(Code, unit);
        return *this;
    }
    RByteCodeBuilder& Argument(int n) { return WithOperand(Op::LOADARG, n); }
    // A backward jump to position `target`, its operand in exactly four digits.
    RByteCodeBuilder& JumpBackTo(int opcode, int target) {
        Code.push_back(static_cast<std::int8_t>(opcode));
        AppendOperandFixed(Code, Position() + 4 - target, 4);
        return *this;
    }

private:
    REquationEval& Evaluator;
    ByteCode& Code;
};

// Appends a called macro of that name to the current group's program and returns its code;
// the reference lasts until the next one is added.
inline ByteCode& AddCalledMacro(REquationEval& e, const QString& name) {
    std::vector<RCalledMacro>& called =
        e.Groups.at(static_cast<std::size_t>(e.CurrentGroup)).Called;
    called.push_back({name, {}, {}});
    return called.back().Code;
}

// Adds a variable with a local key and returns its 1-based index.
inline int AddVariable(REquationEval& e, const QString& name, double value) {
    int index = 0;
    e.DefineVariable(name, value, index);
    e.Variables[static_cast<std::size_t>(index - 1)].Value = value;
    return index;
}
