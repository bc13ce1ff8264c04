#pragma once

#include "engine/code_format.h"

#include <QString>
#include <cstddef>

class REquationEval;
class RCallTable;

// Statuses of CompileExpression, shown as "(E) Illegal equation (code:N)".
inline constexpr int StatusSuccess = 0;
inline constexpr int StatusMisplacedToken = 1;
inline constexpr int StatusTooDeep = 3;
inline constexpr int StatusUnopenedClose = 4;
inline constexpr int StatusUnclosedOpen = 5;
inline constexpr int StatusMissingOperand = 6;
inline constexpr int StatusBadSubscript = 7;
inline constexpr int StatusArgumentCount = 8;
inline constexpr int StatusUnexpectedCharacter = 12;
// A call of a macro that is not stored; a call with more than MacroCall::MaxArguments
// arguments. Both name the macro in their message.
inline constexpr int StatusUnknownMacro = 13;
inline constexpr int StatusTooManyArguments = 14;

// Operators, open brackets and calls waiting on one expression's operator stack; one more
// stops the expression with StatusTooDeep.
inline constexpr int MaxOperatorEntries = 99;

// Where an expression's code goes and how its calls of macros find their code: for a plain
// CompileExpression, the current group's Code, without calls ("$" is no token then).
struct RExpressionContext {
    explicit RExpressionContext(ByteCode& code, RCallTable* calls = nullptr)
        : Code(code), Calls(calls) {}

    ByteCode& Code;
    RCallTable* Calls = nullptr; // null: the language without calls
    // After StatusUnknownMacro and StatusTooManyArguments: the macro's name, "$" included.
    QString RefusedCall;
};

// Compiles the infix expression that starts at start and appends its postfix code to the
// current group's Code. Returns -1 with status 0 when the text was consumed to its end;
// otherwise status tells why it stopped and the result is the position after the token it
// stopped at (-1 for statuses 5 and 6 at the end of the text). A ")" that closes nothing stops
// with status 4: callers compile an assignment target's subscript this way. Throws
// RNumberConversionError for a literal that does not convert.
int CompileExpression(REquationEval& evaluator, const QString& text, int start, int& status);
// The same into the context's code, with its calls.
int CompileExpression(REquationEval& evaluator, RExpressionContext& context, const QString& text,
                      int start, int& status);

// 1-based index of the last record of a list, as operands carry it.
int LastIndexOf(std::size_t listSize);
