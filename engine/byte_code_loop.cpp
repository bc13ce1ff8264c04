#include "engine/equation_eval.h"
#include "engine/vm_arithmetic.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

// The byte-by-byte loop: decodes every instruction from the byte code each time it runs and
// checks it as it goes (operands inside the code, indexes inside their lists, the stack
// depth), throwing RMalformedCode where the code cannot be executed. Run uses it for code
// that its decoder refuses, so malformed code fails exactly where it did. One dense switch
// on the opcode byte, each case a few lines ending in NEXT; everything that builds text,
// classifies a fault or throws lives in cold functions outside the loop.

#define COLD ZT9_COLD

using namespace VmArithmetic;

namespace {

[[noreturn]] COLD void ThrowMalformed(const char* what) {
    throw RMalformedCode(what);
}

// Cell of a reserved name. kind is the opcode (or store target) byte; position stands on
// that byte and moves onto the operand's last byte when the name has brace indexes.
double* ReservedCell(const REquationEval& e, int kind, const std::int8_t* code, int size,
                     int& position) {
    if (kind < 0 || kind >= REquationEval::ReservedTableSize)
        ThrowMalformed("reserved kind outside the tables");
    const auto k = static_cast<std::size_t>(kind);
    const int i = e.ReservedCount[k] > 0 ? ReadOperand(code, size, position) : 0;
    const std::vector<double*>& cells = e.ReservedCells[k];
    if (i < 0 || static_cast<std::size_t>(i) >= cells.size() ||
        cells[static_cast<std::size_t>(i)] == nullptr)
        ThrowMalformed("reserved name without a bound cell");
    return cells[static_cast<std::size_t>(i)];
}

// Operand decoder of the loop: position stands before the operand and moves onto its last
// byte. Inline in every case, so the position never leaves its register; the common
// single-byte operand (0..99) costs one load and one test.
inline __attribute__((always_inline)) int
DecodeOperand(const std::int8_t* code, std::ptrdiff_t size, std::ptrdiff_t& position) {
    if (position + 1 >= size) [[unlikely]]
        ThrowMalformed("operand runs past the end of the code");
    int b = code[++position];
    if (b <= 0) [[likely]]
        return -b - 1;
    std::int64_t value = b - 1;
    std::int64_t weight = 100;
    for (int digits = 2;; ++digits) {
        if (position + 1 >= size) [[unlikely]]
            ThrowMalformed("operand runs past the end of the code");
        b = code[++position];
        value += (b < 0 ? -b - 1 : b - 1) * weight;
        if (b <= 0)
            break;
        if (digits == MaxOperandDigits) [[unlikely]]
            ThrowMalformed("operand longer than five digits");
        weight *= 100;
    }
    if (value > std::numeric_limits<std::int32_t>::max()) [[unlikely]]
        ThrowMalformed("operand beyond the 32-bit range");
    return static_cast<int>(value);
}

// 0-based list index from a 1-based operand n; any n outside 1..count throws.
inline std::size_t ListIndex(int n, std::size_t count, const char* what) {
    const std::size_t i = static_cast<std::uint32_t>(n) - 1U;
    if (i >= count) [[unlikely]]
        ThrowMalformed(what);
    return i;
}

constexpr const char* StackUnderflow = "stack underflow";
constexpr const char* StackOverflow = "stack overflow";

} // namespace

// The dispatch compiles two ways: with GCC and Clang as threaded code through a table of
// label addresses, elsewhere as a dense switch. Both spell a case CASE(name) and end it with
// NEXT. Advancing, the end test and the BreakRequest poll are written once, in STEP: the
// switch form jumps back to it, the threaded form repeats it at the end of every case so that
// each case has its own indirect jump.
#ifndef ZT9_VM_COMPUTED_GOTO
#if defined(__GNUC__)
#define ZT9_VM_COMPUTED_GOTO 1
#else
#define ZT9_VM_COMPUTED_GOTO 0
#endif
#endif

#if ZT9_VM_COMPUTED_GOTO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#define DISPATCH(byte) goto* table[static_cast<std::uint8_t>(byte)];
#define CASE(name) L_##name:
#define OTHER_BYTES                                                                                \
    L_reserved:
#else
#define DISPATCH(byte) switch (static_cast<std::uint8_t>(byte))
#define CASE(name) case Op::name:
#define OTHER_BYTES default:
#endif

int REquationEval::RunByteCode(const ByteCode& program) {
    StackTop = 0;

#if ZT9_VM_COMPUTED_GOTO
    // Every byte that is not an opcode loads a reserved name.
    const void* table[256];
    for (const void*& entry : table)
        entry = &&L_reserved;
    const std::pair<int, const void*> opcodes[] = {
        {Op::ADD, &&L_ADD},
        {Op::SUB, &&L_SUB},
        {Op::MUL, &&L_MUL},
        {Op::DIV, &&L_DIV},
        {Op::POW, &&L_POW},
        {Op::IPOW, &&L_IPOW},
        {Op::GT, &&L_GT},
        {Op::GE, &&L_GE},
        {Op::EQ, &&L_EQ},
        {Op::LE, &&L_LE},
        {Op::LT, &&L_LT},
        {Op::NEAREQ, &&L_NEAREQ},
        {Op::AND, &&L_AND},
        {Op::OR, &&L_OR},
        {Op::NE, &&L_NE},
        {Op::CALL, &&L_CALL},
        {Op::LOADVAR, &&L_LOADVAR},
        {Op::LOADCONST, &&L_LOADCONST},
        {Op::LOADGLOBAL, &&L_LOADGLOBAL},
        {Op::LOADELEM, &&L_LOADELEM},
        {Op::JUMP, &&L_JUMP},
        {Op::JUMPBACK, &&L_JUMPBACK},
        {Op::JUMPFALSE, &&L_JUMPFALSE},
        {Op::JUMPBACKFALSE, &&L_JUMPBACKFALSE},
        {Op::STORE, &&L_STORE},
        {Op::PRINT, &&L_PRINT},
    };
    for (const auto& [opcode, label] : opcodes)
        table[opcode] = label;
#endif

    // Nothing but this loop touches the evaluator while it runs, so the lists' sizes and
    // addresses are fixed for the whole run and can live in registers.
    const std::int8_t* const code = program.data();
    const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(program.size());
    RLocalVar* const variables = Variables.data();
    const std::size_t variableCount = Variables.size();
    const double* const constants = Constants.data();
    const std::size_t constantCount = Constants.size();
    RLocalArray* const arrays = Arrays.data();
    const std::size_t arrayCount = Arrays.size();

    // Positions and the stack depth are kept pointer-wide, and the stack is reached through
    // the evaluator itself, so that the loop's working set fits the callee-saved registers.
    std::ptrdiff_t top = 0;
    std::ptrdiff_t pos = 0;

    // Operands of an arithmetic result; a fault is judged from them and the result.
    double a = 0.0;
    double b = 0.0;
    double r = 0.0;

    auto element = [&](std::size_t arrayIndex, double subscript) -> double& {
        RLocalArray& array = arrays[arrayIndex];
        std::int32_t i;
        if (!NearestInt(subscript, i) || i < 1 || i > array.Size) [[unlikely]] {
            Warn(static_cast<int>(pos), "Invalid array index");
            i = 1;
        }
        if (static_cast<std::size_t>(i) > array.Data.size()) [[unlikely]]
            ThrowMalformed("array shorter than its size");
        return array.Data[static_cast<std::size_t>(i) - 1U];
    };
    // Out-of-line helpers get a copy of the position, so that the position itself never
    // has its address taken and stays in a register.
    auto reservedCell = [&](int kind) {
        int at = static_cast<int>(pos);
        double* const cell = ReservedCell(*this, kind, code, static_cast<int>(size), at);
        pos = at;
        return cell;
    };

#define STEP                                                                                       \
    ++pos;                                                                                         \
    if (pos >= size)                                                                               \
        goto finished;                                                                             \
    if (BreakRequest.load(std::memory_order_relaxed) != 0)                                         \
        goto interrupted;                                                                          \
    DISPATCH(code[pos])
#if ZT9_VM_COMPUTED_GOTO
#define NEXT                                                                                       \
    do {                                                                                           \
        STEP                                                                                       \
    } while (false)
#else
#define NEXT goto next_instruction
#endif
#define NEED(n)                                                                                    \
    if (top < (n)) [[unlikely]]                                                                    \
    ThrowMalformed(StackUnderflow)
#define ROOM()                                                                                     \
    if (top >= StackSize) [[unlikely]]                                                             \
    ThrowMalformed(StackOverflow)
#define BINARY()                                                                                   \
    NEED(2);                                                                                       \
    a = NOS;                                                                                       \
    b = TOS
#define UNARY()                                                                                    \
    NEED(1);                                                                                       \
    a = TOS
#define COMPARE(expr)                                                                              \
    NEED(2);                                                                                       \
    NOS = (expr) ? 1.0 : 0.0;                                                                      \
    --top;                                                                                         \
    NEXT
#define NOS Stack[static_cast<std::size_t>(top - 2)]
#define TOS Stack[static_cast<std::size_t>(top - 1)]
#define PUSH(value) Stack[static_cast<std::size_t>(top++)] = (value)
// The one fault check: a result that is not finite either carries an operand's infinity or
// NaN along, or is an overflow, a division by zero or an invalid operation, which ends the
// run before the stack changes. The result replaces the operation's arguments.
#define RESULT(arity)                                                                              \
    if (!std::isfinite(r)) [[unlikely]]                                                            \
        r = FaultCheckedResult(r, a, (arity) == 2 ? b : 0.0, (arity), code[pos]);                  \
    top -= (arity)-1;                                                                              \
    TOS = r;                                                                                       \
    NEXT
// Forward jumps continue at E + n, backward ones at E - n, E being the position after the
// operand; a forward jump to the end or beyond ends the run.
#define JUMP_FORWARD(n)                                                                            \
    if ((n) >= size - pos - 1)                                                                     \
        goto finished;                                                                             \
    pos += (n);                                                                                    \
    NEXT
#define JUMP_BACK(n)                                                                               \
    pos -= (n);                                                                                    \
    NEXT

    pos = -1;
    // StackTop follows the local top on every way out: end, break and exceptions alike.
    try {
#if !ZT9_VM_COMPUTED_GOTO
    next_instruction:
#endif
        STEP {
            CASE(ADD) {
                BINARY();
                r = a + b;
                RESULT(2);
            }
            CASE(SUB) {
                BINARY();
                r = a - b;
                RESULT(2);
            }
            CASE(MUL)
            CASE(AND) {
                BINARY();
                r = a * b;
                RESULT(2);
            }
            CASE(DIV) {
                BINARY();
                if (b == 0.0) [[unlikely]] {
                    Warn(static_cast<int>(pos), "divide by zero");
                    b = 1e-10;
                }
                r = a / b;
                RESULT(2);
            }
            CASE(POW) {
                BINARY();
                if (a < 0.0) [[unlikely]] {
                    Warn(static_cast<int>(pos), "invalid power");
                    a = 1e-10;
                }
                r = PowerRule(a, b);
                RESULT(2);
            }
            CASE(IPOW) {
                BINARY();
                r = IntegerPower(a, b);
                RESULT(2);
            }
            CASE(GT) {
                COMPARE(NOS > TOS);
            }
            CASE(GE) {
                COMPARE(NOS >= TOS);
            }
            CASE(EQ) {
                COMPARE(NOS == TOS);
            }
            CASE(LE) {
                COMPARE(NOS <= TOS);
            }
            CASE(LT) {
                COMPARE(NOS < TOS);
            }
            CASE(NE) {
                COMPARE(NOS != TOS);
            }
            CASE(NEAREQ) {
                // Compared as doubles so that values beyond the 32-bit range still compare by
                // their own nearest integers.
                COMPARE(NearestInteger(NOS) == NearestInteger(TOS));
            }
            CASE(OR) {
                NEED(2);
                NOS = BitwiseOr(NOS, TOS);
                --top;
                NEXT;
            }

            CASE(LOADVAR)
            CASE(LOADGLOBAL) {
                const std::size_t i = ListIndex(DecodeOperand(code, size, pos), variableCount,
                                                "variable outside the list");
                ROOM();
                PUSH(variables[i].Value);
                NEXT;
            }
            CASE(LOADCONST) {
                const std::size_t i = ListIndex(DecodeOperand(code, size, pos), constantCount,
                                                "constant outside the list");
                ROOM();
                PUSH(constants[i]);
                NEXT;
            }
            CASE(LOADELEM) {
                const std::size_t i =
                    ListIndex(DecodeOperand(code, size, pos), arrayCount, "array outside the list");
                NEED(1);
                TOS = element(i, TOS);
                NEXT;
            }

            CASE(STORE) {
                if (pos + 1 >= size) [[unlikely]]
                    ThrowMalformed("store target past the end of the code");
                const int target = code[++pos];
                if (target == StoreTarget::Variable || target == StoreTarget::Global) {
                    const std::size_t i = ListIndex(DecodeOperand(code, size, pos), variableCount,
                                                    "variable outside the list");
                    NEED(1);
                    variables[i].Value = TOS;
                    --top;
                } else if (target == StoreTarget::Element) {
                    const std::size_t i = ListIndex(DecodeOperand(code, size, pos), arrayCount,
                                                    "array outside the list");
                    NEED(2);
                    const double value = TOS;
                    element(i, NOS) = value;
                    // The subscript's slot takes the value too, so that an element assignment on
                    // an empty stack leaves its value in Stack[0] as the answer.
                    NOS = value;
                    top -= 2;
                } else {
                    double* const cell = reservedCell(target);
                    NEED(1);
                    *cell = TOS;
                    --top;
                }
                NEXT;
            }
            CASE(PRINT) {
                NEED(1);
                PrintValue(static_cast<int>(pos), TOS);
                --top;
                NEXT;
            }

            CASE(JUMP) {
                const int n = DecodeOperand(code, size, pos);
                if (n < 0) [[unlikely]]
                    ThrowMalformed("negative jump distance");
                JUMP_FORWARD(n);
            }
            CASE(JUMPFALSE) {
                const int n = DecodeOperand(code, size, pos);
                if (n < 0) [[unlikely]]
                    ThrowMalformed("negative jump distance");
                NEED(1);
                if (!(Stack[static_cast<std::size_t>(--top)] < 0.5))
                    NEXT;
                JUMP_FORWARD(n);
            }
            CASE(JUMPBACK) {
                const int n = DecodeOperand(code, size, pos);
                if (n < 0 || n > pos + 1) [[unlikely]]
                    ThrowMalformed("jump before the start of the code");
                JUMP_BACK(n);
            }
            CASE(JUMPBACKFALSE) {
                const int n = DecodeOperand(code, size, pos);
                if (n < 0 || n > pos + 1) [[unlikely]]
                    ThrowMalformed("jump before the start of the code");
                NEED(1);
                if (!(Stack[static_cast<std::size_t>(--top)] < 0.5))
                    NEXT;
                JUMP_BACK(n);
            }

            CASE(CALL) {
                if (pos + 1 >= size) [[unlikely]]
                    ThrowMalformed("intrinsic past the end of the code");
                switch (code[++pos]) {
                case Intrinsic::AINT:
                    UNARY();
                    r = Truncate(a);
                    RESULT(1);
                case Intrinsic::ANINT:
                    UNARY();
                    r = Anint(a);
                    RESULT(1);
                case Intrinsic::ABS:
                    UNARY();
                    r = a < 0.0 ? -a : a;
                    RESULT(1);
                case Intrinsic::SIGN:
                    BINARY();
                    r = Sign(a, b);
                    RESULT(2);
                case Intrinsic::MOD:
                    BINARY();
                    if (b == 0.0) [[unlikely]] {
                        Warn(static_cast<int>(pos), "MOD divide by zero");
                        b = 1.0;
                    }
                    r = Modulo(a, b);
                    RESULT(2);
                case Intrinsic::DIM:
                    BINARY();
                    r = Dim(a, b);
                    RESULT(2);
                case Intrinsic::MAX:
                    BINARY();
                    r = a > b ? a : b;
                    RESULT(2);
                case Intrinsic::MIN:
                    BINARY();
                    r = a < b ? a : b;
                    RESULT(2);
                case Intrinsic::SQRT:
                    UNARY();
                    if (a < 0.0) [[unlikely]] {
                        Warn(static_cast<int>(pos), "SQRT negative argument");
                        a = 0.0;
                    }
                    r = std::sqrt(a);
                    RESULT(1);
                case Intrinsic::EXP:
                    UNARY();
                    r = std::exp(a);
                    RESULT(1);
                case Intrinsic::LOG:
                    UNARY();
                    if (a < 1e-10) [[unlikely]] {
                        Warn(static_cast<int>(pos), "LOG negative or zero argument");
                        a = 1e-10;
                    }
                    r = std::log(a);
                    RESULT(1);
                case Intrinsic::LOG10:
                    UNARY();
                    if (a < 1e-10) [[unlikely]] {
                        Warn(static_cast<int>(pos), "LOG10 negative or zero argument");
                        a = 1e-10;
                    }
                    r = std::log10(a);
                    RESULT(1);
                case Intrinsic::SIN:
                    UNARY();
                    r = std::sin(a);
                    RESULT(1);
                case Intrinsic::COS:
                    UNARY();
                    r = std::cos(a);
                    RESULT(1);
                case Intrinsic::TAN:
                    UNARY();
                    r = std::tan(a);
                    RESULT(1);
                case Intrinsic::ASIN:
                    UNARY();
                    if (a < -1.0 || a > 1.0) [[unlikely]] {
                        Warn(static_cast<int>(pos), "ASIN invalid argument");
                        a = a < 0.0 ? -1.0 : 1.0;
                    }
                    r = std::asin(a);
                    RESULT(1);
                case Intrinsic::ACOS:
                    UNARY();
                    if (a < -1.0 || a > 1.0) [[unlikely]] {
                        Warn(static_cast<int>(pos), "ACOS invalid argument");
                        a = a < 0.0 ? -1.0 : 1.0;
                    }
                    r = std::acos(a);
                    RESULT(1);
                case Intrinsic::ATAN:
                    UNARY();
                    r = std::atan(a);
                    RESULT(1);
                case Intrinsic::ATAN2:
                    BINARY();
                    r = std::atan2(a, b);
                    RESULT(2);
                case Intrinsic::SINH:
                    UNARY();
                    r = std::sinh(a);
                    RESULT(1);
                case Intrinsic::COSH:
                    UNARY();
                    r = std::cosh(a);
                    RESULT(1);
                case Intrinsic::TANH:
                    UNARY();
                    r = std::tanh(a);
                    RESULT(1);
                default:
                    NEXT;
                }
                NEXT;
            }

            OTHER_BYTES {
                double* const cell = reservedCell(code[pos]);
                ROOM();
                PUSH(*cell);
                NEXT;
            }
        }

    } catch (...) {
        StackTop = static_cast<std::int32_t>(top);
        throw;
    }
finished:
    StackTop = static_cast<std::int32_t>(top);
    return 0;
interrupted:
    StackTop = static_cast<std::int32_t>(top);
    return 1;

#undef STEP
#undef NEXT
#undef NEED
#undef ROOM
#undef BINARY
#undef UNARY
#undef COMPARE
#undef NOS
#undef TOS
#undef PUSH
#undef RESULT
#undef JUMP_FORWARD
#undef JUMP_BACK
}

#if ZT9_VM_COMPUTED_GOTO
#pragma GCC diagnostic pop
#endif
#undef DISPATCH
#undef CASE
#undef OTHER_BYTES
