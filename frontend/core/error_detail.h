#pragma once

#include <QString>
#include <QStringList>

class REquationEval;

// The line above a trace in the error detail and in the log.
inline const QString TraceHeading = QStringLiteral("Trace of the run:");

// The text of the error detail window: the messages of the last calculation as the evaluator
// holds them, each line that a macro's statement added followed by that macro and the
// statement's 1-based line in brackets ("  [$F:4]"), so that a compile error or a warning's
// pointer can be found in the macro; then, when the calculation was traced (trace is not null),
// TraceHeading and the trace's lines.
QString ErrorDetailText(const REquationEval& evaluator, const QStringList* trace = nullptr);
