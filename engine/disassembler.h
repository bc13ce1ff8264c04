#pragma once

// Byte code as text, one line per instruction: its position, its name and its operands, as in
// "5 STORE 52 2". Tests state expected code this way, and zt9-calc --explain prints it.

#include "engine/code_format.h"

#include <QStringList>

class REquationEval;

// The lines of code read against the evaluator's reserved names (whether a kind takes an
// index). Code that cannot be read ends with a line "position ?? reason".
QStringList Disassemble(const REquationEval& evaluator, const ByteCode& code);
