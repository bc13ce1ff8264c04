#pragma once

#include "frontend/core/macro_store.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class REquationEval;

// The variables with their values and the arrays with their elements, in the evaluator's
// order and under the names the host sees.
struct RStoredValues {
    struct Variable {
        QString Name;
        double Value = 0.0;
        friend bool operator==(const Variable&, const Variable&) = default;
    };
    struct Array {
        QString Name;
        std::vector<double> Values;
        friend bool operator==(const Array&, const Array&) = default;
    };
    std::vector<Variable> Variables;
    std::vector<Array> Arrays;
    friend bool operator==(const RStoredValues&, const RStoredValues&) = default;
};

RStoredValues TakeStoredValues(const REquationEval& evaluator);
// Whether the evaluator holds exactly these values, without copying arrays that cannot match.
bool HoldsStoredValues(const REquationEval& evaluator, const RStoredValues& values);
// Brings values back into an evaluator whose variables are those of values, in that order
// (as a reset leaves them, each at 0): every variable gets its value, and the arrays are
// replaced by those of values.
void RestoreStoredValues(REquationEval& evaluator, const RStoredValues& values);

// The display's text while a macro is edited, with the cursor and the window on it.
struct REditedText {
    QStringList Lines;
    int CursorLine = 0;
    int CursorColumn = 0;
    int TopLine = 0;
    int LeftColumn = 0;
};

// One step back: what a single key or an import threw away, and what it left. The step can be
// taken back only while what it left is still there unchanged, so that undoing it never
// throws away anything done since.
struct RUndoStep {
    // What it undoes, as the window's menu names it: "reset", "clear $AREA".
    QString What;

    // The variables and arrays before and after.
    std::optional<RStoredValues> ValuesBefore;
    std::optional<RStoredValues> ValuesAfter;
    // The macros before and after, and whether MACRO.DAT is to be written once they are back.
    std::optional<RMacroList> MacrosBefore;
    std::optional<RMacroList> MacrosAfter;
    bool MacrosModifiedAfterUndo = true;
    // The text of the macro named EditedMacro, at EditedIndex of the macros, as it stood in
    // DEF mode before it was cleared; the clear left one empty line.
    std::optional<REditedText> TextBefore;
    QString EditedMacro;
    int EditedIndex = -1;
};
