#pragma once

#include <QString>
#include <cstddef>

class REquationEval;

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

// Operators, open brackets and calls waiting on one expression's operator stack; one more
// stops the expression with StatusTooDeep.
inline constexpr int MaxOperatorEntries = 99;

// Compiles the infix expression that starts at start and appends its postfix code to the
// current group's Code. Returns -1 with status 0 when the text was consumed to its end;
// otherwise status tells why it stopped and the result is the position after the token it
// stopped at (-1 for statuses 5 and 6 at the end of the text). A ")" that closes nothing stops
// with status 4: callers compile an assignment target's subscript this way. Throws
// RNumberConversionError for a literal that does not convert.
int CompileExpression(REquationEval& evaluator, const QString& text, int start, int& status);

// 1-based index of the last record of a list, as operands carry it.
int LastIndexOf(std::size_t listSize);
