#include "engine/decoded_program.h"

#include "engine/equation_eval.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>

// Decoding refuses whatever the byte-by-byte loop would refuse (and a little more, such as a
// jump into the middle of an instruction); refused code runs there and fails as it always did.

namespace {

using Dop = RDecodedOp;

// The byte-by-byte loop's operand reader, without its exceptions: position stands before the
// operand and ends on its last byte. Accepts exactly what that reader accepts and gives the
// same value, negative ones included (a zero byte reads as a digit of -1).
std::optional<int> ReadOperandAt(const std::int8_t* code, std::ptrdiff_t size,
                                 std::ptrdiff_t& position) {
    std::int64_t value = 0;
    std::int64_t weight = 1;
    for (int digits = 1;; ++digits) {
        if (position + 1 >= size)
            return std::nullopt;
        const int b = code[++position];
        value += (b < 0 ? -b - 1 : b - 1) * weight;
        if (b <= 0)
            break;
        if (digits == MaxOperandDigits)
            return std::nullopt;
        weight *= 100;
    }
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

// 0-based index of a 1-based operand inside a list of count entries.
std::optional<std::size_t> ListIndex(std::optional<int> n, std::size_t count) {
    if (!n || *n < 1 || static_cast<std::size_t>(*n) > count)
        return std::nullopt;
    return static_cast<std::size_t>(*n) - 1U;
}

// Bound cell of the reserved name of kind byte `kind`; position as for ReadOperandAt.
double* ReservedCell(const REquationEval& e, int kind, const std::int8_t* code, std::ptrdiff_t size,
                     std::ptrdiff_t& position) {
    if (kind < 0 || kind >= REquationEval::ReservedTableSize)
        return nullptr;
    const auto k = static_cast<std::size_t>(kind);
    int i = 0;
    if (e.ReservedCount[k] > 0) {
        const std::optional<int> operand = ReadOperandAt(code, size, position);
        if (!operand || *operand < 0)
            return nullptr;
        i = *operand;
    }
    const std::vector<double*>& cells = e.ReservedCells[k];
    return static_cast<std::size_t>(i) < cells.size() ? cells[static_cast<std::size_t>(i)]
                                                      : nullptr;
}

// An array whose elements 1..Size all exist, so that the loop needs no length check.
RLocalArray* CheckedArray(REquationEval& e, std::optional<int> n) {
    const std::optional<std::size_t> i = ListIndex(n, e.Arrays.size());
    if (!i)
        return nullptr;
    RLocalArray& array = e.Arrays[*i];
    if (array.Size < 1 || array.Data.size() < static_cast<std::size_t>(array.Size))
        return nullptr;
    return &array;
}

std::optional<Dop> OperatorOp(int byte) {
    switch (byte) {
    case Op::ADD:
        return Dop::Add;
    case Op::SUB:
        return Dop::Sub;
    case Op::MUL:
    case Op::AND:
        return Dop::Mul;
    case Op::DIV:
        return Dop::Div;
    case Op::POW:
        return Dop::Pow;
    case Op::IPOW:
        return Dop::IPow;
    case Op::GT:
        return Dop::Gt;
    case Op::GE:
        return Dop::Ge;
    case Op::EQ:
        return Dop::Eq;
    case Op::LE:
        return Dop::Le;
    case Op::LT:
        return Dop::Lt;
    case Op::NEAREQ:
        return Dop::NearEq;
    case Op::OR:
        return Dop::Or;
    case Op::NE:
        return Dop::Ne;
    default:
        return std::nullopt;
    }
}

// Intrinsic sub-operations in their byte order, starting at Intrinsic::First.
constexpr Dop IntrinsicOps[] = {
    Dop::Aint, Dop::Anint, Dop::Abs,   Dop::Sign,  Dop::Mod,  Dop::Dim,  Dop::Max, Dop::Min,
    Dop::Sqrt, Dop::Exp,   Dop::Log,   Dop::Log10, Dop::Sin,  Dop::Cos,  Dop::Tan, Dop::Asin,
    Dop::Acos, Dop::Atan,  Dop::Atan2, Dop::Sinh,  Dop::Cosh, Dop::Tanh,
};
static_assert(std::size(IntrinsicOps) == Intrinsic::Last - Intrinsic::First + 1);

// The fused op for an instruction followed by another, or the first op when the pair has
// none. Operator operands pushed from a variable or constant, and conditions of %IF and
// %WHILE, are the pairs the compiler emits most.
Dop FusedOp(Dop first, Dop second) {
    if (first == Dop::Push) {
        switch (second) {
        case Dop::Add:
            return Dop::PushAdd;
        case Dop::Sub:
            return Dop::PushSub;
        case Dop::Mul:
            return Dop::PushMul;
        case Dop::Div:
            return Dop::PushDiv;
        default:
            return first;
        }
    }
    if (second != Dop::JumpFalse)
        return first;
    switch (first) {
    case Dop::Gt:
        return Dop::GtJumpFalse;
    case Dop::Ge:
        return Dop::GeJumpFalse;
    case Dop::Eq:
        return Dop::EqJumpFalse;
    case Dop::Le:
        return Dop::LeJumpFalse;
    case Dop::Lt:
        return Dop::LtJumpFalse;
    case Dop::Ne:
        return Dop::NeJumpFalse;
    default:
        return first;
    }
}

// Values an instruction needs on the stack, and how it changes the depth.
struct RStackEffect {
    int Needs;
    int Change;
};

RStackEffect StackEffectOf(Dop op) {
    switch (op) {
    case Dop::End:
    case Dop::Jump:
    case Dop::Nop:
        return {0, 0};
    case Dop::Push:
        return {0, 1};
    case Dop::Store:
    case Dop::Print:
    case Dop::JumpFalse:
        return {1, -1};
    case Dop::StoreElem:
        return {2, -2};
    case Dop::LoadElem:
    case Dop::Aint:
    case Dop::Anint:
    case Dop::Abs:
    case Dop::Sqrt:
    case Dop::Exp:
    case Dop::Log:
    case Dop::Log10:
    case Dop::Sin:
    case Dop::Cos:
    case Dop::Tan:
    case Dop::Asin:
    case Dop::Acos:
    case Dop::Atan:
    case Dop::Sinh:
    case Dop::Cosh:
    case Dop::Tanh:
        return {1, 0};
    default: // the binary operators and two-argument intrinsics
        return {2, -1};
    }
}

} // namespace

bool RDecodedProgram::Decode(REquationEval& evaluator, const ByteCode& code) {
    const auto size = static_cast<std::ptrdiff_t>(code.size());
    if (!DecodeInstructions(evaluator, code) || !ResolveJumps(size) || !StackDepthIsProven())
        return false;
    FusePairs();
    return true;
}

bool RDecodedProgram::DecodeInstructions(REquationEval& e, const ByteCode& program) {
    const std::int8_t* const code = program.data();
    const auto size = static_cast<std::ptrdiff_t>(program.size());
    Code.clear();
    IndexAt.assign(program.size() + 1, -1);

    for (std::ptrdiff_t pos = 0; pos < size; ++pos) {
        IndexAt[static_cast<std::size_t>(pos)] = static_cast<std::int32_t>(Code.size());
        RDecodedInstruction in;
        in.Pointer = static_cast<std::int32_t>(pos);
        const int byte = code[pos];
        if (const std::optional<Dop> op = OperatorOp(byte)) {
            in.Op = *op;
        } else if (byte == Op::LOADVAR || byte == Op::LOADGLOBAL) {
            const auto i = ListIndex(ReadOperandAt(code, size, pos), e.Variables.size());
            if (!i)
                return false;
            in.Op = Dop::Push;
            in.Cell = &e.Variables[*i].Value;
        } else if (byte == Op::LOADCONST) {
            const auto i = ListIndex(ReadOperandAt(code, size, pos), e.Constants.size());
            if (!i)
                return false;
            in.Op = Dop::Push;
            in.Cell = &e.Constants[*i];
        } else if (byte == Op::LOADELEM) {
            in.Op = Dop::LoadElem;
            in.Array = CheckedArray(e, ReadOperandAt(code, size, pos));
            in.Pointer = static_cast<std::int32_t>(pos);
            if (!in.Array)
                return false;
        } else if (byte == Op::STORE) {
            if (pos + 1 >= size)
                return false;
            const int target = code[++pos];
            if (target == StoreTarget::Variable || target == StoreTarget::Global) {
                const auto i = ListIndex(ReadOperandAt(code, size, pos), e.Variables.size());
                if (!i)
                    return false;
                in.Op = Dop::Store;
                in.Cell = &e.Variables[*i].Value;
            } else if (target == StoreTarget::Element) {
                in.Op = Dop::StoreElem;
                in.Array = CheckedArray(e, ReadOperandAt(code, size, pos));
                in.Pointer = static_cast<std::int32_t>(pos);
                if (!in.Array)
                    return false;
            } else {
                in.Op = Dop::Store;
                in.Cell = ReservedCell(e, target, code, size, pos);
                if (!in.Cell)
                    return false;
            }
        } else if (byte == Op::PRINT) {
            in.Op = Dop::Print;
        } else if (byte == Op::CALL) {
            if (pos + 1 >= size)
                return false;
            const int sub = code[++pos];
            in.Pointer = static_cast<std::int32_t>(pos);
            in.Op = sub >= Intrinsic::First && sub <= Intrinsic::Last
                        ? IntrinsicOps[sub - Intrinsic::First]
                        : Dop::Nop;
        } else if (byte == Op::JUMP || byte == Op::JUMPFALSE || byte == Op::JUMPBACK ||
                   byte == Op::JUMPBACKFALSE) {
            const std::optional<int> n = ReadOperandAt(code, size, pos);
            if (!n || *n < 0)
                return false;
            const bool back = byte == Op::JUMPBACK || byte == Op::JUMPBACKFALSE;
            const std::ptrdiff_t after = pos + 1;
            if (back && *n > after)
                return false;
            in.Op = byte == Op::JUMP || byte == Op::JUMPBACK ? Dop::Jump : Dop::JumpFalse;
            // A byte position for now; the end stands for any target at or past it.
            in.TargetIndex = back ? after - *n : std::min<std::ptrdiff_t>(after + *n, size);
        } else {
            in.Op = Dop::Push;
            in.Cell = ReservedCell(e, byte, code, size, pos);
            if (!in.Cell)
                return false;
        }
        Code.push_back(in);
    }
    IndexAt[program.size()] = static_cast<std::int32_t>(Code.size());
    RDecodedInstruction end;
    end.Pointer = static_cast<std::int32_t>(size);
    Code.push_back(end);
    return true;
}

bool RDecodedProgram::ResolveJumps(std::ptrdiff_t size) {
    // Byte positions to instruction indexes first, then to addresses, now that the array no
    // longer moves.
    for (RDecodedInstruction& in : Code) {
        if (in.Op != Dop::Jump && in.Op != Dop::JumpFalse)
            continue;
        if (in.TargetIndex < 0 || in.TargetIndex > size)
            return false;
        const std::int32_t index = IndexAt[static_cast<std::size_t>(in.TargetIndex)];
        if (index < 0)
            return false;
        in.TargetIndex = index;
    }
    for (RDecodedInstruction& in : Code) {
        if (in.Op == Dop::Jump || in.Op == Dop::JumpFalse)
            in.Target = &Code[static_cast<std::size_t>(in.TargetIndex)];
    }
    return true;
}

bool RDecodedProgram::StackDepthIsProven() {
    // Depth on entry to each instruction, -1 while unreached; a walk over the control flow
    // that demands the same depth wherever paths meet.
    DepthAt.assign(Code.size(), -1);
    Pending.assign(1, 0);
    DepthAt[0] = 0;
    auto reach = [this](std::size_t index, int d) {
        if (DepthAt[index] < 0) {
            DepthAt[index] = d;
            Pending.push_back(index);
            return true;
        }
        return DepthAt[index] == d;
    };
    while (!Pending.empty()) {
        const std::size_t index = Pending.back();
        Pending.pop_back();
        const RDecodedInstruction& in = Code[index];
        if (in.Op == Dop::End)
            continue;
        const RStackEffect effect = StackEffectOf(in.Op);
        const int d = DepthAt[index];
        if (d < effect.Needs || d + effect.Change > REquationEval::StackSize)
            return false;
        const int after = d + effect.Change;
        if (in.Op == Dop::Jump || in.Op == Dop::JumpFalse) {
            if (!reach(static_cast<std::size_t>(in.Target - Code.data()), after))
                return false;
            if (in.Op == Dop::Jump)
                continue;
        }
        if (!reach(index + 1, after))
            return false;
    }
    return true;
}

void RDecodedProgram::FusePairs() {
    // Left to right, each pair judged by the ops as decoded: the second of a pair may start
    // a pair of its own, for the jumps that land on it.
    for (std::size_t i = 0; i + 1 < Code.size(); ++i)
        Code[i].Op = FusedOp(Code[i].Op, Code[i + 1].Op);
}
