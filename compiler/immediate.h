#pragma once

#include <QString>

class REquationEval;

// Compiles one typed line (an expression, or an assignment to a local variable or an array
// element) into the current group, replacing its code, and runs it at once. Returns Run's
// result when it compiled, 1 when an assigned element's subscript did not compile, or the
// expression's status; errors are reported in Messages. Throws RNumberConversionError for a
// literal that does not convert, and whatever Run throws.
int CalculateImmediate(REquationEval& evaluator, const QString& line);
