#pragma once

// The machine's operations, one row each. The decoder reads each row's bytes and operand kind
// and proves the stack with the row's stack effect; Run has one case per row (rows that differ
// only in what the decoder resolves share a case); the disassembler prints the rows' names.
// A guarded row names what it checks, the warning it adds and the value that replaces the
// argument; its case applies them with GUARD. The checks at the end of this file hold the
// table to these rules at compile time.

#include "engine/code_format.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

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
    Macro,         // a byte with the number of arguments, then a code unit of the program
    Argument,      // the number of an argument of the call under way, 1..9, or 0 for their count
    Trace,         // no byte: only a traced decode makes it, in front of what it traces
    ArgumentSlot,  // no byte: an argument that every call of the macro passes, which the decoder
                   // resolves to its slot's distance from the top of the stack
};

// What a guarded operation checks before it computes, on the argument it names.
enum class RGuard : std::uint8_t {
    None,
    ZeroDivisor,     // TOS equal to 0 becomes Substitute
    NegativeBase,    // NOS below 0 becomes Substitute
    BelowSubstitute, // TOS below Substitute becomes Substitute
    OutsideUnit,     // TOS outside -Substitute..Substitute is clamped to it
    ArrayIndex,      // a subscript outside 1..Size becomes 1
    ArrayIndexStore, // a subscript outside 1..Size stores nothing
    MissingArgument, // an argument beyond those the call passed becomes Substitute
};

// The smallest argument LOG and LOG10 take, and the value that replaces a zero divisor and a
// negative base.
inline constexpr double TinyArgument = 1e-10;

// X(Name, first byte, second byte, operand kind, stack effect, guard, substitute, warning
//   text, case). The first byte of a Kind row is any byte no other row claims; the second byte
// counts for Intrinsic and Store rows only.
// The stack effect reads as in a Forth stack comment: the arguments it takes, top of the stack
// (TOS) last, then "->" and what it leaves; a comparison leaves 1 when it holds, else 0;
// anything after ";" says what else happens. NOS is the entry below TOS. The words before "->"
// are the row's needs and its number of arguments.
// Case names the row whose case in Run runs this one: rows that differ only in what the
// decoder resolves (a variable, a constant or a host cell to push) share one.
#define ZT9_OPERATIONS(X)                                                                          \
    X(ADD, Op::ADD, 0, None, "NOS TOS -> NOS+TOS", None, 0.0, nullptr, ADD)                        \
    X(SUB, Op::SUB, 0, None, "NOS TOS -> NOS-TOS", None, 0.0, nullptr, SUB)                        \
    X(MUL, Op::MUL, 0, None, "NOS TOS -> NOS*TOS", None, 0.0, nullptr, MUL)                        \
    X(DIV, Op::DIV, 0, None, "NOS TOS -> NOS/TOS", ZeroDivisor, TinyArgument, "divide by zero",    \
      DIV)                                                                                         \
    X(POW, Op::POW, 0, None, "NOS TOS -> NOS**TOS", NegativeBase, TinyArgument, "invalid power",   \
      POW)                                                                                         \
    X(IPOW, Op::IPOW, 0, None, "NOS TOS -> NOS**NINT(TOS)", None, 0.0, nullptr, IPOW)              \
    X(GT, Op::GT, 0, None, "NOS TOS -> NOS>TOS", None, 0.0, nullptr, GT)                           \
    X(GE, Op::GE, 0, None, "NOS TOS -> NOS>=TOS", None, 0.0, nullptr, GE)                          \
    X(EQ, Op::EQ, 0, None, "NOS TOS -> NOS==TOS", None, 0.0, nullptr, EQ)                          \
    X(LE, Op::LE, 0, None, "NOS TOS -> NOS<=TOS", None, 0.0, nullptr, LE)                          \
    X(LT, Op::LT, 0, None, "NOS TOS -> NOS<TOS", None, 0.0, nullptr, LT)                           \
    X(NEAREQ, Op::NEAREQ, 0, None, "NOS TOS -> NINT(NOS)==NINT(TOS)", None, 0.0, nullptr, NEAREQ)  \
    X(AND, Op::AND, 0, None, "NOS TOS -> NOS*TOS", None, 0.0, nullptr, MUL)                        \
    X(OR, Op::OR, 0, None, "NOS TOS -> NINT(NOS)|NINT(TOS)", None, 0.0, nullptr, OR)               \
    X(NE, Op::NE, 0, None, "NOS TOS -> NOS!=TOS", None, 0.0, nullptr, NE)                          \
    X(AINT, Op::CALL, Intrinsic::AINT, Intrinsic, "TOS -> AINT(TOS)", None, 0.0, nullptr, AINT)    \
    X(ANINT, Op::CALL, Intrinsic::ANINT, Intrinsic, "TOS -> ANINT(TOS)", None, 0.0, nullptr,       \
      ANINT)                                                                                       \
    X(ABS, Op::CALL, Intrinsic::ABS, Intrinsic, "TOS -> ABS(TOS)", None, 0.0, nullptr, ABS)        \
    X(SIGN, Op::CALL, Intrinsic::SIGN, Intrinsic, "NOS TOS -> SIGN(NOS,TOS)", None, 0.0, nullptr,  \
      SIGN)                                                                                        \
    X(MOD, Op::CALL, Intrinsic::MOD, Intrinsic, "NOS TOS -> MOD(NOS,TOS)", ZeroDivisor, 1.0,       \
      "MOD divide by zero", MOD)                                                                   \
    X(DIM, Op::CALL, Intrinsic::DIM, Intrinsic, "NOS TOS -> DIM(NOS,TOS)", None, 0.0, nullptr,     \
      DIM)                                                                                         \
    X(MAX, Op::CALL, Intrinsic::MAX, Intrinsic, "NOS TOS -> MAX(NOS,TOS)", None, 0.0, nullptr,     \
      MAX)                                                                                         \
    X(MIN, Op::CALL, Intrinsic::MIN, Intrinsic, "NOS TOS -> MIN(NOS,TOS)", None, 0.0, nullptr,     \
      MIN)                                                                                         \
    X(SQRT, Op::CALL, Intrinsic::SQRT, Intrinsic, "TOS -> SQRT(TOS)", BelowSubstitute, 0.0,        \
      "SQRT negative argument", SQRT)                                                              \
    X(EXP, Op::CALL, Intrinsic::EXP, Intrinsic, "TOS -> EXP(TOS)", None, 0.0, nullptr, EXP)        \
    X(LOG, Op::CALL, Intrinsic::LOG, Intrinsic, "TOS -> LOG(TOS)", BelowSubstitute, TinyArgument,  \
      "LOG negative or zero argument", LOG)                                                        \
    X(LOG10, Op::CALL, Intrinsic::LOG10, Intrinsic, "TOS -> LOG10(TOS)", BelowSubstitute,          \
      TinyArgument, "LOG10 negative or zero argument", LOG10)                                      \
    X(SIN, Op::CALL, Intrinsic::SIN, Intrinsic, "TOS -> SIN(TOS)", None, 0.0, nullptr, SIN)        \
    X(COS, Op::CALL, Intrinsic::COS, Intrinsic, "TOS -> COS(TOS)", None, 0.0, nullptr, COS)        \
    X(TAN, Op::CALL, Intrinsic::TAN, Intrinsic, "TOS -> TAN(TOS)", None, 0.0, nullptr, TAN)        \
    X(ASIN, Op::CALL, Intrinsic::ASIN, Intrinsic, "TOS -> ASIN(TOS)", OutsideUnit, 1.0,            \
      "ASIN invalid argument", ASIN)                                                               \
    X(ACOS, Op::CALL, Intrinsic::ACOS, Intrinsic, "TOS -> ACOS(TOS)", OutsideUnit, 1.0,            \
      "ACOS invalid argument", ACOS)                                                               \
    X(ATAN, Op::CALL, Intrinsic::ATAN, Intrinsic, "TOS -> ATAN(TOS)", None, 0.0, nullptr, ATAN)    \
    X(ATAN2, Op::CALL, Intrinsic::ATAN2, Intrinsic, "NOS TOS -> ATAN2(NOS,TOS)", None, 0.0,        \
      nullptr, ATAN2)                                                                              \
    X(SINH, Op::CALL, Intrinsic::SINH, Intrinsic, "TOS -> SINH(TOS)", None, 0.0, nullptr, SINH)    \
    X(COSH, Op::CALL, Intrinsic::COSH, Intrinsic, "TOS -> COSH(TOS)", None, 0.0, nullptr, COSH)    \
    X(TANH, Op::CALL, Intrinsic::TANH, Intrinsic, "TOS -> TANH(TOS)", None, 0.0, nullptr, TANH)    \
    X(CALL, Op::CALL, 0, UnknownSub, "->", None, 0.0, nullptr, CALL)                               \
    X(LOADVAR, Op::LOADVAR, 0, Variable, "-> variable", None, 0.0, nullptr, LOADRESERVED)          \
    X(LOADCONST, Op::LOADCONST, 0, Constant, "-> constant", None, 0.0, nullptr, LOADRESERVED)      \
    X(LOADGLOBAL, Op::LOADGLOBAL, 0, Variable, "-> variable", None, 0.0, nullptr, LOADRESERVED)    \
    X(LOADRESERVED, 0, 0, Kind, "-> cell", None, 0.0, nullptr, LOADRESERVED)                       \
    X(LOADELEM, Op::LOADELEM, 0, Array, "TOS -> array(TOS)", ArrayIndex, 1.0,                      \
      "Invalid array index", LOADELEM)                                                             \
    X(JUMP, Op::JUMP, 0, JumpForward, "-> ; jumps", None, 0.0, nullptr, JUMPBACK)                  \
    X(JUMPBACK, Op::JUMPBACK, 0, JumpBack, "-> ; jumps", None, 0.0, nullptr, JUMPBACK)             \
    X(JUMPFALSE, Op::JUMPFALSE, 0, JumpForward, "TOS -> ; jumps when TOS < 0.5", None, 0.0,        \
      nullptr, JUMPBACKFALSE)                                                                      \
    X(JUMPBACKFALSE, Op::JUMPBACKFALSE, 0, JumpBack, "TOS -> ; jumps when TOS < 0.5", None, 0.0,   \
      nullptr, JUMPBACKFALSE)                                                                      \
    X(STOREVAR, Op::STORE, StoreTarget::Variable, StoreVariable, "TOS -> ; variable = TOS", None,  \
      0.0, nullptr, STORERESERVED)                                                                 \
    X(STOREGLOBAL, Op::STORE, StoreTarget::Global, StoreVariable, "TOS -> ; variable = TOS", None, \
      0.0, nullptr, STORERESERVED)                                                                 \
    X(STOREELEM, Op::STORE, StoreTarget::Element, StoreArray, "NOS TOS -> ; array(NOS) = TOS",     \
      ArrayIndexStore, 0.0, "Invalid array index", STOREELEM)                                      \
    X(STORERESERVED, Op::STORE, 0, StoreKind, "TOS -> ; cell = TOS", None, 0.0, nullptr,           \
      STORERESERVED)                                                                               \
    X(PRINT, Op::PRINT, 0, None, "TOS -> ; prints TOS", None, 0.0, nullptr, PRINT)                 \
    X(CALLMACRO, Op::CALLMACRO, 0, Macro, "arguments -> answer ; runs the macro on them", None,    \
      0.0, nullptr, CALLMACRO)                                                                     \
    X(LOADARG, Op::LOADARG, 0, Argument, "-> argument", MissingArgument, 0.0, "Missing argument",  \
      LOADARG)                                                                                     \
    X(LOADARGSLOT, Op::LOADARG, 0, ArgumentSlot, "-> argument", None, 0.0, nullptr, LOADARGSLOT)   \
    X(DROP, Op::DROP, 0, None, "TOS -> ; drops TOS", None, 0.0, nullptr, DROP)                     \
    X(TRACE, 0, 0, Trace, "-> ; tells the trace what the next instruction does", None, 0.0,        \
      nullptr, TRACE)

// Fused rows: instructions the decoder fuses into one that does the work of all, so that a
// fault leaves exactly the state of them run apart (a break lands only on a jump taken).
// Operator operands pushed from a variable or constant, the conditions of %IF and %WHILE, and
// an assignment before the jump that closes a branch or a loop are what the compiler emits
// most.
//
// Each row fuses an instruction with the one after it, and names both by the operation that
// runs them: its case. So all pushes are LOADRESERVED, all stores STORERESERVED, both jumps
// JUMPBACK, both conditional jumps JUMPBACKFALSE and AND is MUL. The decoder fuses from the
// last instruction back, so the second may itself be fused and a row can stand for three or
// four instructions. The instruction after a fused one keeps its own operation, so a jump to
// it runs it alone.
//
// The rows come in families, each generated from a list of operations, so that a row's name,
// the rule that makes it and its case in Run all come from one token. F(X, operation).
//   PUSH_op, PUSH_PUSH_op: an operator with its second operand pushed, and with both.
#define ZT9_FUSED_WITH_PUSHES(F, X) F(X, ADD) F(X, SUB) F(X, MUL) F(X, DIV) F(X, MOD)
//   op_JUMPFALSE, PUSH_op_JUMPFALSE, PUSH_PUSH_op_JUMPFALSE: a comparison and the JUMPFALSE
//   after it, with its second operand pushed, and with both.
#define ZT9_FUSED_WITH_BRANCH(F, X) F(X, GT) F(X, GE) F(X, EQ) F(X, LE) F(X, LT) F(X, NE)
//   op_STORE, PUSH_op_STORE, PUSH_PUSH_op_STORE: an operator and the store of its result, with
//   its second operand pushed, and with both; the same with _STORE_JUMP, the assignment before
//   the jump that closes a branch or a loop, and with _STOREELEM, the assignment of an array
//   element.
#define ZT9_FUSED_WITH_STORE(F, X) F(X, ADD) F(X, SUB) F(X, MUL) F(X, DIV)

#define ZT9_PUSH_ROWS(X, op)                                                                       \
    X(PUSH_##op, LOADRESERVED, op)                                                                 \
    X(PUSH_PUSH_##op, LOADRESERVED, PUSH_##op)
#define ZT9_BRANCH_ROWS(X, op)                                                                     \
    X(op##_JUMPFALSE, op, JUMPBACKFALSE)                                                           \
    X(PUSH_##op##_JUMPFALSE, LOADRESERVED, op##_JUMPFALSE)                                         \
    X(PUSH_PUSH_##op##_JUMPFALSE, LOADRESERVED, PUSH_##op##_JUMPFALSE)
#define ZT9_STORE_ROWS(X, op)                                                                      \
    X(op##_STORE, op, STORERESERVED)                                                               \
    X(PUSH_##op##_STORE, LOADRESERVED, op##_STORE)                                                 \
    X(PUSH_PUSH_##op##_STORE, LOADRESERVED, PUSH_##op##_STORE)                                     \
    X(op##_STORE_JUMP, op, STORE_JUMP)                                                             \
    X(PUSH_##op##_STORE_JUMP, LOADRESERVED, op##_STORE_JUMP)                                       \
    X(PUSH_PUSH_##op##_STORE_JUMP, LOADRESERVED, PUSH_##op##_STORE_JUMP)                           \
    X(op##_STOREELEM, op, STOREELEM)                                                               \
    X(PUSH_##op##_STOREELEM, LOADRESERVED, op##_STOREELEM)                                         \
    X(PUSH_PUSH_##op##_STOREELEM, LOADRESERVED, PUSH_##op##_STOREELEM)

// X(Name, case of the first instruction, operation of the second). The last two stand alone: an
// assignment and the jump after it, and an array element read at a subscript pushed from a
// variable or a constant.
#define ZT9_FUSED_ROWS(X)                                                                          \
    ZT9_FUSED_WITH_PUSHES(ZT9_PUSH_ROWS, X)                                                        \
    ZT9_FUSED_WITH_BRANCH(ZT9_BRANCH_ROWS, X)                                                      \
    ZT9_FUSED_WITH_STORE(ZT9_STORE_ROWS, X)                                                        \
    X(STORE_JUMP, STORERESERVED, JUMPBACK)                                                         \
    X(PUSH_LOADELEM, LOADRESERVED, LOADELEM)

// END stands behind the last instruction of a decoded program; the fused rows follow the
// operations.
enum class ROp : std::uint8_t {
    END,
#define ZT9_OP_ENUM(name, ...) name,
    ZT9_OPERATIONS(ZT9_OP_ENUM) ZT9_FUSED_ROWS(ZT9_OP_ENUM)
#undef ZT9_OP_ENUM
};

namespace OpTableText {

// Number of words before "->" in a stack effect, or -1 without an arrow.
constexpr int WordsBeforeArrow(const char* effect) {
    int words = 0;
    bool inWord = false;
    for (const char* c = effect; *c != '\0'; ++c) {
        if (c[0] == '-' && c[1] == '>')
            return words;
        const bool space = *c == ' ';
        words += !space && !inWord ? 1 : 0;
        inWord = !space;
    }
    return -1;
}

// Number of words after "->" up to the end or a ";".
constexpr int WordsAfterArrow(const char* effect) {
    const char* c = effect;
    while (*c != '\0' && !(c[0] == '-' && c[1] == '>'))
        ++c;
    if (*c == '\0')
        return -1;
    int words = 0;
    bool inWord = false;
    for (c += 2; *c != '\0' && *c != ';'; ++c) {
        const bool space = *c == ' ';
        words += !space && !inWord ? 1 : 0;
        inWord = !space;
    }
    return words;
}

} // namespace OpTableText

struct ROpInfo {
    const char* Name;
    int FirstByte;
    int SecondByte;
    ROperandKind Operand;
    const char* Effect;
    int Needs;  // the words before "->" in Effect
    int Change; // the words after it less Needs
    RGuard Guard;
    double Substitute;
    const char* Warning;
    ROp Case;
};

// The rows in ROp order, END first.
inline constexpr ROpInfo OpTable[] = {
    {"END", 0, 0, ROperandKind::None, "->", 0, 0, RGuard::None, 0.0, nullptr, ROp::END},
#define ZT9_OP_ROW(name, first, second, operand, effect, guard, substitute, warning, case_)        \
    {#name,                                                                                        \
     first,                                                                                        \
     second,                                                                                       \
     ROperandKind::operand,                                                                        \
     effect,                                                                                       \
     OpTableText::WordsBeforeArrow(effect),                                                        \
     OpTableText::WordsAfterArrow(effect) - OpTableText::WordsBeforeArrow(effect),                 \
     RGuard::guard,                                                                                \
     substitute,                                                                                   \
     warning,                                                                                      \
     ROp::case_},
    ZT9_OPERATIONS(ZT9_OP_ROW)
#undef ZT9_OP_ROW
};

inline constexpr std::size_t OperationCount = std::size(OpTable);

struct RFusedRow {
    const char* Name;
    ROp First;  // the case of the first instruction
    ROp Second; // the operation of the second, fused or not
};

// The fused rows in ROp order, from OperationCount on.
inline constexpr RFusedRow FusedTable[] = {
#define ZT9_FUSED_ROW(name, first, second) {#name, ROp::first, ROp::second},
    ZT9_FUSED_ROWS(ZT9_FUSED_ROW)
#undef ZT9_FUSED_ROW
};

// Every operation and fused row: the size of a table indexed by ROp.
inline constexpr std::size_t ROpCount = OperationCount + std::size(FusedTable);

constexpr bool IsFused(ROp op) {
    return static_cast<std::size_t>(op) >= OperationCount;
}

// The row of an operation; fused rows have none.
constexpr const ROpInfo& InfoOf(ROp op) {
    return OpTable[static_cast<std::size_t>(op)];
}

constexpr const RFusedRow& FusedRowOf(ROp op) {
    return FusedTable[static_cast<std::size_t>(op) - OperationCount];
}

constexpr bool JumpsIfFalse(ROp op) {
    return op == ROp::JUMPFALSE || op == ROp::JUMPBACKFALSE;
}

// The values an instruction takes from the stack, given its argument count byte, and the change
// it makes to the depth: a call takes its arguments and leaves its answer.
constexpr int NeedsOf(const ROpInfo& row, int argumentCount) {
    return row.Operand == ROperandKind::Macro ? argumentCount : row.Needs;
}
constexpr int ChangeOf(const ROpInfo& row, int argumentCount) {
    return row.Operand == ROperandKind::Macro ? 1 - argumentCount : row.Change;
}

// The name of an operation or a fused row.
constexpr const char* NameOf(ROp op) {
    return IsFused(op) ? FusedRowOf(op).Name : InfoOf(op).Name;
}

// The operation whose case runs op.
constexpr ROp CaseOf(ROp op) {
    return IsFused(op) ? op : InfoOf(op).Case;
}

// The highest sub-operation of CALL that a row claims.
constexpr int LastIntrinsicOfTable() {
    int last = 0;
    for (const ROpInfo& row : OpTable)
        if (row.Operand == ROperandKind::Intrinsic && row.SecondByte > last)
            last = row.SecondByte;
    return last;
}

class REquationEval;

// One instruction as the byte code spells it, before anything is resolved.
struct RRawInstruction {
    ROp Op = ROp::END;
    std::size_t Start = 0; // the first byte
    std::size_t Last = 0;  // the last byte
    int Selector = 0;      // the sub-operation, store target, reserved kind or argument count
    int Operand = 0;       // index or distance
    bool HasOperand = false;
};

// Reads the instruction whose first byte is at position; the evaluator tells whether a reserved
// kind takes an index. False, with fault naming why, when the instruction runs past the end of
// the code, its operand is malformed or its kind lies outside the reserved tables. The decoder
// and the disassembler both read code through this function.
bool ReadInstruction(const REquationEval& evaluator, const ByteCode& code, std::size_t position,
                     RRawInstruction& instruction, const char*& fault);

// The rules of the tables, checked where they are written.
namespace OpTableCheck {

constexpr bool EffectsReadable() {
    for (const ROpInfo& row : OpTable)
        if (row.Needs < 0 || row.Change + row.Needs < 0)
            return false;
    return true;
}

// A guard has warning text, and warning text has a guard.
constexpr bool GuardsWarn() {
    for (const ROpInfo& row : OpTable)
        if ((row.Guard != RGuard::None) != (row.Warning != nullptr))
            return false;
    return true;
}

// An intrinsic takes one or two arguments and leaves one result in their place.
constexpr bool IntrinsicsLeaveOneResult() {
    for (const ROpInfo& row : OpTable)
        if (row.Operand == ROperandKind::Intrinsic &&
            (row.Needs < 1 || row.Needs > 2 || row.Change != 1 - row.Needs))
            return false;
    return true;
}

// The second byte a row claims, or -1 when it claims its first byte whole; -2 for the
// catch-all rows, which claim what no other row does, and for the rows the decoder makes of
// another row's instructions, which claim nothing.
constexpr int ClaimedSecondByte(const ROpInfo& row) {
    switch (row.Operand) {
    case ROperandKind::Intrinsic:
    case ROperandKind::StoreVariable:
    case ROperandKind::StoreArray:
        return row.SecondByte;
    case ROperandKind::UnknownSub:
    case ROperandKind::Kind:
    case ROperandKind::StoreKind:
    case ROperandKind::Trace:
    case ROperandKind::ArgumentSlot:
        return -2;
    default:
        return -1;
    }
}

// No two rows claim the same byte pair, and a row that claims a first byte whole shares it with
// no other row. Byte 0 (END) is no operation's first byte.
constexpr bool BytePairsUnique() {
    for (std::size_t i = 1; i < OperationCount; ++i) {
        const int a = ClaimedSecondByte(OpTable[i]);
        if (a == -2)
            continue;
        if (OpTable[i].FirstByte == 0)
            return false;
        for (std::size_t j = i + 1; j < OperationCount; ++j) {
            const int b = ClaimedSecondByte(OpTable[j]);
            if (b == -2 || OpTable[i].FirstByte != OpTable[j].FirstByte)
                continue;
            if (a == -1 || b == -1 || a == b)
                return false;
        }
    }
    return true;
}

// A fused row's first operation is a case, the pair it fuses is named by no other row, and
// each row stands for two, three or four instructions.
constexpr bool FusedRowsDistinct() {
    for (std::size_t i = 0; i < std::size(FusedTable); ++i) {
        const RFusedRow& row = FusedTable[i];
        if (IsFused(row.First) || CaseOf(row.First) != row.First)
            return false;
        if (!IsFused(row.Second) && CaseOf(row.Second) != row.Second)
            return false;
        for (std::size_t j = i + 1; j < std::size(FusedTable); ++j)
            if (FusedTable[j].First == row.First && FusedTable[j].Second == row.Second)
                return false;
    }
    return true;
}

// Every sub-operation from First to the last a row claims has a row.
constexpr bool IntrinsicsContiguous() {
    for (int sub = Intrinsic::First; sub <= LastIntrinsicOfTable(); ++sub) {
        bool found = false;
        for (const ROpInfo& row : OpTable)
            found = found || (row.Operand == ROperandKind::Intrinsic && row.SecondByte == sub);
        if (!found)
            return false;
    }
    return true;
}

static_assert(EffectsReadable(), "a stack effect without \"->\" or leaving less than nothing");
static_assert(GuardsWarn(), "a guard without warning text, or warning text without a guard");
static_assert(IntrinsicsLeaveOneResult(), "an intrinsic whose arity does not match its effect");
static_assert(BytePairsUnique(), "two rows claim the same bytes");
static_assert(FusedRowsDistinct(), "a fused row named by a row that is no case, or twice");
// A call's effect names its arguments in one word and leaves one answer.
constexpr bool CallsLeaveTheirAnswer() {
    for (const ROpInfo& row : OpTable)
        if (row.Operand == ROperandKind::Macro && (row.Needs != 1 || row.Change != 0))
            return false;
    return true;
}

static_assert(IntrinsicsContiguous(), "a sub-operation without a row below the last");
static_assert(CallsLeaveTheirAnswer(), "a call's effect that is not \"arguments -> answer\"");
static_assert(ROpCount <= 256, "ROp is one byte");

} // namespace OpTableCheck
