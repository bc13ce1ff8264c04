#pragma once

// Byte layout shared by the compiler and the virtual machine: opcode bytes, intrinsic
// sub-operations, store targets, and the base-100 operand encoding.

#include "engine/engine_errors.h"

#include <cstdint>
#include <optional>
#include <vector>

using ByteCode = std::vector<std::int8_t>;

namespace Op {
// Opcode bytes. Every byte value not listed here is a reserved kind (LOADRESERVED): the
// compiler emits a reserved name's kind as its opcode byte.
enum : std::int8_t {
    ADD = 31,
    SUB = 32,
    MUL = 33,
    DIV = 34,
    POW = 35,
    IPOW = 36,
    GT = 37,
    GE = 38,
    EQ = 39,
    LE = 40,
    LT = 41,
    NEAREQ = 42,
    AND = 43,
    OR = 44,
    NE = 45,
    CALL = 51,
    LOADVAR = 52,
    LOADCONST = 53,
    LOADGLOBAL = 54,
    LOADELEM = 55,
    // A call of a stored macro: a byte with the number of its arguments, then an operand that
    // names the macro among the code units of the group's program.
    CALLMACRO = 56,
    // $1..$9 and $0 of a called macro: an operand, the argument's number (0 = their count).
    LOADARG = 57,
    JUMP = 101,
    JUMPBACK = 102,
    JUMPFALSE = 103,
    JUMPBACKFALSE = 104,
    STORE = 121,
    PRINT = 122,
    // Drops the answer of a macro called as a statement.
    DROP = 123,
};
} // namespace Op

namespace MacroCall {
// A call passes at most this many arguments, and a called macro reads them as $1..$9.
inline constexpr int MaxArguments = 9;
} // namespace MacroCall

namespace StoreTarget {
// The byte after STORE. Variables and array elements reuse the matching load opcode; any
// other byte is the reserved kind to assign to.
enum : std::int8_t {
    Variable = Op::LOADVAR,
    Global = Op::LOADGLOBAL,
    Element = Op::LOADELEM,
};
} // namespace StoreTarget

namespace Intrinsic {
// Sub-operation bytes of CALL. Any other byte makes CALL do nothing.
enum : std::int8_t {
    AINT = 1,
    ANINT = 2,
    ABS = 3,
    SIGN = 4,
    MOD = 5,
    DIM = 6,
    MAX = 7,
    MIN = 8,
    SQRT = 9,
    EXP = 10,
    LOG = 11,
    LOG10 = 12,
    SIN = 13,
    COS = 14,
    TAN = 15,
    ASIN = 16,
    ACOS = 17,
    ATAN = 18,
    ATAN2 = 19,
    SINH = 20,
    COSH = 21,
    TANH = 22,
};
inline constexpr int First = AINT;
// The highest sub-operation that has a row in the opcode table, which sets it.
extern const int Last;

// Upper-case name of a sub-operation ("SQRT"), or nullptr outside First..Last.
const char* Name(int sub);
// Number of arguments (1 or 2), or 0 outside First..Last.
int ArgumentCount(int sub);
// Sub-operation whose name equals the given upper-case ASCII name, or 0.
int FromName(const char* upperName);
} // namespace Intrinsic

// Widest operand the fixed-width writer accepts, in base-100 digits.
inline constexpr int MaxOperandDigits = 5;

// Minimal encoding of a non-negative operand (at least one byte). Throws std::out_of_range
// for a negative value.
ByteCode EncodeOperand(int value);

// Encoding in exactly `digits` base-100 digits (high zero digits padded), or nothing when
// digits is outside 1..MaxOperandDigits, value is negative or value >= 100^digits.
std::optional<ByteCode> EncodeOperandFixed(int value, int digits);

// Appending forms of the two writers. AppendOperandFixed appends nothing and returns false
// when the value does not fit.
void AppendOperand(ByteCode& code, int value);
bool AppendOperandFixed(ByteCode& code, int value, int digits);

// The one reader of operands. Reads the operand whose first byte is at position + 1 and leaves
// position on its last byte. Returns nothing, with fault naming why, when the operand runs past
// `size`, holds a byte that is no digit (0, or beyond 100 either way), is longer than
// MaxOperandDigits bytes or exceeds the 32-bit range.
std::optional<int> TryReadOperand(const std::int8_t* code, std::size_t size, std::size_t& position,
                                  const char*& fault);
// The same, throwing RMalformedCode with the fault.
int ReadOperand(const ByteCode& code, int& position);

// Number of bytes of the minimal encoding of value (>= 0).
int OperandLength(int value);
