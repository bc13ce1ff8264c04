#pragma once

// Byte code as text, one line per instruction: its position, its name and its operands, as in
// "5 STORE 52 2"; a call names its argument count and the macro, as in "4 CALLMACRO 2 $HYP".
// Tests state expected code this way, and zt9-calc --explain prints it.

#include "engine/code_format.h"

#include <QStringList>
#include <vector>

class REquationEval;
struct RDecodedInstruction;

// The lines of code read against the evaluator's reserved names (whether a kind takes an
// index). Code that cannot be read ends with a line "position ?? reason".
QStringList Disassemble(const REquationEval& evaluator, const ByteCode& code);

// The current group's program: its Code, then each macro it calls, after a line with the
// macro's name and a colon ("$HYP:").
QStringList DisassembleProgram(const REquationEval& evaluator);

// The decoded instructions as the loop runs them, one line each: the byte position that
// warnings name and the operation, fused or not, as in "10 PUSH_PUSH_LT_JUMPFALSE". END is left
// out.
QStringList DisassembleDecoded(const std::vector<RDecodedInstruction>& instructions);
