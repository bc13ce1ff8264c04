/*
 * Decodes single instructions of byte code and answers lookups about intrinsics, using maps built
 * from OpTable at compile time. ReadInstruction picks a row by the first byte, refines the choice
 * with a second byte for CALL and STORE, and lets the row's operand kind decide whether an operand
 * follows. Indices and distances are returned as read, without being resolved to a variable, array
 * or target.
 */
#include "engine/opcode_table.h"

#include "engine/equation_eval.h"

#include <array>
#include <cstring>

namespace {

// The row that each first byte, CALL sub-operation and STORE target selects, built from the
// table. END marks a byte that selects the catch-all row of its place.
struct RByteMaps {
    std::array<ROp, 256> First{};
    std::array<ROp, 256> CallSub{};
    std::array<ROp, 256> StoreTarget{};
};

// Signed and unsigned spellings of a byte share one slot: -1 and 255 both give 255.
constexpr std::size_t ByteIndex(int byte) {
    return static_cast<std::uint8_t>(static_cast<std::int8_t>(byte));
}

constexpr RByteMaps BuildByteMaps() {
    RByteMaps maps;
    // Row i describes ROp value i, which makes the cast below valid. Row 0 is END and claims no
    // byte.
    for (std::size_t i = 1; i < OperationCount; ++i) {
        const ROpInfo& row = OpTable[i];
        const auto op = static_cast<ROp>(i);
        switch (row.Operand) {
        case ROperandKind::Intrinsic:
            maps.CallSub[ByteIndex(row.SecondByte)] = op;
            // The intrinsics share one first byte, so this entry only sends the reader on to
            // CallSub.
            maps.First[ByteIndex(row.FirstByte)] = ROp::CALL;
            break;
        case ROperandKind::StoreVariable:
        case ROperandKind::StoreArray:
            maps.StoreTarget[ByteIndex(row.SecondByte)] = op;
            // STORERESERVED stands for the whole STORE family until the target byte is read.
            maps.First[ByteIndex(row.FirstByte)] = ROp::STORERESERVED;
            break;
        case ROperandKind::UnknownSub:
        case ROperandKind::StoreKind:
        case ROperandKind::Kind:
        case ROperandKind::Trace:
        // These rows must leave the maps alone. LOADARGSLOT, for one, repeats LOADARG's first byte
        // and comes after it, so an entry here would replace LOADARG's.
        case ROperandKind::ArgumentSlot:
            break;
        case ROperandKind::None:
        case ROperandKind::Variable:
        case ROperandKind::Constant:
        case ROperandKind::Array:
        case ROperandKind::JumpForward:
        case ROperandKind::JumpBack:
        case ROperandKind::Macro:
        case ROperandKind::Argument:
            maps.First[ByteIndex(row.FirstByte)] = op;
            break;
        }
    }
    return maps;
}

constexpr RByteMaps ByteMaps = BuildByteMaps();
constexpr int LastIntrinsic = LastIntrinsicOfTable();

// Row of an intrinsic sub-operation, or nullptr.
const ROpInfo* IntrinsicRow(int sub) {
    // Tested before ByteIndex, which would wrap a sub of 256 to slot 0.
    if (sub < Intrinsic::First || sub > LastIntrinsic)
        return nullptr;
    const ROp op = ByteMaps.CallSub[ByteIndex(sub)];
    return op == ROp::END ? nullptr : &InfoOf(op);
}

} // namespace

namespace Intrinsic {

const int Last = LastIntrinsic;

const char* Name(int sub) {
    const ROpInfo* row = IntrinsicRow(sub);
    return row ? row->Name : nullptr;
}

// A result of 0 means an unknown sub-operation, since an intrinsic row takes one or two arguments.
int ArgumentCount(int sub) {
    const ROpInfo* row = IntrinsicRow(sub);
    return row ? row->Needs : 0;
}

// The comparison is case-sensitive, so the name must already be in upper case; 0 means no match.
int FromName(const char* upperName) {
    for (const ROpInfo& row : OpTable)
        if (row.Operand == ROperandKind::Intrinsic && std::strcmp(row.Name, upperName) == 0)
            return row.SecondByte;
    return 0;
}

} // namespace Intrinsic

// The caller passes a position below code.size(); the bounds tests here begin with the second
// byte.
bool ReadInstruction(const REquationEval& evaluator, const ByteCode& code, std::size_t position,
                     RRawInstruction& in, const char*& fault) {
    const std::int8_t* const bytes = code.data();
    const std::size_t size = code.size();
    in = RRawInstruction{};
    in.Start = position;
    const int first = bytes[position];
    ROp op = ByteMaps.First[ByteIndex(first)];
    if (op == ROp::END) {
        // A first byte that no row claims is itself the reserved kind. It is kept signed, so an
        // unclaimed byte from 0x80 up is negative and fails the range test below.
        op = ROp::LOADRESERVED;
        in.Selector = first;
    } else if (op == ROp::CALL || op == ROp::STORERESERVED) {
        if (position + 1 >= size) {
            fault = op == ROp::CALL ? "CALL without a sub-operation" : "STORE without a target";
            return false;
        }
        in.Selector = bytes[++position];
        const ROp selected =
            (op == ROp::CALL ? ByteMaps.CallSub : ByteMaps.StoreTarget)[ByteIndex(in.Selector)];
        // An unclaimed byte leaves op as it was: CALL then does nothing, and STORE takes Selector
        // as a reserved kind.
        if (selected != ROp::END)
            op = selected;
    } else if (op == ROp::CALLMACRO) {
        if (position + 1 >= size) {
            fault = "CALLMACRO without an argument count";
            return false;
        }
        in.Selector = bytes[++position];
    }
    in.Op = op;

    bool operand = false;
    switch (InfoOf(op).Operand) {
    case ROperandKind::None:
    case ROperandKind::Intrinsic:
    case ROperandKind::UnknownSub:
    case ROperandKind::Trace:
    case ROperandKind::ArgumentSlot:
        break;
    case ROperandKind::Variable:
    case ROperandKind::Constant:
    case ROperandKind::Array:
    case ROperandKind::JumpForward:
    case ROperandKind::JumpBack:
    case ROperandKind::StoreVariable:
    case ROperandKind::StoreArray:
    case ROperandKind::Macro:
    case ROperandKind::Argument:
        operand = true;
        break;
    case ROperandKind::Kind:
    case ROperandKind::StoreKind:
        // Selector indexes ReservedCount next, so it has to be in range first.
        if (in.Selector < 0 || in.Selector >= REquationEval::ReservedTableSize) {
            fault = "reserved kind outside the tables";
            return false;
        }
        operand = evaluator.ReservedCount[static_cast<std::size_t>(in.Selector)] > 0;
        break;
    }
    if (operand) {
        const std::optional<int> value = TryReadOperand(bytes, size, position, fault);
        if (!value)
            return false;
        in.Operand = *value;
        in.HasOperand = true;
    }
    // position rests on the last byte consumed, so an opcode alone gives Last equal to Start, and
    // an intrinsic gives Start + 1.
    in.Last = position;
    return true;
}
