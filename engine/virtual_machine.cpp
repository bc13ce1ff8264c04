#include "engine/c_format.h"
#include "engine/equation_eval.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

// The interpreter loop: one dense switch on the opcode byte, each case a few lines ending in
// NEXT. Everything that builds text, classifies a fault or throws lives in cold functions
// outside the loop.

#define COLD __attribute__((cold, noinline))

namespace {

using RFault = RFloatingPointFault::FaultKind;

[[noreturn]] COLD void ThrowMalformed(const char* what) {
    throw RMalformedCode(what);
}

// Nearest integer by floor(x + 0.5). False for NaN and for values whose nearest integer lies
// outside the 32-bit range, so that callers decide what such a value means.
inline bool NearestInt(double x, std::int32_t& out) {
    const double y = x + 0.5;
    if (!(y >= -2147483648.0 && y < 2147483648.0))
        return false;
    std::int32_t t = static_cast<std::int32_t>(y);
    if (static_cast<double>(t) > y)
        --t;
    out = t;
    return true;
}

// As NearestInt, but values beyond the 32-bit range give its nearest end. NaN is the
// caller's business.
inline std::int32_t NearestIntSaturated(double x) {
    std::int32_t n;
    if (NearestInt(x, n))
        return n;
    return x < 0.0 ? std::numeric_limits<std::int32_t>::min()
                   : std::numeric_limits<std::int32_t>::max();
}

// |base| ... by repeated squaring, squaring only while bits remain so that no intermediate
// exceeds the final magnitude.
double PositivePower(double base, std::uint64_t n) {
    double result = 1.0;
    while (n != 0) {
        if (n & 1U)
            result *= base;
        n >>= 1U;
        if (n != 0)
            base *= base;
    }
    return result;
}

// A negative exponent takes the reciprocal of the positive power. When that power overflows
// from a finite base, the infinity is returned as it is so that the run reports the overflow
// that the reciprocal would hide; a power that underflows to 0 gives 1/0, a division by zero.
double PowerBySquaring(double base, std::int64_t exponent) {
    const std::uint64_t n = exponent < 0 ? 0U - static_cast<std::uint64_t>(exponent)
                                         : static_cast<std::uint64_t>(exponent);
    const double p = PositivePower(base, n);
    if (exponent >= 0 || (std::isinf(p) && std::isfinite(base)))
        return p;
    return 1.0 / p;
}

inline bool IsSquaringExponent(double e) {
    return e == std::trunc(e) && std::fabs(e) <= 2147483647.0;
}

double PowerRule(double base, double exponent) {
    if (IsSquaringExponent(exponent))
        return PowerBySquaring(base, static_cast<std::int64_t>(exponent));
    if (base == 0.0)
        return 0.0;
    const double t = exponent * std::log(base);
    // An overflowing product is an overflow even when exp() would turn it into 0.
    if (!std::isfinite(t) && std::isfinite(base) && std::isfinite(exponent))
        return HUGE_VAL;
    return std::exp(t);
}

// Called when an arithmetic result r is not finite. Operands a (and b when arity is 2) are
// the ones the operation used, after any substitution; for IPOW b is the integer exponent.
// op is the byte the machine stands on: the opcode, or the sub-operation of CALL.
// Returns r when it merely carries an infinity or NaN that was already an operand; taking the
// result back from here keeps it out of memory on the hot path.
COLD double FaultCheckedResult(double r, double a, double b, int arity, int op) {
    const bool finiteOperands = std::isfinite(a) && (arity < 2 || std::isfinite(b));
    if (finiteOperands) {
        if (std::isnan(r))
            throw RFloatingPointFault(RFault::InvalidOperation);
        const bool squaring = op == Op::IPOW || (op == Op::POW && IsSquaringExponent(b));
        if (squaring && b < 0.0 && !std::isinf(PositivePower(a, static_cast<std::uint64_t>(-b))))
            throw RFloatingPointFault(RFault::DivisionByZero);
        throw RFloatingPointFault(RFault::Overflow);
    }
    const bool nanOperand = std::isnan(a) || (arity == 2 && std::isnan(b));
    if (std::isnan(r) && !nanOperand)
        throw RFloatingPointFault(RFault::InvalidOperation);
    return r;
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

COLD void REquationEval::Warn(int pointer, const char* text) {
    // Once the list is full the line would be dropped anyway; only the count changes.
    if (Messages.size() < MaxMessages)
        AddMessage(CFormat("? WARNING   Group:%2d Pointer:%06d %s", CurrentGroup, pointer, text));
    else
        AddMessage(QString());
    CountWarning();
}

COLD void REquationEval::PrintValue(int pointer, double value) {
    if (Messages.size() < MaxMessages)
        AddMessage(CFormat(">DEBUG_INFO Group:%2d Pointer:%06d Value:%15.8E", CurrentGroup, pointer,
                           value));
    else
        AddMessage(QString());
}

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

int REquationEval::Run() {
    StackTop = 0;
    const ByteCode& program = Groups.at(static_cast<std::size_t>(CurrentGroup)).Code;
    if (program.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        ThrowMalformed("code longer than the 32-bit position range");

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
                if (std::isnan(b)) {
                    r = b;
                } else {
                    b = NearestIntSaturated(b);
                    r = PowerBySquaring(a, static_cast<std::int64_t>(b));
                }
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
                COMPARE(std::floor(NOS + 0.5) == std::floor(TOS + 0.5));
            }
            CASE(OR) {
                NEED(2);
                if (std::isnan(NOS) || std::isnan(TOS))
                    NOS = std::isnan(NOS) ? NOS : TOS;
                else
                    NOS = static_cast<double>(NearestIntSaturated(NOS) | NearestIntSaturated(TOS));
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
                    r = std::trunc(a);
                    RESULT(1);
                case Intrinsic::ANINT:
                    UNARY();
                    r = a >= 0.0 ? std::trunc(a + 0.5) : -std::trunc(0.5 - a);
                    RESULT(1);
                case Intrinsic::ABS:
                    UNARY();
                    r = a < 0.0 ? -a : a;
                    RESULT(1);
                case Intrinsic::SIGN:
                    BINARY();
                    r = a * b < 0.0 ? -a : a;
                    RESULT(2);
                case Intrinsic::MOD:
                    BINARY();
                    if (b == 0.0) [[unlikely]] {
                        Warn(static_cast<int>(pos), "MOD divide by zero");
                        b = 1.0;
                    }
                    r = a - std::trunc(a / b) * b;
                    RESULT(2);
                case Intrinsic::DIM: {
                    BINARY();
                    const double d = a - b;
                    // An overflowing difference must reach the fault check, not become 0.
                    r = d < 0.0 && d > -HUGE_VAL ? 0.0 : d;
                    RESULT(2);
                }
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
