/*
 * Gives a host access to the evaluator's local variables and arrays, calling ExpectIdle before
 * either list is touched. Names become keys through LocalKey on the way in and turn back through
 * NameOfKey on the way out. Positions count from 0, while the index DefineVariable hands back
 * counts from 1. Arrays and ArrayIndex must change together, so adding or clearing arrays updates
 * both.
 */
#include "engine/equation_eval.h"

#include <algorithm>

int REquationEval::DefineVariable(const QString& name, double value, int& index) {
    ExpectIdle("DefineVariable");
    bool created = false;
    index = FindOrAddVariable(LocalKey(name), created);
    // A variable that already exists keeps its value, and index refers to it.
    if (!created)
        return 0;
    Variables[static_cast<std::size_t>(index - 1)].Value = value;
    return 1;
}

int REquationEval::GetVariable(int position, QString& name, double& value) const {
    ExpectIdle("GetVariable");
    // On -1, name and value stay as the caller had them.
    if (position < 0 || static_cast<std::size_t>(position) >= Variables.size())
        return -1;
    const RLocalVar& v = Variables[static_cast<std::size_t>(position)];
    name = NameOfKey(v.Name);
    value = v.Value;
    return 0;
}

int REquationEval::ClearVariable(int position) {
    ExpectIdle("ClearVariable");
    if (position < 0 || static_cast<std::size_t>(position) >= Variables.size())
        return -1;
    // The entry stays in the list, so the positions of the others do not shift.
    Variables[static_cast<std::size_t>(position)].Value = 0.0;
    return 0;
}

int REquationEval::SetVariable(int position, double value) {
    ExpectIdle("SetVariable");
    if (position < 0 || static_cast<std::size_t>(position) >= Variables.size())
        return -1;
    Variables[static_cast<std::size_t>(position)].Value = value;
    return 0;
}

int REquationEval::DefineArray(const QString& name, int size, const double* values) {
    ExpectIdle("DefineArray");
    const QString key = LocalKey(name);
    // A taken name is reported as 1 even when size is also bad.
    if (FindArray(key) != 0)
        return 1;
    if (size < 1)
        return 2;
    RLocalArray array{key, size, std::vector<double>(static_cast<std::size_t>(size), 0.0)};
    // With null values the array keeps its zeros; otherwise values must hold at least size
    // numbers.
    if (values)
        std::copy(values, values + size, array.Data.begin());
    Arrays.push_back(std::move(array));
    ArrayIndex.Appended(Arrays, key.toUpper());
    return 0;
}

std::unique_ptr<double[]> REquationEval::GetArray(int position, QString& name, int& size) const {
    ExpectIdle("GetArray");
    if (position < 0 || static_cast<std::size_t>(position) >= Arrays.size())
        return nullptr;
    const RLocalArray& a = Arrays[static_cast<std::size_t>(position)];
    name = NameOfKey(a.Name);
    size = static_cast<int>(a.Data.size());
    // The caller owns this copy, so writing to it leaves the evaluator's array alone.
    auto copy = std::make_unique<double[]>(a.Data.size());
    std::copy(a.Data.begin(), a.Data.end(), copy.get());
    return copy;
}

void REquationEval::ClearArrays() {
    ExpectIdle("ClearArrays");
    Arrays.clear();
    ArrayIndex.Reset();
}
