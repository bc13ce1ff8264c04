#include "compiler/expression_compiler.h"

#include "compiler/classifier.h"
#include "compiler/number_literal.h"
#include "compiler/operator_table.h"
#include "engine/equation_eval.h"

#include <array>
#include <limits>
#include <stdexcept>

int LastIndexOf(std::size_t listSize) {
    if (listSize > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw std::length_error("more list entries than an operand can address");
    }
    return static_cast<int>(listSize);
}

// While an expression compiles, the value stack holds at most one value per operator entry (the
// left operand of an operator, the arguments read so far of a call) plus the operand being
// read; an element assignment keeps its subscript below all that. The decoder refuses code
// that would overflow the stack, so this limit is what keeps every expression runnable.
static_assert(MaxOperatorEntries + 1 + 1 <= REquationEval::StackSize,
              "an expression at the operator limit must fit the value stack");

namespace {

constexpr int OpenBracket = 50;

enum class RParseState { ExpectOperand, AfterOperator, AfterOperand };

struct ROperatorEntry {
    int Code;
    int Precedence;
    int Operand;
    int Remaining;
};

// The operator stack of one expression and the code it emits into.
class RExpressionCompiler {
public:
    explicit RExpressionCompiler(REquationEval& evaluator)
        : Evaluator(evaluator), Code(evaluator.CurrentCode()) {}

    int Compile(const QString& text, int start, int& status);

private:
    bool Push(ROperatorEntry entry) {
        if (Depth >= MaxOperatorEntries) {
            return false;
        }
        Entries[Depth++] = entry;
        return true;
    }

    bool TopIsOpen() const { return Entries[Depth - 1].Precedence == 0; }

    // Emits binary operators from the top while their precedence is at least level.
    void Release(int level) {
        while (Depth > 0 && Entries[Depth - 1].Precedence >= level) {
            Emit(Entries[--Depth].Code);
        }
    }

    // Emits binary operators down to the innermost open entry; false when there is none.
    bool ReleaseToOpen() {
        while (Depth > 0 && !TopIsOpen()) {
            Emit(Entries[--Depth].Code);
        }
        return Depth > 0;
    }

    void Emit(int byte) { Code.push_back(static_cast<std::int8_t>(byte)); }

    void EmitWithOperand(int byte, int operand) {
        Emit(byte);
        AppendOperand(Code, operand);
    }

    void EmitConstant(double value) {
        Evaluator.Constants.push_back(value);
        EmitWithOperand(Op::LOADCONST, LastIndexOf(Evaluator.Constants.size()));
    }

    void EmitLiteral(const QString& literal) {
        // The pool entry exists before the conversion, so a failing literal leaves a 0.0.
        Evaluator.Constants.push_back(0.0);
        const int index = LastIndexOf(Evaluator.Constants.size());
        Evaluator.Constants.back() = ConvertNumberLiteral(literal);
        EmitWithOperand(Op::LOADCONST, index);
    }

    void EmitReserved(int kind, const QString& name, int subscript) {
        Emit(kind);
        const RReserved* reserved = FindReserved(Evaluator, name.toUpper());
        if (reserved != nullptr && reserved->Count >= 1) {
            AppendOperand(Code, subscript);
        }
    }

    REquationEval& Evaluator;
    ByteCode& Code;
    std::array<ROperatorEntry, MaxOperatorEntries> Entries{};
    int Depth = 0;
};

int RExpressionCompiler::Compile(const QString& text, int start, int& status) {
    RParseState state = RParseState::ExpectOperand;
    int position = start;
    QString token;
    int tokenClass = 0;
    int subCode = 0;
    int arity = 0;

    auto stop = [&status](int code, int at) {
        status = code;
        return at;
    };

    status = StatusSuccess;
    for (;;) {
        arity = 0;
        const int next =
            ClassifyToken(Evaluator, text, position, token, tokenClass, subCode, arity);
        if (next < 0) {
            break;
        }
        position = next;

        if (tokenClass == ClassNumber || tokenClass == ClassVariable || tokenClass == ClassGlobal) {
            if (state == RParseState::AfterOperand) {
                return stop(StatusMisplacedToken, position);
            }
            if (tokenClass == ClassNumber) {
                EmitLiteral(token);
            } else if (tokenClass == ClassVariable) {
                EmitWithOperand(Op::LOADVAR, FindOrAddLocal(Evaluator, token));
            } else {
                EmitWithOperand(Op::LOADGLOBAL, FindOrAddGlobal(Evaluator, token));
            }
            state = RParseState::AfterOperand;
        } else if (IsReservedClass(tokenClass)) {
            if (state == RParseState::AfterOperand) {
                return stop(StatusMisplacedToken, position);
            }
            if (subCode < 0) {
                return stop(StatusBadSubscript, position);
            }
            EmitReserved(tokenClass, token, subCode);
            state = RParseState::AfterOperand;
        } else if (tokenClass == ClassCall || tokenClass == ClassElement) {
            if (state == RParseState::AfterOperand) {
                return stop(StatusMisplacedToken, position);
            }
            const bool pushed = tokenClass == ClassCall ? Push({ClassCall, 0, subCode, arity})
                                                        : Push({ClassElement, 0, subCode, 1});
            if (!pushed) {
                return stop(StatusTooDeep, position);
            }
            if (tokenClass == ClassCall && subCode < 1) {
                return stop(StatusMissingOperand, position);
            }
            state = RParseState::ExpectOperand;
        } else if (IsOperatorClass(tokenClass)) {
            const bool sign = tokenClass == Op::ADD || tokenClass == Op::SUB;
            if (sign && state == RParseState::ExpectOperand) {
                EmitConstant(0.0);
                state = RParseState::AfterOperand;
            }
            if (state != RParseState::AfterOperand) {
                return stop(StatusMisplacedToken, position);
            }
            const int level = PrecedenceOf(tokenClass);
            Release(level);
            if (!Push({tokenClass, level, 0, 0})) {
                return stop(StatusTooDeep, position);
            }
            state = RParseState::AfterOperator;
        } else if (token == QLatin1String("(")) {
            if (state == RParseState::AfterOperand) {
                return stop(StatusMisplacedToken, position);
            }
            if (!Push({OpenBracket, 0, 0, 1})) {
                return stop(StatusTooDeep, position);
            }
            state = RParseState::ExpectOperand;
        } else if (token == QLatin1String(")")) {
            if (state != RParseState::AfterOperand) {
                return stop(StatusMisplacedToken, position);
            }
            if (!ReleaseToOpen()) {
                return stop(StatusUnopenedClose, position);
            }
            const ROperatorEntry open = Entries[--Depth];
            if (open.Remaining != 1) {
                return stop(StatusArgumentCount, position);
            }
            if (open.Code == ClassCall) {
                Emit(Op::CALL);
                Emit(open.Operand);
            } else if (open.Code == ClassElement) {
                EmitWithOperand(Op::LOADELEM, open.Operand);
            }
        } else if (token == QLatin1String(",")) {
            if (state != RParseState::AfterOperand) {
                return stop(StatusMisplacedToken, position);
            }
            if (!ReleaseToOpen()) {
                return stop(StatusUnopenedClose, position);
            }
            ROperatorEntry& open = Entries[Depth - 1];
            if (open.Remaining <= 1) {
                return stop(StatusArgumentCount, position);
            }
            --open.Remaining;
            state = RParseState::ExpectOperand;
        } else {
            return stop(StatusUnexpectedCharacter, position);
        }
    }

    if (state != RParseState::AfterOperand) {
        return stop(StatusMissingOperand, -1);
    }
    if (ReleaseToOpen()) {
        return stop(StatusUnclosedOpen, -1);
    }
    return -1;
}

} // namespace

int CompileExpression(REquationEval& evaluator, const QString& text, int start, int& status) {
    RExpressionCompiler compiler(evaluator);
    return compiler.Compile(text, start, status);
}
