/*
 * Holds the evaluator's work around the run loop: setting up the stack and frames, registering
 * reserved names, finding and adding symbols by key, and collecting messages. Registration sizes
 * the cell list of a kind, so it has to come before the binding of that kind's cells. Symbol
 * lookups go through hash indexes on upper-cased keys and answer with 1-based positions, 0 meaning
 * none.
 */
#include "engine/equation_eval.h"

#include "engine/c_format.h"
#include "engine/decoded_program.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

REquationEval::REquationEval(int groupCount)
    // The calls' parts of the block are written before they are read, and left untouched, so
    // costing no memory, until a call needs them.
    : StackBlock(std::make_unique_for_overwrite<double[]>(StackGuardSlots + StackBlockSize)),
      Groups(static_cast<std::size_t>(groupCount > 0 ? groupCount : 0)),
      Stack(StackBlock.get() + StackGuardSlots, StackSize),
      Decoded(std::make_unique<RDecodedProgram>()),
      Frames(std::make_unique_for_overwrite<RCallFrame[]>(MaxCallDepth + 1)) {
    // Zeroes the guard slots and the first part, 2 + 101 values; the rest of the block stays
    // unwritten.
    std::fill(StackBlock.get(), Stack.data() + StackSize, 0.0);
}

REquationEval::~REquationEval() = default;

int REquationEval::RegisterReserved(const QString& name, int kind, int count) {
    if (!IsReservedKind(kind) || count < 0)
        return 2;
    const QString upper = name.toUpper();
    for (const RReserved& r : Reserved) {
        if (r.Name == upper)
            return 1;
    }
    Reserved.push_back(RReserved{upper, kind, count});
    // Count and cells belong to the kind, not the name: a second name of the same kind replaces
    // both. The count is the highest index, so a count of 3 needs four cells, 0 to 3, all null
    // until bound.
    ReservedCount[static_cast<std::size_t>(kind)] = count;
    ReservedCells[static_cast<std::size_t>(kind)].assign(static_cast<std::size_t>(count) + 1,
                                                         nullptr);
    return 0;
}

void REquationEval::BindReservedCell(int kind, int index, double* cell) {
    if (kind < 0 || index < 0)
        throw std::out_of_range("reserved kind or index below 0");
    // A kind inside the table that was never registered has an empty list, so the inner at()
    // throws for it just as for an index above the count.
    ReservedCells.at(static_cast<std::size_t>(kind)).at(static_cast<std::size_t>(index)) = cell;
}

void REquationEval::SetWritableKind(int group, int kind) {
    if (group < 0)
        throw std::out_of_range("group below 0");
    Groups.at(static_cast<std::size_t>(group)).WritableKind = kind;
}

QString REquationEval::LocalKey(const QString& name) const {
    // Group 7 gives "E007:". The letter keeps the keys of group 0 apart from the global "G000:"
    // ones.
    return CFormat("E%03d:", CurrentGroup) + name;
}

QString REquationEval::GlobalKey(const QString& name) {
    return QStringLiteral("G000:") + name;
}

QString REquationEval::NameOfKey(const QString& key) {
    // Five characters for every group below 1000; the colon keeps larger groups right too.
    return key.mid(key.indexOf(u':') + 1);
}

int REquationEval::FindVariable(const QString& key) {
    // Find answers -1 for no match, which the added 1 turns into 0.
    return VariableIndex.Find(Variables, key.toUpper()) + 1;
}

int REquationEval::FindOrAddVariable(const QString& key, bool& created) {
    const QString upper = key.toUpper();
    const int found = VariableIndex.Find(Variables, upper);
    created = found < 0;
    if (!created)
        return found + 1;
    // The record keeps the caller's letter case while the index gets the upper-cased key. The
    // record has to be in the list before Appended, which files the key under the last position.
    Variables.push_back(RLocalVar{key, 0.0});
    VariableIndex.Appended(Variables, upper);
    return static_cast<int>(Variables.size());
}

int REquationEval::FindArray(const QString& key) {
    return ArrayIndex.Find(Arrays, key.toUpper()) + 1;
}

void REquationEval::AddMessage(const QString& line) {
    // Messages emptied begins a new list, whose places begin anew.
    if (Messages.isEmpty())
        MessagePlaces.clear();
    if (Messages.size() < MaxMessages) {
        Messages.append(line);
        DroppedMessages = 0;
        return;
    }
    // A list that holds exactly MaxMessages lines has no closing line yet, whatever an
    // earlier run counted: the window clears Messages between calculations.
    if (Messages.size() == MaxMessages)
        DroppedMessages = 0;
    ++DroppedMessages;
    // The first line past MaxMessages appends "... 1 more message dropped" as one extra line; the
    // next one overwrites it with "... 2 more messages dropped", so the list grows no further.
    const QString closing =
        CFormat("... %lld more %s dropped", static_cast<long long>(DroppedMessages),
                DroppedMessages == 1 ? "message" : "messages");
    if (Messages.size() == MaxMessages)
        Messages.append(closing);
    else
        Messages.last() = closing;
}

void REquationEval::AddMessage(const QString& line, const QString& macro, int lineIndex) {
    // Tested before the call, because afterwards the last line may be the closing one, which has
    // no place. The place is added after it, since AddMessage clears the places when the list is
    // empty.
    const bool kept = Messages.size() < MaxMessages;
    AddMessage(line);
    if (kept)
        MessagePlaces.push_back({Messages.size() - 1, macro, lineIndex});
}

void REquationEval::CountWarning() {
    if (WarningCount < std::numeric_limits<std::int32_t>::max())
        ++WarningCount;
}

void REquationEval::FailHostAccess(const char* access) {
    // Goes to stderr because AddMessage would itself touch the lists that the run is using.
    std::fprintf(stderr, "REquationEval: %s while a program runs\n", access);
    std::abort();
}
