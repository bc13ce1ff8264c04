#include "frontend/core/error_detail.h"

#include "engine/equation_eval.h"

QString ErrorDetailText(const REquationEval& evaluator, const QStringList* trace) {
    QStringList lines = evaluator.HostMessages();
    for (const RMessagePlace& place : evaluator.HostMessagePlaces()) {
        // A typed line is the statement itself; and a place never names a line it did not note.
        if (place.Macro.isEmpty() || place.Message < 0 || place.Message >= lines.size())
            continue;
        QString& line = lines[place.Message];
        line += QStringLiteral("  [") + place.Macro;
        if (place.Line >= 0)
            line += u':' + QString::number(place.Line + 1);
        line += u']';
    }
    if (trace != nullptr) {
        lines.append(TraceHeading);
        lines += *trace;
    }
    return lines.join(u'\n');
}
