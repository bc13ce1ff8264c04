/*
 * Translates an infix expression into postfix code in one pass, with an operator stack. Compile
 * takes tokens from ClassifyToken, emits operands at once and parks operators, brackets and calls
 * in Entries until a later operator, a comma, a closing bracket or the end of the text releases
 * them. Alongside, Values follows how high the value stack will stand when the code runs, so that
 * code too deep for it is refused here. Nothing is rolled back on failure: bytes, constants and
 * variables added before the stop remain.
 */
#include "compiler/expression_compiler.h"

#include "compiler/classifier.h"
#include "compiler/macro_calls.h"
#include "compiler/number_literal.h"
#include "compiler/operator_table.h"
#include "engine/equation_eval.h"

#include <array>
#include <limits>
#include <stdexcept>

// Call it after the append: a list that has just grown to five entries gives 5, the 1-based index
// of the new one.
int LastIndexOf(std::size_t listSize) {
    if (listSize > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw std::length_error("more list entries than an operand can address");
    }
    return static_cast<int>(listSize);
}

// While an expression compiles, the value stack holds at most one value per operator entry (the
// left operand of an operator, the argument read so far of an intrinsic) plus the operand being
// read; an element assignment keeps its subscript below all that. The decoder refuses code
// that would overflow the stack, so this limit is what keeps every expression runnable. A call
// of a macro keeps up to eight arguments on one entry: the values themselves are counted for
// it, against the bound that the entries set for everything else.
inline constexpr int MaxExpressionValues = MaxOperatorEntries + 1;
// In numbers: 99 entries allow 100 values, and the subscript kept below them makes 101, which
// StackSize must hold.
static_assert(MaxExpressionValues + 1 <= REquationEval::StackSize,
              "an expression at the operator limit must fit the value stack");

namespace {

// Must differ from the codes of calls and elements, since ")" decides by Code what to emit; a
// plain bracket matches none of them and emits nothing.
constexpr int OpenBracket = 50;

// ExpectOperand holds at the start, after an opening and after a comma; AfterOperator holds after
// a binary operator. They differ in one point: a sign may stand in the first, but not in the
// second.
enum class RParseState { ExpectOperand, AfterOperator, AfterOperand };

// Precedence 0 marks an open entry (bracket, call or element), so operators need a precedence of 1
// or more. Operand is the intrinsic's sub-operation, the array's index or the macro's code unit.
// Remaining counts down the arguments an intrinsic still needs, the current one included, but
// counts up the completed ones of a macro call.
struct ROperatorEntry {
    int Code;
    int Precedence;
    int Operand;
    int Remaining;
};

// The operator stack of one expression and the code it emits into.
class RExpressionCompiler {
public:
    RExpressionCompiler(REquationEval& evaluator, RExpressionContext& context)
        : Evaluator(evaluator), Context(context), Code(context.Code) {}

    int Compile(const QString& text, int start, int& status);

private:
    bool Push(ROperatorEntry entry) {
        if (Depth >= MaxOperatorEntries) {
            return false;
        }
        Entries[Depth++] = entry;
        return true;
    }

    // Reads below Depth, so the stack must not be empty; ReleaseToOpen tests that first.
    bool TopIsOpen() const { return Entries[Depth - 1].Precedence == 0; }

    // Emits binary operators from the top while their precedence is at least level.
    void Release(int level) {
        // Releasing equal precedence too makes operators group to the left: in "8-3-2" the second
        // "-" first emits the waiting one, giving 8 3 SUB 2 SUB. An open entry's precedence of 0
        // ends the loop, so operators outside a bracket keep waiting.
        while (Depth > 0 && Entries[Depth - 1].Precedence >= level) {
            EmitOperator(Entries[--Depth].Code);
        }
    }

    // Emits binary operators down to the innermost open entry; false when there is none.
    bool ReleaseToOpen() {
        while (Depth > 0 && !TopIsOpen()) {
            EmitOperator(Entries[--Depth].Code);
        }
        return Depth > 0;
    }

    // A binary operator takes two values and leaves one, hence one less.
    void EmitOperator(int opcode) {
        Emit(opcode);
        --Values;
    }

    // Counts a value that the code emitted next pushes; false when the stack would not hold it.
    bool Grow() { return ++Values <= MaxExpressionValues; }

    // The call takes its arguments off the stack and leaves one result: three arguments lower
    // Values by 2, none raises it by 1. The limit isn't tested here, so callers without arguments
    // test it beforehand.
    void EmitCall(int unit, int arguments) {
        Emit(Op::CALLMACRO);
        Emit(arguments);
        AppendOperand(Code, unit);
        Values += 1 - arguments;
    }

    // The call's code unit, or -1 with the name kept for the message.
    int UnitOfCall(const QString& name) {
        // Calls can't be null here: Compile stops at a macro token earlier when the context has no
        // call table.
        const int unit = Context.Calls->UnitOf(name);
        if (unit < 0) {
            Context.RefusedCall = name;
        }
        return unit;
    }

    void Emit(int byte) { Code.push_back(static_cast<std::int8_t>(byte)); }

    void EmitWithOperand(int byte, int operand) {
        Emit(byte);
        AppendOperand(Code, operand);
    }

    void EmitConstant(double value) {
        // Equal constants are not shared; every call adds its own pool entry.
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

    // The operand follows under the same condition by which ClassifyToken looks for a subscript, a
    // count of 1 or more. The lookup is repeated because the token brings just the kind, not the
    // record.
    void EmitReserved(int kind, const QString& name, int subscript) {
        Emit(kind);
        const RReserved* reserved = FindReserved(Evaluator, name.toUpper());
        if (reserved != nullptr && reserved->Count >= 1) {
            AppendOperand(Code, subscript);
        }
    }

    REquationEval& Evaluator;
    RExpressionContext& Context;
    ByteCode& Code;
    std::array<ROperatorEntry, MaxOperatorEntries> Entries{};
    // Number of entries in use; the top is Entries[Depth - 1].
    int Depth = 0;
    // Values the code emitted so far leaves on the stack; 1 when an expression has compiled in
    // full.
    int Values = 0;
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
    // Right after the "(" of a macro call, where ")" closes a call without arguments.
    bool callJustOpened = false;
    for (;;) {
        arity = 0;
        const int tokenStart = position;
        const int next =
            ClassifyToken(Evaluator, text, position, token, tokenClass, subCode, arity);
        if (next < 0) {
            break;
        }
        position = next;
        // The flag lasts for one token. Were it kept, the ")" of "$NAME(1)" would pass for that of
        // an empty call and the argument would be left on the stack.
        const bool afterCallOpening = callJustOpened;
        callJustOpened = false;
        if ((tokenClass == ClassMacroCall || tokenClass == ClassArgument) &&
            Context.Calls == nullptr) {
            // The language without calls: the "$" is a character out of place.
            return stop(StatusUnexpectedCharacter, tokenStart + 1);
        }

        if (tokenClass == ClassNumber || tokenClass == ClassVariable || tokenClass == ClassGlobal ||
            tokenClass == ClassArgument) {
            if (state == RParseState::AfterOperand) {
                return stop(StatusMisplacedToken, position);
            }
            // Tested before anything is emitted or created, so an operand that is refused leaves
            // neither code nor a variable behind.
            if (!Grow()) {
                return stop(StatusTooDeep, position);
            }
            if (tokenClass == ClassArgument) {
                EmitWithOperand(Op::LOADARG, subCode);
            } else if (tokenClass == ClassNumber) {
                EmitLiteral(token);
            } else if (tokenClass == ClassVariable) {
                // An unknown name becomes a variable right here, and stays one even if the
                // expression is refused further on.
                EmitWithOperand(Op::LOADVAR, FindOrAddLocal(Evaluator, token));
            } else {
                EmitWithOperand(Op::LOADGLOBAL, FindOrAddGlobal(Evaluator, token));
            }
            state = RParseState::AfterOperand;
        } else if (IsReservedClass(tokenClass)) {
            if (state == RParseState::AfterOperand) {
                return stop(StatusMisplacedToken, position);
            }
            // -1 means that no valid subscript was read, -2 that it exceeds the count. Names
            // without subscripts carry 0 and pass.
            if (subCode < 0) {
                return stop(StatusBadSubscript, position);
            }
            if (!Grow()) {
                return stop(StatusTooDeep, position);
            }
            EmitReserved(tokenClass, token, subCode);
            state = RParseState::AfterOperand;
        } else if (tokenClass == ClassMacroCall) {
            if (state == RParseState::AfterOperand) {
                return stop(StatusMisplacedToken, position);
            }
            const int unit = UnitOfCall(token);
            if (unit < 0) {
                return stop(StatusUnknownMacro, position);
            }
            if (subCode == 0) {
                // "$NAME" alone: a call without arguments, an operand like any other.
                if (Values + 1 > MaxExpressionValues) {
                    return stop(StatusTooDeep, position);
                }
                // EmitCall counts the result itself, which is why the check above compares without
                // Grow; using both would count the value twice.
                EmitCall(unit, 0);
                state = RParseState::AfterOperand;
            } else {
                // Remaining counts the arguments completed so far.
                if (!Push({ClassMacroCall, 0, unit, 0})) {
                    return stop(StatusTooDeep, position);
                }
                callJustOpened = true;
                state = RParseState::ExpectOperand;
            }
        } else if (tokenClass == ClassCall || tokenClass == ClassElement) {
            if (state == RParseState::AfterOperand) {
                return stop(StatusMisplacedToken, position);
            }
            // An element starts with Remaining 1, so it takes exactly one subscript; an intrinsic
            // starts with its full argument count.
            const bool pushed = tokenClass == ClassCall ? Push({ClassCall, 0, subCode, arity})
                                                        : Push({ClassElement, 0, subCode, 1});
            if (!pushed) {
                return stop(StatusTooDeep, position);
            }
            // The name before "(" is neither an array nor an intrinsic. As the push comes first, a
            // full operator stack reports StatusTooDeep instead.
            if (tokenClass == ClassCall && subCode < 1) {
                return stop(StatusMissingOperand, position);
            }
            state = RParseState::ExpectOperand;
        } else if (IsOperatorClass(tokenClass)) {
            const bool sign = tokenClass == Op::ADD || tokenClass == Op::SUB;
            // A leading sign becomes a subtraction from or an addition to zero: "-5" compiles as 0
            // 5 SUB. This also works after "(" or a comma, but "2*-5" is refused below, as the
            // state there is AfterOperator.
            if (sign && state == RParseState::ExpectOperand) {
                if (!Grow()) {
                    return stop(StatusTooDeep, position);
                }
                EmitConstant(0.0);
                state = RParseState::AfterOperand;
            }
            if (state != RParseState::AfterOperand) {
                return stop(StatusMisplacedToken, position);
            }
            const int level = PrecedenceOf(tokenClass);
            // Must come before the push: the waiting operators belong to the left operand of the
            // new one, and their code has to stand ahead of its right operand.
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
            // Nothing has been pushed since the call's "(", so the top entry is that call and its
            // Operand the unit to run.
            if (afterCallOpening) {
                if (Values + 1 > MaxExpressionValues) {
                    return stop(StatusTooDeep, position);
                }
                EmitCall(Entries[--Depth].Operand, 0);
                state = RParseState::AfterOperand;
                continue;
            }
            // Refuses "()" and a closing bracket right after a comma or an operator.
            if (state != RParseState::AfterOperand) {
                return stop(StatusMisplacedToken, position);
            }
            // All waiting operators have been emitted by now, so the code for the text before the
            // ")" is complete. Callers that compile a subscript up to its closing bracket depend
            // on this.
            if (!ReleaseToOpen()) {
                return stop(StatusUnopenedClose, position);
            }
            const ROperatorEntry open = Entries[--Depth];
            if (open.Code == ClassMacroCall) {
                // Commas raised Remaining, and the last argument has none after it: "$NAME(1,2,3)"
                // arrives with 2 and calls with 3.
                EmitCall(open.Operand, open.Remaining + 1);
                continue;
            }
            // An intrinsic of two arguments starts at 2 and is brought to 1 by its comma; closing
            // sooner leaves 2 and stops here. Brackets and elements start at 1 and pass.
            if (open.Remaining != 1) {
                return stop(StatusArgumentCount, position);
            }
            if (open.Code == ClassCall) {
                Emit(Op::CALL);
                Emit(open.Operand);
                // The arguments give way to one result, so two arguments lower Values by 1. An
                // element needs no change, as its value replaces the subscript.
                Values += 1 - Intrinsic::ArgumentCount(open.Operand);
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
            // A reference, not a copy: the entry stays on the stack with its count changed, since
            // more arguments follow.
            ROperatorEntry& open = Entries[Depth - 1];
            if (open.Code == ClassMacroCall) {
                // With a maximum of eight, the comma after the eighth argument finds Remaining at
                // 7 and stops, before a ninth is compiled.
                if (open.Remaining + 1 >= MacroCall::MaxArguments) {
                    Context.RefusedCall = Context.Calls->NameOf(open.Operand);
                    return stop(StatusTooManyArguments, position);
                }
                ++open.Remaining;
                state = RParseState::ExpectOperand;
                continue;
            }
            // Also catches a comma inside a plain bracket or a subscript, whose Remaining is 1
            // from the start.
            if (open.Remaining <= 1) {
                return stop(StatusArgumentCount, position);
            }
            --open.Remaining;
            state = RParseState::ExpectOperand;
        } else {
            return stop(StatusUnexpectedCharacter, position);
        }
    }

    // Covers an empty text and one that ends after an operator, an opening or a comma. Tested
    // before the brackets, so "(" alone gives StatusMissingOperand and "(2" StatusUnclosedOpen.
    if (state != RParseState::AfterOperand) {
        return stop(StatusMissingOperand, -1);
    }
    // The call does work as well as testing: it emits the operators still waiting. False is the
    // good outcome here, with no open entry left.
    if (ReleaseToOpen()) {
        return stop(StatusUnclosedOpen, -1);
    }
    // The two stops just above return -1 as well, so callers must look at status to recognise
    // success.
    return -1;
}

} // namespace

int CompileExpression(REquationEval& evaluator, const QString& text, int start, int& status) {
    RExpressionContext context{evaluator.CurrentCode()};
    return CompileExpression(evaluator, context, text, start, status);
}

// A fresh compiler starts with Depth and Values at 0, so values left on the stack by code compiled
// earlier are not counted. RefusedCall isn't cleared here; read it only after the two statuses
// that set it.
int CompileExpression(REquationEval& evaluator, RExpressionContext& context, const QString& text,
                      int start, int& status) {
    RExpressionCompiler compiler(evaluator, context);
    return compiler.Compile(text, start, status);
}
