/*
 * Turns one typed line into byte code in the evaluator's current group, then either runs it at
 * once or leaves it there with the macros it calls. Both entry points clear the group's name and
 * hand the line to CompileLine, which accepts calls when it is given a call table. Code is
 * appended in the order it runs: an assigned element's subscript, then the value, then the STORE.
 */
#include "compiler/immediate.h"

#include "compiler/classifier.h"
#include "compiler/expression_compiler.h"
#include "compiler/lexer.h"
#include "compiler/listing.h"
#include "compiler/macro_calls.h"
#include "compiler/statement_compiler.h"
#include "engine/equation_eval.h"

namespace {

// Compiles the line into the group's Code; 0, 1 for a subscript, or the status.
// Without calls, "$" is no token, as in CalculateImmediate.
int CompileLine(REquationEval& evaluator, const QString& line, RCallTable* calls) {
    evaluator.ErrorCount = 0;
    evaluator.WarningCount = 0;
    ByteCode& code = evaluator.CurrentCode();
    code.clear();
    // The line is one statement, line 0 of no macro.
    RLineMap& lines = evaluator.CurrentCodeGroup().Lines;
    lines.Clear();
    lines.Add(0, 0);
    WriteListingEntry(evaluator, 0, 0, line);
    RExpressionContext context{code, calls};

    QString token;
    int tokenClass = 0;
    int subCode = 0;
    int arity = 0;
    const int position = ClassifyToken(evaluator, line, 0, token, tokenClass, subCode, arity);

    int targetClass = 0;
    int targetIndex = 0;
    int valueStart = 0;
    if (tokenClass == ClassVariable) {
        // The name is looked up or added before "=" is checked, so a variable that merely begins
        // an expression comes through here too; valueStart then stays 0 and the whole line is
        // compiled.
        const int index = FindOrAddLocal(evaluator, token);
        int afterEqual = 0;
        if (IsEqualToken(line, position, afterEqual)) {
            targetClass = ClassVariable;
            targetIndex = index;
            valueStart = afterEqual;
        }
    } else if (tokenClass == ClassElement) {
        int status = 0;
        // Compiling starts inside the subscript, so the ")" that ends it has no partner and
        // StatusUnopenedClose is the result wanted here; plain success means no closing ")" was
        // met.
        const int afterSubscript = CompileExpression(evaluator, context, line, position, status);
        if (status == StatusUnknownMacro || status == StatusTooManyArguments) {
            ReportCompileError(evaluator, line,
                               CompileMessage::OfStatus(status, context.RefusedCall));
            return status;
        }
        if (status != StatusUnopenedClose || line.at(afterSubscript - 1) != u')') {
            ReportCompileError(evaluator, line, CompileMessage::IllegalArrayIndex);
            return 1;
        }
        int afterEqual = 0;
        if (IsEqualToken(line, afterSubscript, afterEqual)) {
            targetClass = ClassElement;
            targetIndex = subCode;
            valueStart = afterEqual;
        } else {
            // The subscript is compiled again as part of the whole line; so are its calls,
            // which keep the units they were given.
            code.clear();
        }
    }

    int status = 0;
    CompileExpression(evaluator, context, line, valueStart, status);
    if (status != StatusSuccess) {
        ReportCompileError(evaluator, line, CompileMessage::OfStatus(status, context.RefusedCall));
        return status;
    }
    if (targetClass != 0) {
        code.push_back(Op::STORE);
        code.push_back(static_cast<std::int8_t>(targetClass));
        AppendOperand(code, targetIndex);
    }
    return 0;
}

} // namespace

int CalculateImmediate(REquationEval& evaluator, const QString& line) {
    CodeGroup& group = evaluator.CurrentCodeGroup();
    group.Name.clear();
    group.Called.clear();
    const int status = CompileLine(evaluator, line, nullptr);
    return status != 0 ? status : evaluator.Run();
}

int CompileLineProgram(REquationEval& evaluator, const QString& line, const RMacroSource& macros) {
    // RCallTable enters a non-empty name as unit 0, so a name left from an earlier macro would
    // make calls of it run this line.
    evaluator.CurrentCodeGroup().Name.clear();
    RCallTable calls(evaluator, macros);
    const int status = CompileLine(evaluator, line, &calls);
    // Runs even when the line failed: macros named before the error are still compiled and their
    // errors counted, while the status stays the line's own.
    calls.CompileCalledMacros(LoopBackOperandDigits);
    return status;
}
