#pragma once

#include "engine/trace_sink.h"
#include "frontend/core/macro_store.h"

#include <QHash>
#include <QString>
#include <functional>

// The trace of a calculation as text: a line for each step the machine tells, indented by two
// blanks for each call under way, with the macro and its 1-based line ("line" for the typed
// line), the statement as written and what it did:
//
//     $FACT:5  F = $1 * $FACT($1 - 1)  -> calls $FACT(2)
//       $FACT:2  %IF: $1 <= 1  -> false
//     $FACT:5  F = $1 * $FACT($1 - 1)  -> 6
//
// A warning stands where it happened, after the macro and line. Calls nested deeper than
// MaxIndentedDepth are indented no further, and their depth stands in front of the macro
// instead ("(depth 37) $FACT:2 ..."). After MaxLines lines one more says that the trace stopped
// there; the run goes on untold. The steps come on the thread that runs the calculation, and so
// do the lines.
class RRunTrace final : public RTraceSink {
public:
    static constexpr int MaxLines = 10000;
    static constexpr int MaxIndentedDepth = 30;

    // Each line goes to output as it is made.
    explicit RRunTrace(std::function<void(const QString& line)> output);

    // Begins the trace of one calculation: the line as typed, and the macros it may call as
    // they are now, whose text the statements are read from. The lines count from 0 again.
    void Start(const QString& typedLine, const RMacroList& macros);

    void Traced(const RTraceStep& step) override;

    // The lines made since Start, the one that says the trace stopped included.
    int LineCount() const { return Lines; }

private:
    // The statement that begins on the line of the macro as written: its physical lines
    // without their comments, their blanks at either end and a continuation's "&", joined by
    // a blank.
    QString Statement(const QString& macro, int line);
    void Emit(const RTraceStep& step, const QString& text);

    std::function<void(const QString&)> Output;
    QString TypedLine;
    RMacroList Macros;
    // The statements read so far, by macro and line: a loop tells the same ones again and again.
    QHash<QString, QHash<int, QString>> Statements;
    int Lines = 0;
};

// The line that ends a trace of RRunTrace::MaxLines lines.
QString TraceStoppedLine();
