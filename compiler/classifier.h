#pragma once

#include "engine/code_format.h"

#include <QString>

class REquationEval;
struct RReserved;

// Token classes given by ClassifyToken. Operators and operands use the opcode byte that the
// compilers emit for them; reserved names use their kind.
inline constexpr int ClassOther = 0;
inline constexpr int ClassCall = Op::CALL;
inline constexpr int ClassVariable = Op::LOADVAR;
inline constexpr int ClassNumber = Op::LOADCONST;
inline constexpr int ClassGlobal = Op::LOADGLOBAL;
inline constexpr int ClassElement = Op::LOADELEM;
// "$" and a macro's name: a call; the "(" of its arguments, when one follows, is consumed with it
// and makes the sub-code 1. The token text is "$" and the name.
inline constexpr int ClassMacroCall = Op::CALLMACRO;
// "$" and one digit: an argument of the call under way, the digit the sub-code.
inline constexpr int ClassArgument = Op::LOADARG;

// True for the classes that stand for a reserved name (its kind).
bool IsReservedClass(int tokenClass);
// True for the binary operator classes 31..45.
bool IsOperatorClass(int tokenClass);

// Classifies the token at position against the evaluator's tables. Returns the position after
// it, or -1 when no token is left. tokenText, tokenClass and subCode are reset at entry;
// arity is written only for intrinsic calls.
int ClassifyToken(REquationEval& evaluator, const QString& text, int position, QString& tokenText,
                  int& tokenClass, int& subCode, int& arity);

// 1-based index of the variable under the name's local (or global) key, created with 0.0 when
// absent.
int FindOrAddLocal(REquationEval& evaluator, const QString& name);
int FindOrAddGlobal(REquationEval& evaluator, const QString& name);

// 1-based index of the array under the name's local key. When there is none, absent is set
// and the index is one more than the number of arrays.
int FindArray(REquationEval& evaluator, const QString& name, bool& absent);

// The reserved name whose upper-cased name equals upperName (first registered wins), or null.
const RReserved* FindReserved(const REquationEval& evaluator, const QString& upperName);
