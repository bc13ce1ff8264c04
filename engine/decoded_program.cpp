#include "engine/decoded_program.h"

#include "engine/c_format.h"
#include "engine/equation_eval.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

// 0-based index of a 1-based operand inside a list of count entries.
std::optional<std::size_t> ListIndex(int n, std::size_t count) {
    if (n < 1 || static_cast<std::size_t>(n) > count)
        return std::nullopt;
    return static_cast<std::size_t>(n) - 1U;
}

// Bound cell of a reserved name: kind in Selector, brace index in Operand.
double* ReservedCell(const REquationEval& e, const RRawInstruction& raw) {
    const std::vector<double*>& cells = e.ReservedCells[static_cast<std::size_t>(raw.Selector)];
    const auto i = static_cast<std::size_t>(raw.HasOperand ? raw.Operand : 0);
    return i < cells.size() ? cells[i] : nullptr;
}

// An array whose elements 1..Size all exist, so that the loop needs no length check.
RLocalArray* CheckedArray(REquationEval& e, int n) {
    const std::optional<std::size_t> i = ListIndex(n, e.Arrays.size());
    if (!i)
        return nullptr;
    RLocalArray& array = e.Arrays[*i];
    if (array.Size < 1 || array.Data.size() < static_cast<std::size_t>(array.Size))
        return nullptr;
    return &array;
}

// The fused operation of each case followed by each operation, END where no row fuses them;
// the fused table turned around for the decoder.
struct RFusionMap {
    std::array<std::array<ROp, ROpCount>, OperationCount> Fused{};
};

constexpr RFusionMap BuildFusionMap() {
    RFusionMap map;
    for (std::size_t i = 0; i < std::size(FusedTable); ++i) {
        const RFusedRow& row = FusedTable[i];
        map.Fused[static_cast<std::size_t>(row.First)][static_cast<std::size_t>(row.Second)] =
            static_cast<ROp>(OperationCount + i);
    }
    return map;
}

constexpr RFusionMap FusionMap = BuildFusionMap();

} // namespace

QString MalformedCodeMessage(int group, std::size_t position, const char* reason,
                             const QString& macro) {
    const QString where = macro.isEmpty() ? QString() : QStringLiteral(" in ") + macro;
    return CFormat("malformed code in group %d", group) + where +
           CFormat(" at byte %zu: %s", position, reason);
}

void RDecodedProgram::Refuse(std::size_t instruction, const char* reason) const {
    // The called macro the instruction belongs to: the last unit after the first that begins at
    // or before it. The first unit is the group's own code, which the message names as a group.
    QString macro;
    for (const RDecodedUnit& unit : UnitList)
        if (unit.Entry <= instruction && unit.Entry > 0)
            macro = unit.Name;
    throw RMalformedCode(
        MalformedCodeMessage(Group, Start[instruction], reason, macro).toStdString());
}

std::size_t RDecodedProgram::UnitEnd(std::size_t unit) const {
    return unit + 1 < UnitList.size() ? UnitList[unit + 1].Entry : Code.size();
}

int RDecodedProgram::UnitAt(const RDecodedInstruction* entry) const {
    const auto index = static_cast<std::size_t>(entry - Code.data());
    for (std::size_t unit = 0; unit < UnitList.size(); ++unit)
        if (UnitList[unit].Entry == index)
            return static_cast<int>(unit);
    return -1;
}

void RDecodedProgram::Decode(REquationEval& evaluator, const ByteCode& code) {
    Group = evaluator.CurrentGroup;
    const CodeGroup& group = evaluator.CurrentCodeGroup();
    Code.clear();
    Start.clear();
    UnitList.clear();
    UnitList.push_back({group.Name, 0});
    DecodeUnit(evaluator, code);
    for (const RCalledMacro& macro : group.Called) {
        UnitList.push_back({macro.Name, Code.size()});
        DecodeUnit(evaluator, macro.Code);
    }
    if (evaluator.Trace != nullptr)
        InsertTracePoints(group);
    ResolveCalls();
    ProveStackDepth();
    ResolveArguments();
    if (evaluator.FuseInstructions)
        FusePairs();
    else
        for (RDecodedInstruction& in : Code)
            in.Op = CaseOf(in.Op);
}

void RDecodedProgram::DecodeUnit(REquationEval& e, const ByteCode& program) {
    const auto size = static_cast<std::ptrdiff_t>(program.size());
    const std::size_t first = Code.size();
    IndexAt.assign(program.size() + 1, -1);

    for (std::size_t pos = 0; pos < program.size(); ++pos) {
        IndexAt[pos] = static_cast<std::int32_t>(Code.size());
        Start.push_back(pos);
        const std::size_t index = Code.size();
        RRawInstruction raw;
        const char* fault = "";
        if (!ReadInstruction(e, program, pos, raw, fault))
            Refuse(index, fault);
        pos = raw.Last;

        RDecodedInstruction in;
        in.Op = raw.Op;
        in.Pointer = static_cast<std::int32_t>(raw.Start);
        switch (InfoOf(raw.Op).Operand) {
        case ROperandKind::None:
        case ROperandKind::Trace:
            break;
        case ROperandKind::Intrinsic:
        case ROperandKind::UnknownSub:
            in.Pointer = static_cast<std::int32_t>(raw.Start + 1);
            break;
        case ROperandKind::Variable:
        case ROperandKind::StoreVariable: {
            const auto i = ListIndex(raw.Operand, e.Variables.size());
            if (!i)
                Refuse(index, "variable index outside the list");
            in.Cell = &e.Variables[*i].Value;
            break;
        }
        case ROperandKind::Constant: {
            const auto i = ListIndex(raw.Operand, e.Constants.size());
            if (!i)
                Refuse(index, "constant index outside the pool");
            in.Cell = &e.Constants[*i];
            break;
        }
        case ROperandKind::Array:
        case ROperandKind::StoreArray:
            in.Array = CheckedArray(e, raw.Operand);
            in.Pointer = static_cast<std::int32_t>(raw.Last);
            if (!in.Array)
                Refuse(index, "array index outside the list");
            break;
        case ROperandKind::Kind:
        case ROperandKind::StoreKind:
            in.Cell = ReservedCell(e, raw);
            if (!in.Cell)
                Refuse(index, "reserved name without a bound cell");
            break;
        case ROperandKind::JumpForward:
        case ROperandKind::JumpBack: {
            const auto after = static_cast<std::ptrdiff_t>(raw.Last) + 1;
            const bool back = InfoOf(raw.Op).Operand == ROperandKind::JumpBack;
            if (back && raw.Operand > after)
                Refuse(index, "jump before the start of the code");
            // A byte position for now; the end stands for any target at or past it.
            in.TargetIndex =
                back ? after - raw.Operand : std::min<std::ptrdiff_t>(after + raw.Operand, size);
            break;
        }
        case ROperandKind::Macro:
            if (raw.Selector < 0 || raw.Selector > MacroCall::MaxArguments)
                Refuse(index, "argument count outside 0..9");
            in.Arguments = static_cast<std::uint8_t>(raw.Selector);
            // The unit's number for now; its first instruction once every unit is decoded.
            in.TargetIndex = raw.Operand;
            break;
        case ROperandKind::Argument:
            if (raw.Operand > MacroCall::MaxArguments)
                Refuse(index, "argument number outside 0..9");
            in.Arguments = static_cast<std::uint8_t>(raw.Operand);
            break;
        case ROperandKind::ArgumentSlot:
            break;
        }
        Code.push_back(in);
    }
    IndexAt[program.size()] = static_cast<std::int32_t>(Code.size());
    Start.push_back(program.size());
    RDecodedInstruction end;
    end.Pointer = static_cast<std::int32_t>(size);
    Code.push_back(end);

    // The unit's jumps, from byte positions to instruction indexes.
    for (std::size_t i = first; i < Code.size(); ++i) {
        RDecodedInstruction& in = Code[i];
        const ROperandKind kind = InfoOf(in.Op).Operand;
        if (kind != ROperandKind::JumpForward && kind != ROperandKind::JumpBack)
            continue;
        const std::int32_t target = in.TargetIndex < 0 || in.TargetIndex > size
                                        ? -1
                                        : IndexAt[static_cast<std::size_t>(in.TargetIndex)];
        if (target < 0)
            Refuse(i, "jump into the middle of an instruction");
        in.TargetIndex = target;
    }
}

namespace {
constexpr int NoCalls = -1;
constexpr int Mixed = -2;

// The step that a TRACE in front of the instruction tells, if any. next is the first byte after
// the instruction; for END, the end of its unit.
std::optional<RTraceStep::RKind> TracePoint(const RDecodedInstruction& in, std::size_t next,
                                            std::size_t unitEnd, const RLineMap& lines,
                                            bool typedLine) {
    if (in.Op == ROp::CALLMACRO)
        return RTraceStep::RKind::Call;
    // A typed line is one expression or assignment: its answer tells all.
    if (typedLine)
        return in.Op == ROp::END ? std::optional(RTraceStep::RKind::Answer) : std::nullopt;
    const bool endsStatement =
        in.Op != ROp::END && !lines.Statements().empty() &&
        (next == unitEnd || lines.IsStatementStart(static_cast<std::int32_t>(next)));
    if (!endsStatement)
        return std::nullopt;
    switch (InfoOf(in.Op).Operand) {
    case ROperandKind::StoreVariable:
    case ROperandKind::StoreArray:
    case ROperandKind::StoreKind:
        return RTraceStep::RKind::Stored;
    default:
        break;
    }
    if (JumpsIfFalse(in.Op))
        return RTraceStep::RKind::Condition;
    if (in.Op == ROp::PRINT)
        return RTraceStep::RKind::Printed;
    if (in.Op == ROp::DROP)
        return RTraceStep::RKind::Returned;
    return std::nullopt;
}

} // namespace

void RDecodedProgram::InsertTracePoints(const CodeGroup& group) {
    // A pass of its own over the decoded units, so that the untraced decode is not touched by
    // the trace: the jumps still name instruction indexes and the calls unit numbers here, and
    // both become addresses after it.
    std::vector<RDecodedInstruction> traced;
    std::vector<std::size_t> tracedStart;
    traced.reserve(Code.size() * 2);
    tracedStart.reserve(Code.size() * 2);
    std::vector<std::size_t> moved(Code.size());
    for (std::size_t unit = 0; unit < UnitList.size(); ++unit) {
        const std::size_t first = UnitList[unit].Entry;
        const std::size_t end = UnitEnd(unit);
        const RLineMap& lines = group.UnitLines(static_cast<int>(unit));
        const bool typedLine = unit == 0 && group.Name.isEmpty();
        // The unit's last instruction is its END, which stands at the unit's length.
        const std::size_t unitEnd = Start[end - 1];
        UnitList[unit].Entry = traced.size();
        for (std::size_t i = first; i < end; ++i) {
            const RDecodedInstruction& in = Code[i];
            const std::size_t next = in.Op == ROp::END ? unitEnd : Start[i + 1];
            moved[i] = traced.size();
            if (const auto point = TracePoint(in, next, unitEnd, lines, typedLine)) {
                RDecodedInstruction trace;
                trace.Op = ROp::TRACE;
                trace.Pointer = static_cast<std::int32_t>(Start[i]);
                trace.Arguments = static_cast<std::uint8_t>(*point);
                traced.push_back(trace);
                tracedStart.push_back(Start[i]);
            }
            traced.push_back(in);
            tracedStart.push_back(Start[i]);
        }
    }
    for (RDecodedInstruction& in : traced) {
        const ROperandKind kind = InfoOf(in.Op).Operand;
        if (kind == ROperandKind::JumpForward || kind == ROperandKind::JumpBack)
            in.TargetIndex =
                static_cast<std::ptrdiff_t>(moved[static_cast<std::size_t>(in.TargetIndex)]);
    }
    Code.swap(traced);
    Start.swap(tracedStart);
}

void RDecodedProgram::ResolveCalls() {
    // Unit numbers to first instructions, then indexes to addresses, now that the array no
    // longer moves. The first unit runs from the display, without arguments.
    CallArguments.assign(UnitList.size(), NoCalls);
    CallArguments[0] = 0;
    for (std::size_t i = 0; i < Code.size(); ++i) {
        RDecodedInstruction& in = Code[i];
        if (InfoOf(in.Op).Operand != ROperandKind::Macro)
            continue;
        if (in.TargetIndex < 0 || static_cast<std::size_t>(in.TargetIndex) >= UnitList.size())
            Refuse(i, "call of a macro outside the program");
        const auto unit = static_cast<std::size_t>(in.TargetIndex);
        int& count = CallArguments[unit];
        count = count == NoCalls || count == in.Arguments ? in.Arguments : Mixed;
        in.TargetIndex = static_cast<std::ptrdiff_t>(UnitList[unit].Entry);
    }
    for (RDecodedInstruction& in : Code) {
        const ROperandKind kind = InfoOf(in.Op).Operand;
        if (kind == ROperandKind::JumpForward || kind == ROperandKind::JumpBack ||
            kind == ROperandKind::Macro)
            in.Target = &Code[static_cast<std::size_t>(in.TargetIndex)];
    }
}

void RDecodedProgram::ProveStackDepth() {
    // Depth on entry to each instruction, -1 while unreached; a walk over the control flow
    // that demands the same depth wherever paths meet.
    // Each unit from its own empty part of the stack.
    DepthAt.assign(Code.size(), -1);
    Pending.clear();
    for (const RDecodedUnit& unit : UnitList) {
        DepthAt[unit.Entry] = 0;
        Pending.push_back(unit.Entry);
    }
    auto reach = [this](std::size_t index, int d) {
        if (DepthAt[index] < 0) {
            DepthAt[index] = d;
            Pending.push_back(index);
        } else if (DepthAt[index] != d) {
            Refuse(index, "stack depth differs between the paths that meet");
        }
    };
    while (!Pending.empty()) {
        const std::size_t index = Pending.back();
        Pending.pop_back();
        const RDecodedInstruction& in = Code[index];
        if (in.Op == ROp::END)
            continue;
        const ROpInfo& info = InfoOf(in.Op);
        const int d = DepthAt[index];
        if (d < NeedsOf(info, in.Arguments))
            Refuse(index, "stack underflow");
        const int after = d + ChangeOf(info, in.Arguments);
        if (after > REquationEval::StackSize)
            Refuse(index, "stack overflow");
        if (info.Operand == ROperandKind::JumpForward || info.Operand == ROperandKind::JumpBack) {
            reach(static_cast<std::size_t>(in.Target - Code.data()), after);
            if (!JumpsIfFalse(in.Op))
                continue;
        }
        reach(index + 1, after);
    }
    // Unreached instructions never run; their depth only has to be a number.
    for (std::size_t i = 0; i < Code.size(); ++i)
        Code[i].Depth = static_cast<std::int16_t>(std::max(DepthAt[i], 0));
}

void RDecodedProgram::ResolveArguments() {
    // In a macro that every call passes the same number of arguments, an argument it reads lies
    // where the decoder knows: the arguments end where the call's part begins, and the depth
    // of the part on entry to each instruction is proven. Such a read needs neither the frame
    // nor the count, nor any check.
    for (std::size_t u = 0; u < UnitList.size(); ++u) {
        const int count = CallArguments[u];
        if (count < 0)
            continue;
        const std::size_t end = UnitEnd(u);
        for (std::size_t i = UnitList[u].Entry; i < end; ++i) {
            RDecodedInstruction& in = Code[i];
            if (in.Op != ROp::LOADARG || in.Arguments < 1 || in.Arguments > count)
                continue;
            in.Op = ROp::LOADARGSLOT;
            in.Slot = in.Arguments - 1 - count - in.Depth;
        }
    }
}

void RDecodedProgram::FusePairs() {
    // From the last instruction back, each instruction's case judged with the operation its
    // successor runs, fused or not, so that pairs chain into groups of three or four. Every
    // instruction keeps a fused operation of its own, for the jumps that land on it, and ends
    // up naming the operation whose case runs it.
    ROp next = ROp::END;
    for (std::size_t i = Code.size(); i-- > 0;) {
        const ROp own = CaseOf(Code[i].Op);
        const ROp fused =
            FusionMap.Fused[static_cast<std::size_t>(own)][static_cast<std::size_t>(next)];
        Code[i].Op = fused == ROp::END ? own : fused;
        next = Code[i].Op;
    }
}
