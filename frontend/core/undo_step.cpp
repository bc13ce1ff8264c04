/*
 * Copies the evaluator's variables and arrays out, compares them with such a copy later, and
 * writes a copy back. All three functions address variables by position, so a copy fits only an
 * evaluator with the same variable order. The evaluator is changed only by the restore.
 */
#include "frontend/core/undo_step.h"

#include "engine/equation_eval.h"

#include <algorithm>
#include <memory>

RStoredValues TakeStoredValues(const REquationEval& evaluator) {
    RStoredValues values;
    QString name;
    double value = 0.0;
    for (int position = 0; evaluator.GetVariable(position, name, value) == 0; ++position)
        values.Variables.push_back({name, value});
    int size = 0;
    // A null pointer ends the walk, not a size of 0.
    for (int position = 0;; ++position) {
        const std::unique_ptr<double[]> elements = evaluator.GetArray(position, name, size);
        if (!elements)
            break;
        values.Arrays.push_back({name, std::vector<double>(elements.get(), elements.get() + size)});
    }
    return values;
}

bool HoldsStoredValues(const REquationEval& evaluator, const RStoredValues& values) {
    QString name;
    double value = 0.0;
    int size = 0;
    // Probes one past the stored counts: with 3 stored variables, an answer at position 3 means a
    // fourth exists. Missing entries fail in the loops below.
    if (evaluator.GetVariable(static_cast<int>(values.Variables.size()), name, value) == 0 ||
        evaluator.GetArray(static_cast<int>(values.Arrays.size()), name, size) != nullptr)
        return false;
    for (std::size_t i = 0; i < values.Variables.size(); ++i) {
        if (evaluator.GetVariable(static_cast<int>(i), name, value) != 0 ||
            RStoredValues::Variable{name, value} != values.Variables[i])
            return false;
    }
    for (std::size_t i = 0; i < values.Arrays.size(); ++i) {
        const std::unique_ptr<double[]> elements =
            evaluator.GetArray(static_cast<int>(i), name, size);
        const RStoredValues::Array& array = values.Arrays[i];
        // The sizes must agree before std::equal runs, as it reads as many elements as the stored
        // array has.
        if (!elements || name != array.Name ||
            static_cast<std::size_t>(size) != array.Values.size() ||
            !std::equal(array.Values.begin(), array.Values.end(), elements.get()))
            return false;
    }
    return true;
}

void RestoreStoredValues(REquationEval& evaluator, const RStoredValues& values) {
    for (std::size_t i = 0; i < values.Variables.size(); ++i)
        evaluator.SetVariable(static_cast<int>(i), values.Variables[i].Value);
    // Cleared first, so arrays absent from the copy do not survive.
    evaluator.ClearArrays();
    for (const RStoredValues::Array& array : values.Arrays)
        evaluator.DefineArray(array.Name, static_cast<int>(array.Values.size()),
                              array.Values.data());
}
