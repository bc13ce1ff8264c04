/*
 * Turns the steps of a running calculation into lines of text and passes each to the output
 * function at once. Start sets the typed line and the macros; Traced then looks up the statement
 * of a step, adds its effect and leaves indentation and the line limit to Emit. Statement texts
 * are kept between steps and dropped by the next Start.
 */
#include "frontend/core/run_trace.h"

#include "compiler/statement_compiler.h"
#include "frontend/core/answer_format.h"

#include <QStringList>
#include <algorithm>

namespace {

QString Label(const RTraceStep& step) {
    if (step.Macro.isEmpty())
        return QStringLiteral("line");
    return step.Line < 0 ? step.Macro : step.Macro + u':' + QString::number(step.Line + 1);
}

QString Effect(const RTraceStep& step) {
    switch (step.Kind) {
    case RTraceStep::RKind::Condition:
        // A condition is a number here: 0.5 and above count as true.
        return step.Value >= 0.5 ? QStringLiteral("true") : QStringLiteral("false");
    case RTraceStep::RKind::Call: {
        QStringList arguments;
        for (const double value : step.Arguments)
            arguments.append(GeneralFormat(value));
        return QStringLiteral("calls ") + step.Callee + u'(' +
               arguments.join(QStringLiteral(", ")) + u')';
    }
    default:
        return GeneralFormat(step.Value);
    }
}

} // namespace

QString TraceStoppedLine() {
    return QStringLiteral("... the trace stopped after %1 lines; the run went on")
        .arg(RRunTrace::MaxLines);
}

RRunTrace::RRunTrace(std::function<void(const QString& line)> output) : Output(std::move(output)) {}

void RRunTrace::Start(const QString& typedLine, const RMacroList& macros) {
    TypedLine = typedLine.trimmed();
    Macros = macros;
    // The texts are keyed by macro name and line alone, so those of an earlier run could be stale
    // once a macro has changed.
    Statements.clear();
    Lines = 0;
}

QString RRunTrace::Statement(const QString& macro, int line) {
    if (macro.isEmpty())
        return TypedLine;
    QHash<int, QString>& known = Statements[macro];
    if (const auto found = known.constFind(line); found != known.cend())
        return *found;
    const int index = FindMacro(Macros, macro);
    QString text;
    if (index >= 0 && line >= 0) {
        QString listing;
        QString statement;
        ReadStatement(Macros.at(index).Lines, line, listing, statement);
        QStringList parts;
        const QStringList physical = listing.split(u'\n');
        for (qsizetype i = 0; i < physical.size(); ++i) {
            // The comment goes first, so that an "&" before it is found at the end: "A + & # note"
            // becomes "A +". On the last physical line an "&" stays.
            QString part = physical.at(i).section(u'#', 0, 0).trimmed();
            if (i + 1 < physical.size() && part.endsWith(u'&'))
                part = part.chopped(1).trimmed();
            if (!part.isEmpty())
                parts.append(part);
        }
        text = parts.join(u' ');
    }
    // An empty text is stored too, so a macro or line that gives none is not looked up again.
    known.insert(line, text);
    return text;
}

void RRunTrace::Emit(const RTraceStep& step, const QString& text) {
    // Lines stops at MaxLines + 1: 10000 lines of trace, then the closing line as number 10001.
    if (Lines > MaxLines)
        return;
    ++Lines;
    if (Lines > MaxLines) {
        Output(TraceStoppedLine());
        return;
    }
    // A recursion a thousand calls deep would otherwise push its lines 2000 blanks right.
    const int indented = std::min(step.Depth, MaxIndentedDepth);
    // Depth 30 gives 60 blanks and no mark; depth 37 gives the same 60 blanks and "(depth 37) ".
    const QString depth =
        step.Depth > MaxIndentedDepth ? QStringLiteral("(depth %1) ").arg(step.Depth) : QString();
    Output(QString(2 * indented, u' ') + depth + Label(step) + QStringLiteral("  ") + text);
}

void RRunTrace::Traced(const RTraceStep& step) {
    // Emit checks this as well; checking here spares reading the statement for a line that would
    // not be shown.
    if (Lines > MaxLines)
        return;
    if (step.Kind == RTraceStep::RKind::Message) {
        Emit(step, step.Text);
        return;
    }
    const QString statement = Statement(step.Macro, step.Line);
    Emit(step, (statement.isEmpty() ? QString() : statement + QStringLiteral("  ")) +
                   QStringLiteral("-> ") + Effect(step));
}
