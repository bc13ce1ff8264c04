#pragma once

// What a traced run tells its trace, step by step, on the thread that runs it: what each
// statement of a macro did as it did it, each call as it begins, each warning as it is added,
// and the answer of a typed line. The machine runs a traced program only while the evaluator
// has a sink (REquationEval::Trace); without one the decoded program holds no TRACE, and
// its loop has no step anywhere.

#include <QString>
#include <cstdint>
#include <span>

struct RTraceStep {
    enum class RKind : std::uint8_t {
        Stored,    // an assignment stored Value
        Condition, // the condition of an %IF, %ELSEIF or %WHILE was Value (true from 0.5 on)
        Printed,   // a %PRINT printed Value
        Returned,  // a call that is a statement of its own answered Value
        Answer,    // a typed line ended with Value, its answer
        Call,      // a call of Callee with Arguments begins
        Message,   // Text, a warning or error line, was added to the messages
    };

    RKind Kind = RKind::Stored;
    // The calls under way: 0 for the line or the macro run from the display, 1 in a macro it
    // calls, and so on.
    int Depth = 0;
    // The macro of the statement, "$" and its name, or empty for a typed line, and the
    // statement's 0-based line in it; -1 when the program has no line map.
    QString Macro;
    std::int32_t Line = -1;
    double Value = 0.0;
    QString Callee;
    std::span<const double> Arguments;
    QString Text;
};

class RTraceSink {
public:
    virtual void Traced(const RTraceStep& step) = 0;

protected:
    ~RTraceSink() = default;
};
