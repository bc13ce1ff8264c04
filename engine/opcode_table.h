#pragma once

// The machine's operations, one row each. The decoder reads each row's bytes and operand kind
// and proves the stack with its needs and change; Run has one case per row (rows that differ
// only in what the decoder resolves share a case); the disassembler prints the rows' names.
// A guarded row names what it checks, the warning it adds and the value that replaces the
// argument; its case applies them with GUARD.

#include "engine/code_format.h"

#include <cstddef>
#include <cstdint>

// What follows an operation's first byte, and so what the decoder resolves.
enum class ROperandKind : std::uint8_t {
    None,          // the opcode alone
    Intrinsic,     // CALL and the row's sub-operation byte
    UnknownSub,    // CALL and any sub-operation byte no row claims; does nothing
    Variable,      // a 1-based index into Variables
    Constant,      // a 1-based index into Constants
    Array,         // a 1-based index into Arrays
    JumpForward,   // a distance forward from the byte after the operand
    JumpBack,      // a distance back from the byte after the operand
    Kind,          // the opcode byte is a reserved kind; an index follows when its Count > 0
    StoreVariable, // STORE, the row's target byte, a 1-based index into Variables
    StoreArray,    // STORE, the row's target byte, a 1-based index into Arrays
    StoreKind,     // STORE, a reserved kind, an index when its Count > 0
};

// What a guarded operation checks before it computes, on the argument it names.
enum class RGuard : std::uint8_t {
    None,
    ZeroDivisor,     // TOS equal to 0 becomes Substitute
    NegativeBase,    // NOS below 0 becomes Substitute
    BelowSubstitute, // TOS below Substitute becomes Substitute
    OutsideUnit,     // TOS outside -Substitute..Substitute is clamped to it
    ArrayIndex,      // a subscript outside 1..Size becomes 1
};

// The smallest argument LOG and LOG10 take, and the value that replaces a zero divisor and a
// negative base.
inline constexpr double TinyArgument = 1e-10;

// X(Name, first byte, second byte, operand kind, stack needs, stack change, guard, substitute,
//   warning text, case). The first byte of a Kind row is any byte no other row claims; the
// second byte counts for Intrinsic and Store rows only. Needs is also the number of arguments.
// Case names the row whose case in Run runs this one: rows that differ only in what the
// decoder resolves (a variable, a constant or a host cell to push) share one.
#define ZT9_OPERATIONS(X)                                                                          \
    X(ADD, Op::ADD, 0, None, 2, -1, None, 0.0, nullptr, ADD)                                       \
    X(SUB, Op::SUB, 0, None, 2, -1, None, 0.0, nullptr, SUB)                                       \
    X(MUL, Op::MUL, 0, None, 2, -1, None, 0.0, nullptr, MUL)                                       \
    X(DIV, Op::DIV, 0, None, 2, -1, ZeroDivisor, TinyArgument, "divide by zero", DIV)              \
    X(POW, Op::POW, 0, None, 2, -1, NegativeBase, TinyArgument, "invalid power", POW)              \
    X(IPOW, Op::IPOW, 0, None, 2, -1, None, 0.0, nullptr, IPOW)                                    \
    X(GT, Op::GT, 0, None, 2, -1, None, 0.0, nullptr, GT)                                          \
    X(GE, Op::GE, 0, None, 2, -1, None, 0.0, nullptr, GE)                                          \
    X(EQ, Op::EQ, 0, None, 2, -1, None, 0.0, nullptr, EQ)                                          \
    X(LE, Op::LE, 0, None, 2, -1, None, 0.0, nullptr, LE)                                          \
    X(LT, Op::LT, 0, None, 2, -1, None, 0.0, nullptr, LT)                                          \
    X(NEAREQ, Op::NEAREQ, 0, None, 2, -1, None, 0.0, nullptr, NEAREQ)                              \
    X(AND, Op::AND, 0, None, 2, -1, None, 0.0, nullptr, MUL)                                       \
    X(OR, Op::OR, 0, None, 2, -1, None, 0.0, nullptr, OR)                                          \
    X(NE, Op::NE, 0, None, 2, -1, None, 0.0, nullptr, NE)                                          \
    X(AINT, Op::CALL, Intrinsic::AINT, Intrinsic, 1, 0, None, 0.0, nullptr, AINT)                  \
    X(ANINT, Op::CALL, Intrinsic::ANINT, Intrinsic, 1, 0, None, 0.0, nullptr, ANINT)               \
    X(ABS, Op::CALL, Intrinsic::ABS, Intrinsic, 1, 0, None, 0.0, nullptr, ABS)                     \
    X(SIGN, Op::CALL, Intrinsic::SIGN, Intrinsic, 2, -1, None, 0.0, nullptr, SIGN)                 \
    X(MOD, Op::CALL, Intrinsic::MOD, Intrinsic, 2, -1, ZeroDivisor, 1.0, "MOD divide by zero",     \
      MOD)                                                                                         \
    X(DIM, Op::CALL, Intrinsic::DIM, Intrinsic, 2, -1, None, 0.0, nullptr, DIM)                    \
    X(MAX, Op::CALL, Intrinsic::MAX, Intrinsic, 2, -1, None, 0.0, nullptr, MAX)                    \
    X(MIN, Op::CALL, Intrinsic::MIN, Intrinsic, 2, -1, None, 0.0, nullptr, MIN)                    \
    X(SQRT, Op::CALL, Intrinsic::SQRT, Intrinsic, 1, 0, BelowSubstitute, 0.0,                      \
      "SQRT negative argument", SQRT)                                                              \
    X(EXP, Op::CALL, Intrinsic::EXP, Intrinsic, 1, 0, None, 0.0, nullptr, EXP)                     \
    X(LOG, Op::CALL, Intrinsic::LOG, Intrinsic, 1, 0, BelowSubstitute, TinyArgument,               \
      "LOG negative or zero argument", LOG)                                                        \
    X(LOG10, Op::CALL, Intrinsic::LOG10, Intrinsic, 1, 0, BelowSubstitute, TinyArgument,           \
      "LOG10 negative or zero argument", LOG10)                                                    \
    X(SIN, Op::CALL, Intrinsic::SIN, Intrinsic, 1, 0, None, 0.0, nullptr, SIN)                     \
    X(COS, Op::CALL, Intrinsic::COS, Intrinsic, 1, 0, None, 0.0, nullptr, COS)                     \
    X(TAN, Op::CALL, Intrinsic::TAN, Intrinsic, 1, 0, None, 0.0, nullptr, TAN)                     \
    X(ASIN, Op::CALL, Intrinsic::ASIN, Intrinsic, 1, 0, OutsideUnit, 1.0, "ASIN invalid argument", \
      ASIN)                                                                                        \
    X(ACOS, Op::CALL, Intrinsic::ACOS, Intrinsic, 1, 0, OutsideUnit, 1.0, "ACOS invalid argument", \
      ACOS)                                                                                        \
    X(ATAN, Op::CALL, Intrinsic::ATAN, Intrinsic, 1, 0, None, 0.0, nullptr, ATAN)                  \
    X(ATAN2, Op::CALL, Intrinsic::ATAN2, Intrinsic, 2, -1, None, 0.0, nullptr, ATAN2)              \
    X(SINH, Op::CALL, Intrinsic::SINH, Intrinsic, 1, 0, None, 0.0, nullptr, SINH)                  \
    X(COSH, Op::CALL, Intrinsic::COSH, Intrinsic, 1, 0, None, 0.0, nullptr, COSH)                  \
    X(TANH, Op::CALL, Intrinsic::TANH, Intrinsic, 1, 0, None, 0.0, nullptr, TANH)                  \
    X(CALL, Op::CALL, 0, UnknownSub, 0, 0, None, 0.0, nullptr, CALL)                               \
    X(LOADVAR, Op::LOADVAR, 0, Variable, 0, 1, None, 0.0, nullptr, LOADRESERVED)                   \
    X(LOADCONST, Op::LOADCONST, 0, Constant, 0, 1, None, 0.0, nullptr, LOADRESERVED)               \
    X(LOADGLOBAL, Op::LOADGLOBAL, 0, Variable, 0, 1, None, 0.0, nullptr, LOADRESERVED)             \
    X(LOADRESERVED, 0, 0, Kind, 0, 1, None, 0.0, nullptr, LOADRESERVED)                            \
    X(LOADELEM, Op::LOADELEM, 0, Array, 1, 0, ArrayIndex, 1.0, "Invalid array index", LOADELEM)    \
    X(JUMP, Op::JUMP, 0, JumpForward, 0, 0, None, 0.0, nullptr, JUMPBACK)                          \
    X(JUMPBACK, Op::JUMPBACK, 0, JumpBack, 0, 0, None, 0.0, nullptr, JUMPBACK)                     \
    X(JUMPFALSE, Op::JUMPFALSE, 0, JumpForward, 1, -1, None, 0.0, nullptr, JUMPBACKFALSE)          \
    X(JUMPBACKFALSE, Op::JUMPBACKFALSE, 0, JumpBack, 1, -1, None, 0.0, nullptr, JUMPBACKFALSE)     \
    X(STOREVAR, Op::STORE, StoreTarget::Variable, StoreVariable, 1, -1, None, 0.0, nullptr,        \
      STORERESERVED)                                                                               \
    X(STOREGLOBAL, Op::STORE, StoreTarget::Global, StoreVariable, 1, -1, None, 0.0, nullptr,       \
      STORERESERVED)                                                                               \
    X(STOREELEM, Op::STORE, StoreTarget::Element, StoreArray, 2, -2, ArrayIndex, 1.0,              \
      "Invalid array index", STOREELEM)                                                            \
    X(STORERESERVED, Op::STORE, 0, StoreKind, 1, -1, None, 0.0, nullptr, STORERESERVED)            \
    X(PRINT, Op::PRINT, 0, None, 1, -1, None, 0.0, nullptr, PRINT)

// Pairs the decoder fuses into one instruction that does the work of both, so that a fault
// leaves exactly the state of the two run apart (a break lands only on a jump taken). The
// decoder fuses from the last instruction back, so second may itself be fused and a row can
// stand for three or four instructions. The instruction after a fused one keeps its own
// operation, so a jump to it runs it alone. Operator operands pushed from a variable or
// constant, the conditions of %IF and %WHILE, and an assignment before the jump that closes a
// branch or a loop are what the compiler emits most. X(Name, test of first and second).
#define ZT9_FUSED_PAIRS(X)                                                                         \
    X(PUSH_ADD, Pushes(first) && second == ROp::ADD)                                               \
    X(PUSH_SUB, Pushes(first) && second == ROp::SUB)                                               \
    X(PUSH_MUL, Pushes(first) && (second == ROp::MUL || second == ROp::AND))                       \
    X(PUSH_DIV, Pushes(first) && second == ROp::DIV)                                               \
    X(GT_JUMPFALSE, first == ROp::GT && JumpsIfFalse(second))                                      \
    X(GE_JUMPFALSE, first == ROp::GE && JumpsIfFalse(second))                                      \
    X(EQ_JUMPFALSE, first == ROp::EQ && JumpsIfFalse(second))                                      \
    X(LE_JUMPFALSE, first == ROp::LE && JumpsIfFalse(second))                                      \
    X(LT_JUMPFALSE, first == ROp::LT && JumpsIfFalse(second))                                      \
    X(NE_JUMPFALSE, first == ROp::NE && JumpsIfFalse(second))                                      \
    X(PUSH_PUSH_ADD, Pushes(first) && second == ROp::PUSH_ADD)                                     \
    X(PUSH_PUSH_SUB, Pushes(first) && second == ROp::PUSH_SUB)                                     \
    X(PUSH_PUSH_MUL, Pushes(first) && second == ROp::PUSH_MUL)                                     \
    X(PUSH_PUSH_DIV, Pushes(first) && second == ROp::PUSH_DIV)                                     \
    X(PUSH_GT_JUMPFALSE, Pushes(first) && second == ROp::GT_JUMPFALSE)                             \
    X(PUSH_GE_JUMPFALSE, Pushes(first) && second == ROp::GE_JUMPFALSE)                             \
    X(PUSH_EQ_JUMPFALSE, Pushes(first) && second == ROp::EQ_JUMPFALSE)                             \
    X(PUSH_LE_JUMPFALSE, Pushes(first) && second == ROp::LE_JUMPFALSE)                             \
    X(PUSH_LT_JUMPFALSE, Pushes(first) && second == ROp::LT_JUMPFALSE)                             \
    X(PUSH_NE_JUMPFALSE, Pushes(first) && second == ROp::NE_JUMPFALSE)                             \
    X(STORE_JUMP, Stores(first) && second == ROp::JUMPBACK)                                        \
    X(PUSH_PUSH_GT_JUMPFALSE, Pushes(first) && second == ROp::PUSH_GT_JUMPFALSE)                   \
    X(PUSH_PUSH_GE_JUMPFALSE, Pushes(first) && second == ROp::PUSH_GE_JUMPFALSE)                   \
    X(PUSH_PUSH_EQ_JUMPFALSE, Pushes(first) && second == ROp::PUSH_EQ_JUMPFALSE)                   \
    X(PUSH_PUSH_LE_JUMPFALSE, Pushes(first) && second == ROp::PUSH_LE_JUMPFALSE)                   \
    X(PUSH_PUSH_LT_JUMPFALSE, Pushes(first) && second == ROp::PUSH_LT_JUMPFALSE)                   \
    X(PUSH_PUSH_NE_JUMPFALSE, Pushes(first) && second == ROp::PUSH_NE_JUMPFALSE)                   \
    X(PUSH_MOD, Pushes(first) && second == ROp::MOD)                                               \
    X(PUSH_PUSH_MOD, Pushes(first) && second == ROp::PUSH_MOD)                                     \
    X(ADD_STORE, first == ROp::ADD && Stores(second))                                              \
    X(SUB_STORE, first == ROp::SUB && Stores(second))

// END stands behind the last instruction of a decoded program; the fused pairs follow the
// operations.
enum class ROp : std::uint8_t {
    END,
#define ZT9_OP_ENUM(name, ...) name,
    ZT9_OPERATIONS(ZT9_OP_ENUM) ZT9_FUSED_PAIRS(ZT9_OP_ENUM)
#undef ZT9_OP_ENUM
};

struct ROpInfo {
    const char* Name;
    int FirstByte;
    int SecondByte;
    ROperandKind Operand;
    int Needs;
    int Change;
    RGuard Guard;
    double Substitute;
    const char* Warning;
    ROp Case;
};

// The rows in ROp order, END first; a fused pair's row is that of its first operation.
inline constexpr ROpInfo OpTable[] = {
    {"END", 0, 0, ROperandKind::None, 0, 0, RGuard::None, 0.0, nullptr, ROp::END},
#define ZT9_OP_ROW(name, first, second, operand, needs, change, guard, substitute, warning, case_) \
    {#name,      first,   second,    ROperandKind::operand, needs, change, RGuard::guard,          \
     substitute, warning, ROp::case_},
    ZT9_OPERATIONS(ZT9_OP_ROW)
#undef ZT9_OP_ROW
};

inline constexpr std::size_t OperationCount = std::size(OpTable);

constexpr const ROpInfo& InfoOf(ROp op) {
    return OpTable[static_cast<std::size_t>(op)];
}

// True for the rows that push one value and need none.
constexpr bool Pushes(ROp op) {
    return static_cast<std::size_t>(op) < OperationCount && InfoOf(op).Needs == 0 &&
           InfoOf(op).Change == 1;
}

// True for the rows that pop one value into a cell.
constexpr bool Stores(ROp op) {
    return op == ROp::STOREVAR || op == ROp::STOREGLOBAL || op == ROp::STORERESERVED;
}

constexpr bool JumpsIfFalse(ROp op) {
    return op == ROp::JUMPFALSE || op == ROp::JUMPBACKFALSE;
}

// The name of an operation or a fused row.
constexpr const char* NameOf(ROp op) {
    constexpr const char* FusedNames[] = {
#define ZT9_FUSED_NAME(name, test) #name,
        ZT9_FUSED_PAIRS(ZT9_FUSED_NAME)
#undef ZT9_FUSED_NAME
    };
    const auto i = static_cast<std::size_t>(op);
    return i < OperationCount ? InfoOf(op).Name : FusedNames[i - OperationCount];
}

// The operation whose case runs op.
constexpr ROp CaseOf(ROp op) {
    return static_cast<std::size_t>(op) < OperationCount ? InfoOf(op).Case : op;
}

// The fused operation for an instruction followed by another, or first when the pair has none.
constexpr ROp FusedOp(ROp first, ROp second) {
#define ZT9_FUSE(name, test)                                                                       \
    if (test)                                                                                      \
        return ROp::name;
    ZT9_FUSED_PAIRS(ZT9_FUSE)
#undef ZT9_FUSE
    return first;
}

class REquationEval;

// One instruction as the byte code spells it, before anything is resolved.
struct RRawInstruction {
    ROp Op = ROp::END;
    std::size_t Start = 0; // the first byte
    std::size_t Last = 0;  // the last byte
    int Selector = 0;      // the sub-operation, store target or reserved kind byte
    int Operand = 0;       // index or distance
    bool HasOperand = false;
};

// Reads the instruction whose first byte is at position; the evaluator tells whether a reserved
// kind takes an index. False, with fault naming why, when the instruction runs past the end of
// the code, its operand is malformed or its kind lies outside the reserved tables. The decoder
// and the disassembler both read code through this function.
bool ReadInstruction(const REquationEval& evaluator, const ByteCode& code, std::size_t position,
                     RRawInstruction& instruction, const char*& fault);
