#include "compiler/immediate.h"

#include "compiler/classifier.h"
#include "compiler/expression_compiler.h"
#include "compiler/lexer.h"
#include "compiler/listing.h"
#include "engine/equation_eval.h"

int CalculateImmediate(REquationEval& evaluator, const QString& line) {
    evaluator.ErrorCount = 0;
    evaluator.WarningCount = 0;
    ByteCode& code = evaluator.CurrentCode();
    code.clear();
    WriteListingEntry(evaluator, 0, 0, line);

    QString token;
    int tokenClass = 0;
    int subCode = 0;
    int arity = 0;
    const int position = ClassifyToken(evaluator, line, 0, token, tokenClass, subCode, arity);

    int targetClass = 0;
    int targetIndex = 0;
    int valueStart = 0;
    if (tokenClass == ClassVariable) {
        const int index = FindOrAddLocal(evaluator, token);
        int afterEqual = 0;
        if (IsEqualToken(line, position, afterEqual)) {
            targetClass = ClassVariable;
            targetIndex = index;
            valueStart = afterEqual;
        }
    } else if (tokenClass == ClassElement) {
        int status = 0;
        const int afterSubscript = CompileExpression(evaluator, line, position, status);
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
            code.clear();
        }
    }

    int status = 0;
    CompileExpression(evaluator, line, valueStart, status);
    if (status != StatusSuccess) {
        ReportCompileError(evaluator, line, CompileMessage::IllegalEquation(status));
        return status;
    }
    if (targetClass != 0) {
        code.push_back(Op::STORE);
        code.push_back(static_cast<std::int8_t>(targetClass));
        AppendOperand(code, targetIndex);
    }
    return evaluator.Run();
}
