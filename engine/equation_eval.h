#pragma once

// The evaluator: symbol tables, constant pool, compiled code, value stack and message list
// shared by the compiler, the virtual machine and the window.

#include "engine/code_format.h"
#include "engine/engine_errors.h"
#include "engine/line_map.h"
#include "engine/trace_sink.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class RDecodedProgram;
struct RCallFrame;
struct RDecodedInstruction;

struct RReserved {
    QString Name;         // upper-cased
    std::int32_t Kind{};  // 1..30 or 61..90; emitted as the opcode byte of the name
    std::int32_t Count{}; // highest brace index; 0 = a plain name with one cell
};

struct RLocalVar {
    QString Name; // storage key in the letter case of its first definition
    double Value{};
};

struct RLocalArray {
    QString Name;             // storage key in the letter case of its definition
    std::int32_t Size{};      // number of elements, at least 1; equals Data.size()
    std::vector<double> Data; // element i (1-based) is Data[i-1]
};

// A macro compiled together with a group's program because the program calls it.
struct RCalledMacro {
    QString Name; // "$" and the name
    ByteCode Code;
    RLineMap Lines; // the macro's line of each statement of Code
};

// Where a line of Messages comes from, for the error detail to name beside the line: the macro
// and the 0-based line of the statement that the compiler or the machine reported.
struct RMessagePlace {
    qsizetype Message = 0; // the line's index in Messages
    QString Macro;         // "$" and the name; empty for a typed line
    std::int32_t Line = 0;
};

struct CodeGroup {
    ByteCode Code;
    std::int32_t WritableKind{}; // the one reserved kind this group may assign to; 0 = none
    // The macro compiled into Code, "$" and its name, so that a call of itself runs Code
    // again; empty for a typed line.
    QString Name;
    // The macros the program calls, each compiled once: CALLMACRO u runs Called[u-1], and u = 0
    // runs Code.
    std::vector<RCalledMacro> Called;
    // The line of each statement of Code: of the macro compiled into it, or line 0 of a typed
    // line.
    RLineMap Lines;

    // The name and the line map of code unit u: Code's for u = 0, Called[u-1]'s beyond. Throw
    // std::out_of_range for a unit beyond Called.
    const QString& UnitName(int unit) const {
        return unit <= 0 ? Name : Called.at(static_cast<std::size_t>(unit) - 1).Name;
    }
    const RLineMap& UnitLines(int unit) const {
        return unit <= 0 ? Lines : Called.at(static_cast<std::size_t>(unit) - 1).Lines;
    }
};

// Finds the first record of a list whose upper-cased Name equals an upper-cased key, through
// a hash from upper-cased key to first position. The evaluator's methods report what they
// append and clear. The index never answers with a stale position: records appended to the
// list behind its back are picked up on the next lookup, a list that shrank is indexed afresh,
// and a position whose record no longer carries the key (a record renamed or replaced in
// place) makes it index the whole list again before it answers.
class RKeyIndex {
public:
    // 0-based position of the first match, or -1.
    template <typename List>
    int Find(const List& list, const QString& upperKey) {
        Sync(list);
        int position = Lookup(upperKey);
        if (position >= 0 && list[static_cast<std::size_t>(position)].Name.toUpper() != upperKey) {
            Reset();
            Sync(list);
            position = Lookup(upperKey);
        }
        return position;
    }

    // Records that list[position] was just appended under upperKey.
    template <typename List>
    void Appended(const List& list, const QString& upperKey) {
        Sync(list, 1);
        AddFirst(upperKey, static_cast<int>(list.size() - 1));
        Indexed = list.size();
    }

    void Reset() {
        FirstPosition.clear();
        Indexed = 0;
    }

private:
    template <typename List>
    void Sync(const List& list, std::size_t leaveOut = 0) {
        if (list.size() < Indexed)
            Reset();
        for (; Indexed + leaveOut < list.size(); ++Indexed)
            AddFirst(list[Indexed].Name.toUpper(), static_cast<int>(Indexed));
    }

    int Lookup(const QString& upperKey) const {
        const auto it = FirstPosition.constFind(upperKey);
        return it == FirstPosition.cend() ? -1 : *it;
    }

    void AddFirst(const QString& upperKey, int position) {
        if (!FirstPosition.contains(upperKey))
            FirstPosition.insert(upperKey, position);
    }

    QHash<QString, int> FirstPosition;
    std::size_t Indexed = 0;
};

class REquationEval {
    // The whole value stack, first of the members because Stack views it.
    std::unique_ptr<double[]> StackBlock;

public:
    // Kinds 1..30 and 61..90 may be registered; the reserved tables cover 0..90 so that both
    // ranges work alike.
    static constexpr int ReservedTableSize = 91;
    // One more than the compiler's expression depth, for an element assignment whose value
    // expression reaches that depth on top of its subscript (checked where the compiler's
    // operator limit is defined).
    static constexpr int StackSize = 101;
    // Calls nest at most this deep; a call beyond it stops the run with RunTooDeep.
    static constexpr int MaxCallDepth = 1000;
    // A run's part of the value stack takes at most StackSize values, and a call's part begins
    // at its caller's top, so that the first part and MaxCallDepth calls always fit: the depth
    // is the only limit a call checks.
    static constexpr int StackBlockSize = StackSize * (MaxCallDepth + 1);
    // Slots of the block below the first part. The machine keeps the two values on top of the
    // stack in registers, which on an empty stack stand for the two slots below it; these are
    // those slots for the first part, never read as values of the stack.
    static constexpr int StackGuardSlots = 2;
    // Run's results.
    static constexpr int RunEnded = 0;
    static constexpr int RunBroken = 1;  // stopped by BreakRequest
    static constexpr int RunTooDeep = 2; // a call beyond MaxCallDepth; Messages says where
    // Lines kept in Messages; further lines are counted in one closing line instead.
    static constexpr int MaxMessages = 10000;

    std::vector<RReserved> Reserved;
    std::vector<double> Constants;
    std::vector<CodeGroup> Groups; // fixed length, given at construction
    std::array<std::int32_t, ReservedTableSize> ReservedCount{};
    std::array<std::vector<double*>, ReservedTableSize> ReservedCells;
    std::vector<RLocalArray> Arrays;
    std::vector<RLocalVar> Variables;
    std::int32_t ErrorCount = 0;
    std::int32_t WarningCount = 0;
    QStringList Messages;
    // The places of the lines of Messages that name one, in the order of the lines.
    std::vector<RMessagePlace> MessagePlaces;
    std::int32_t CurrentGroup = 0;
    // The current group, and its code: what the compiler writes and Run runs. Each throws
    // std::out_of_range when CurrentGroup names no group.
    CodeGroup& CurrentCodeGroup() { return Groups.at(static_cast<std::size_t>(CurrentGroup)); }
    const CodeGroup& CurrentCodeGroup() const {
        return Groups.at(static_cast<std::size_t>(CurrentGroup));
    }
    ByteCode& CurrentCode() { return CurrentCodeGroup().Code; }
    const ByteCode& CurrentCode() const { return CurrentCodeGroup().Code; }
    // The part of the value stack of the line or the macro run from the display; the parts of
    // the calls it makes follow it in the same block.
    std::span<double, StackSize> Stack;
    // Values on Stack: after a run that stopped inside a call, those the outermost call left
    // below its arguments, the arguments included.
    std::int32_t StackTop = 0;
    // Written by the window thread while a program runs; read before the first instruction,
    // at every jump taken and at every call.
    // Both sides use relaxed order: only the value matters, not what was written before it.
    std::atomic<std::int32_t> BreakRequest{0};
    // False makes Run decode every instruction to run alone, unfused; the tests and the fuzz
    // target compare both ways.
    bool FuseInstructions = true;
    // Receives the compile listing line by line; the front end points it at the log. Empty
    // lists nothing.
    std::function<void(const QString& line)> ListingSink;
    // Receives the trace of every run while set, on the thread that runs it: Run then runs a
    // traced decode of the program, which tells the sink what each statement does; null runs
    // the program as decoded without a trace, which costs nothing.
    RTraceSink* Trace = nullptr;

    explicit REquationEval(int groupCount);
    ~REquationEval();
    REquationEval(const REquationEval&) = delete;
    REquationEval& operator=(const REquationEval&) = delete;

    // The kinds a reserved name may have: 1..30 and 61..90.
    static constexpr bool IsReservedKind(int kind) {
        return (kind >= 1 && kind <= 30) || (kind >= 61 && kind <= 90);
    }

    // 0 registered, 1 a reserved name of that name exists, 2 kind outside 1..30 and 61..90
    // (or a negative count).
    int RegisterReserved(const QString& name, int kind, int count);
    // Throws std::out_of_range for a kind or index outside the tables.
    void BindReservedCell(int kind, int index, double* cell);
    void SetWritableKind(int group, int kind);

    // --- Storage keys and lookup (case-insensitive, first match wins) ---
    // "E%03d:" with CurrentGroup, followed by name.
    QString LocalKey(const QString& name) const;
    // "G000:" followed by name.
    static QString GlobalKey(const QString& name);
    // The name without its scope prefix (everything up to and including the first ':').
    static QString NameOfKey(const QString& key);

    // 1-based index of the variable with that key, or 0.
    int FindVariable(const QString& key);
    // 1-based index of the variable with that key; appends RLocalVar{key, 0.0} when there is
    // none and sets created accordingly.
    int FindOrAddVariable(const QString& key, bool& created);
    // 1-based index of the array with that key, or 0.
    int FindArray(const QString& key);

    // Appends a line, keeping at most MaxMessages lines; past that the last line reads
    // "... N more messages dropped". Use this rather than Messages.append.
    void AddMessage(const QString& line);
    // The same, noting where the line comes from when it is kept.
    void AddMessage(const QString& line, const QString& macro, int lineIndex);
    // Adds 1 to WarningCount, stopping at the largest 32-bit value.
    void CountWarning();

    // --- Virtual machine ---
    // Runs CurrentCode() from position 0 on an emptied stack, with the macros it calls in
    // Called. Returns RunEnded (0) at the end of the code, RunBroken (1) when stopped by
    // BreakRequest, at any depth of calls, and RunTooDeep (2) at a call nested deeper than
    // MaxCallDepth, which adds its line to Messages. Throws RFloatingPointFault on an overflow,
    // division by zero or invalid operation, and, before anything runs, RMalformedCode (a
    // std::out_of_range) on code the compiler cannot produce.
    int Run();

    // True while Run executes, on whichever thread runs it. The host (the window, its dialogs,
    // zt9-calc) reads and writes the evaluator only while it is false, BreakRequest apart; the
    // checking builds stop the program at an access that breaks the rule.
    bool IsRunning() const { return Running.load(std::memory_order_acquire); }

    // The compile errors, warnings and debug lines of the last calculation, for the host.
    const QStringList& HostMessages() const {
        ExpectIdle("reading the messages");
        return Messages;
    }
    const std::vector<RMessagePlace>& HostMessagePlaces() const {
        ExpectIdle("reading the messages");
        return MessagePlaces;
    }

    // --- Host access, on the current group's local keys ---
    // 1 created, 0 existed already (value unchanged); index gets the 1-based index.
    int DefineVariable(const QString& name, double value, int& index);
    // 0, or -1 when position is outside the list (outputs untouched).
    int GetVariable(int position, QString& name, double& value) const;
    // Sets the value to 0.0. 0, or -1 when position is outside the list.
    int ClearVariable(int position);
    // Gives the variable at position a value: what ClearVariable took, brought back. 0, or -1
    // when position is outside the list.
    int SetVariable(int position, double value);
    // 0 created, 1 exists already (nothing changed), 2 size below 1. A null values creates
    // the array filled with zeros.
    int DefineArray(const QString& name, int size, const double* values);
    // A copy of the elements, or null when position is outside the list.
    std::unique_ptr<double[]> GetArray(int position, QString& name, int& size) const;
    void ClearArrays();

private:
    // In the checking builds, ends the program when a run is under way: the host would race
    // the running program for the evaluator's lists.
    void ExpectIdle([[maybe_unused]] const char* access) const {
#if ZT9_CHECK_HOST_ACCESS
        if (IsRunning())
            FailHostAccess(access);
#endif
    }
    [[noreturn]] static void FailHostAccess(const char* access);

    // Run's loop over the decoded instructions.
    int RunDecoded();
    // Cold paths of Run: text building and fault classification stay out of the loop. The
    // frame is the call under way, whose macro the lines name.
    void Warn(int pointer, const char* text, const RCallFrame* frame);
    void PrintValue(int pointer, double value, const RCallFrame* frame);
    double MissingArgument(int pointer, const RCallFrame* frame);
    void CallTooDeep(int pointer, const RCallFrame* frame);
    void TraceStep(const RDecodedInstruction* ip, const double* sp, const RCallFrame* frame);
    // The text and CalledMacroSuffix as a line of Messages, noted with its place and told to the
    // trace.
    void AddRunMessage(const QString& text, int pointer, const RCallFrame* frame);
    // " in $NAME" for a line of a called macro, the frame's unit, else nothing.
    QString CalledMacroSuffix(const RCallFrame* frame, int unit) const;
    // The unit of the program that the frame runs, 0 for the first frame.
    int UnitOf(const RCallFrame* frame) const;
    // The unit's name, empty for a typed line, and the line of its statement at pointer.
    QString UnitName(int unit) const;
    std::int32_t LineOf(int unit, int pointer) const;
    // StackTop of a run that ends with sp in the frame's part.
    std::int32_t FirstPartTop(const double* sp, const RCallFrame* frame) const;

    // Run's decoded form of the code, kept so that its memory is reused from run to run.
    std::unique_ptr<RDecodedProgram> Decoded;
    // The first frame, for the line or the macro run from the display, and one per call.
    std::unique_ptr<RCallFrame[]> Frames;

    RKeyIndex VariableIndex;
    RKeyIndex ArrayIndex;
    std::int64_t DroppedMessages = 0;
    std::atomic<bool> Running{false};
};
