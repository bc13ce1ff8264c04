#pragma once

#include "engine/engine_errors.h"
#include "engine/equation_eval.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <vector>

// Everything a run leaves behind, compared bit for bit: the result, the fault's text, the stack
// as far as it holds values (and slot 0, the answer, even on an empty stack), the variables and
// the messages. Fused and unfused runs of one program must leave the same.
struct ROutcome {
    int Result = -1;
    QString Fault;
    std::vector<double> Stack;
    std::vector<double> Variables;
    QStringList Messages;

    bool operator==(const ROutcome& other) const {
        auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
            return a.size() == b.size() &&
                   (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
        };
        return Result == other.Result && Fault == other.Fault && same(Stack, other.Stack) &&
               same(Variables, other.Variables) && Messages == other.Messages;
    }
};

// Runs the evaluator's current group once and takes what the run leaves.
inline ROutcome RunAndTakeOutcome(REquationEval& evaluator) {
    ROutcome out;
    try {
        out.Result = evaluator.Run();
    } catch (const RFloatingPointFault& fault) {
        out.Fault = QString::fromLatin1(fault.what());
    }
    out.Stack.assign(evaluator.Stack.begin(),
                     evaluator.Stack.begin() + std::max(evaluator.StackTop, 1));
    for (const RLocalVar& v : evaluator.Variables)
        out.Variables.push_back(v.Value);
    out.Messages = evaluator.Messages;
    return out;
}
