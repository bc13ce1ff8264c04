#pragma once

#include <QString>

class REquationEval;
class RMacroSource;

// Compiles one typed line (an expression, or an assignment to a local variable or an array
// element) into the current group, replacing its code and the macros it called, and runs it at
// once. Returns Run's result when it compiled, 1 when an assigned element's subscript did not
// compile, or the expression's status; errors are reported in Messages. Throws
// RNumberConversionError for a literal that does not convert, and whatever Run throws. This is
// the language without calls, in which "$" is no token; CompileLineProgram has calls.
int CalculateImmediate(REquationEval& evaluator, const QString& line);

// Compiles the line as CalculateImmediate does, without running it, but with calls of macros,
// and every macro it calls, found in macros, into the group's Called, each listed after the
// line. Returns 0 when the line compiled (ErrorCount still counts the errors of the macros it
// calls), else what CalculateImmediate returns for it.
int CompileLineProgram(REquationEval& evaluator, const QString& line, const RMacroSource& macros);
