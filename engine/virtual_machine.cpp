#include "engine/c_format.h"
#include "engine/equation_eval.h"

#include <cmath>
#include <cstdint>
#include <limits>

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
// Returns when the result merely carries an infinity or NaN that was already an operand.
COLD void RaiseIfFault(double r, double a, double b, int arity, int op) {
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
// byte. Single-byte operands (values 0..99) are decoded inline.
inline int DecodeOperand(const std::int8_t* code, int size, int& position) {
    if (position + 1 >= size) [[unlikely]]
        ThrowMalformed("operand runs past the end of the code");
    const int b = code[position + 1];
    if (b <= 0) [[likely]] {
        ++position;
        return -b - 1;
    }
    return ReadOperand(code, size, position);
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

int REquationEval::Run() {
    StackTop = 0;
    const ByteCode& program = Groups.at(static_cast<std::size_t>(CurrentGroup)).Code;
    if (program.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        ThrowMalformed("code longer than the 32-bit position range");

    // Nothing but this loop touches the evaluator while it runs, so the lists' sizes and
    // addresses are fixed for the whole run and can live in registers.
    const std::int8_t* const code = program.data();
    const int size = static_cast<int>(program.size());
    double* const stack = Stack.data();
    RLocalVar* const variables = Variables.data();
    const std::size_t variableCount = Variables.size();
    const double* const constants = Constants.data();
    const std::size_t constantCount = Constants.size();
    RLocalArray* const arrays = Arrays.data();
    const std::size_t arrayCount = Arrays.size();

    int top = 0;
    int pos = 0;
    // StackTop follows the local top on every way out: end, break and exceptions alike.
    struct StackTopWriteBack {
        std::int32_t& Field;
        const int& Local;
        ~StackTopWriteBack() { Field = Local; }
    } writeBack{StackTop, top};

    // Operands of an arithmetic result; a fault is judged from them and the result.
    double a = 0.0;
    double b = 0.0;
    double r = 0.0;
    int arity = 2;

    auto element = [&](std::size_t arrayIndex, double subscript) -> double& {
        RLocalArray& array = arrays[arrayIndex];
        std::int32_t i;
        if (!NearestInt(subscript, i) || i < 1 || i > array.Size) [[unlikely]] {
            Warn(pos, "Invalid array index");
            i = 1;
        }
        if (static_cast<std::size_t>(i) > array.Data.size()) [[unlikely]]
            ThrowMalformed("array shorter than its size");
        return array.Data[static_cast<std::size_t>(i) - 1U];
    };

#define NEXT break
#define NEED(n)                                                                                    \
    if (top < (n)) [[unlikely]]                                                                    \
    ThrowMalformed(StackUnderflow)
#define ROOM()                                                                                     \
    if (top >= StackSize) [[unlikely]]                                                             \
    ThrowMalformed(StackOverflow)
#define BINARY()                                                                                   \
    NEED(2);                                                                                       \
    a = stack[top - 2];                                                                            \
    b = stack[top - 1];                                                                            \
    arity = 2
#define UNARY()                                                                                    \
    NEED(1);                                                                                       \
    a = stack[top - 1];                                                                            \
    arity = 1
#define COMPARE(expr)                                                                              \
    NEED(2);                                                                                       \
    stack[top - 2] = (expr) ? 1.0 : 0.0;                                                           \
    --top;                                                                                         \
    NEXT
#define NOS stack[top - 2]
#define TOS stack[top - 1]

    for (;; ++pos) {
        if (pos >= size)
            return 0;
        if (BreakRequest.load(std::memory_order_relaxed) != 0)
            return 1;
        const int op = code[pos];
        switch (static_cast<std::uint8_t>(op)) {
        case Op::ADD:
            BINARY();
            r = a + b;
            goto arithmetic_result;
        case Op::SUB:
            BINARY();
            r = a - b;
            goto arithmetic_result;
        case Op::MUL:
        case Op::AND:
            BINARY();
            r = a * b;
            goto arithmetic_result;
        case Op::DIV:
            BINARY();
            if (b == 0.0) [[unlikely]] {
                Warn(pos, "divide by zero");
                b = 1e-10;
            }
            r = a / b;
            goto arithmetic_result;
        case Op::POW:
            BINARY();
            if (a < 0.0) [[unlikely]] {
                Warn(pos, "invalid power");
                a = 1e-10;
            }
            r = PowerRule(a, b);
            goto arithmetic_result;
        case Op::IPOW:
            BINARY();
            if (std::isnan(b)) {
                r = b;
            } else {
                b = NearestIntSaturated(b);
                r = PowerBySquaring(a, static_cast<std::int64_t>(b));
            }
            goto arithmetic_result;
        case Op::GT:
            COMPARE(NOS > TOS);
        case Op::GE:
            COMPARE(NOS >= TOS);
        case Op::EQ:
            COMPARE(NOS == TOS);
        case Op::LE:
            COMPARE(NOS <= TOS);
        case Op::LT:
            COMPARE(NOS < TOS);
        case Op::NE:
            COMPARE(NOS != TOS);
        case Op::NEAREQ:
            // Compared as doubles so that values beyond the 32-bit range still compare by
            // their own nearest integers.
            COMPARE(std::floor(NOS + 0.5) == std::floor(TOS + 0.5));
        case Op::OR:
            NEED(2);
            if (std::isnan(NOS) || std::isnan(TOS))
                NOS = std::isnan(NOS) ? NOS : TOS;
            else
                NOS = static_cast<double>(NearestIntSaturated(NOS) | NearestIntSaturated(TOS));
            --top;
            NEXT;

        case Op::LOADVAR:
        case Op::LOADGLOBAL: {
            const std::size_t i = ListIndex(DecodeOperand(code, size, pos), variableCount,
                                            "variable outside the list");
            ROOM();
            stack[top++] = variables[i].Value;
            NEXT;
        }
        case Op::LOADCONST: {
            const std::size_t i = ListIndex(DecodeOperand(code, size, pos), constantCount,
                                            "constant outside the list");
            ROOM();
            stack[top++] = constants[i];
            NEXT;
        }
        case Op::LOADELEM: {
            const std::size_t i =
                ListIndex(DecodeOperand(code, size, pos), arrayCount, "array outside the list");
            NEED(1);
            TOS = element(i, TOS);
            NEXT;
        }

        case Op::STORE: {
            if (pos + 1 >= size) [[unlikely]]
                ThrowMalformed("store target past the end of the code");
            const int target = code[++pos];
            if (target == StoreTarget::Variable || target == StoreTarget::Global) {
                const std::size_t i = ListIndex(DecodeOperand(code, size, pos), variableCount,
                                                "variable outside the list");
                NEED(1);
                variables[i].Value = stack[--top];
            } else if (target == StoreTarget::Element) {
                const std::size_t i =
                    ListIndex(DecodeOperand(code, size, pos), arrayCount, "array outside the list");
                NEED(2);
                const double value = TOS;
                element(i, NOS) = value;
                // The subscript's slot takes the value too, so that an element assignment on
                // an empty stack leaves its value in Stack[0] as the answer.
                NOS = value;
                top -= 2;
            } else {
                double* const cell = ReservedCell(*this, target, code, size, pos);
                NEED(1);
                *cell = stack[--top];
            }
            NEXT;
        }
        case Op::PRINT:
            NEED(1);
            PrintValue(pos, TOS);
            --top;
            NEXT;

        case Op::JUMP:
        case Op::JUMPFALSE: {
            const int n = DecodeOperand(code, size, pos);
            if (n < 0) [[unlikely]]
                ThrowMalformed("negative jump distance");
            if (op == Op::JUMPFALSE) {
                NEED(1);
                if (!(stack[--top] < 0.5))
                    NEXT;
            }
            if (n >= size - pos - 1)
                return 0;
            pos += n;
            NEXT;
        }
        case Op::JUMPBACK:
        case Op::JUMPBACKFALSE: {
            const int n = DecodeOperand(code, size, pos);
            if (n < 0 || n > pos + 1) [[unlikely]]
                ThrowMalformed("jump before the start of the code");
            if (op == Op::JUMPBACKFALSE) {
                NEED(1);
                if (!(stack[--top] < 0.5))
                    NEXT;
            }
            pos -= n;
            NEXT;
        }

        case Op::CALL: {
            if (pos + 1 >= size) [[unlikely]]
                ThrowMalformed("intrinsic past the end of the code");
            switch (code[++pos]) {
            case Intrinsic::AINT:
                UNARY();
                r = std::trunc(a);
                goto arithmetic_result;
            case Intrinsic::ANINT:
                UNARY();
                r = a >= 0.0 ? std::trunc(a + 0.5) : -std::trunc(0.5 - a);
                goto arithmetic_result;
            case Intrinsic::ABS:
                UNARY();
                r = a < 0.0 ? -a : a;
                goto arithmetic_result;
            case Intrinsic::SIGN:
                BINARY();
                r = a * b < 0.0 ? -a : a;
                goto arithmetic_result;
            case Intrinsic::MOD:
                BINARY();
                if (b == 0.0) [[unlikely]] {
                    Warn(pos, "MOD divide by zero");
                    b = 1.0;
                }
                r = a - std::trunc(a / b) * b;
                goto arithmetic_result;
            case Intrinsic::DIM: {
                BINARY();
                const double d = a - b;
                // An overflowing difference must reach the fault check, not become 0.
                r = d < 0.0 && d > -HUGE_VAL ? 0.0 : d;
                goto arithmetic_result;
            }
            case Intrinsic::MAX:
                BINARY();
                r = a > b ? a : b;
                goto arithmetic_result;
            case Intrinsic::MIN:
                BINARY();
                r = a < b ? a : b;
                goto arithmetic_result;
            case Intrinsic::SQRT:
                UNARY();
                if (a < 0.0) [[unlikely]] {
                    Warn(pos, "SQRT negative argument");
                    a = 0.0;
                }
                r = std::sqrt(a);
                goto arithmetic_result;
            case Intrinsic::EXP:
                UNARY();
                r = std::exp(a);
                goto arithmetic_result;
            case Intrinsic::LOG:
                UNARY();
                if (a < 1e-10) [[unlikely]] {
                    Warn(pos, "LOG negative or zero argument");
                    a = 1e-10;
                }
                r = std::log(a);
                goto arithmetic_result;
            case Intrinsic::LOG10:
                UNARY();
                if (a < 1e-10) [[unlikely]] {
                    Warn(pos, "LOG10 negative or zero argument");
                    a = 1e-10;
                }
                r = std::log10(a);
                goto arithmetic_result;
            case Intrinsic::SIN:
                UNARY();
                r = std::sin(a);
                goto arithmetic_result;
            case Intrinsic::COS:
                UNARY();
                r = std::cos(a);
                goto arithmetic_result;
            case Intrinsic::TAN:
                UNARY();
                r = std::tan(a);
                goto arithmetic_result;
            case Intrinsic::ASIN:
                UNARY();
                if (a < -1.0 || a > 1.0) [[unlikely]] {
                    Warn(pos, "ASIN invalid argument");
                    a = a < 0.0 ? -1.0 : 1.0;
                }
                r = std::asin(a);
                goto arithmetic_result;
            case Intrinsic::ACOS:
                UNARY();
                if (a < -1.0 || a > 1.0) [[unlikely]] {
                    Warn(pos, "ACOS invalid argument");
                    a = a < 0.0 ? -1.0 : 1.0;
                }
                r = std::acos(a);
                goto arithmetic_result;
            case Intrinsic::ATAN:
                UNARY();
                r = std::atan(a);
                goto arithmetic_result;
            case Intrinsic::ATAN2:
                BINARY();
                r = std::atan2(a, b);
                goto arithmetic_result;
            case Intrinsic::SINH:
                UNARY();
                r = std::sinh(a);
                goto arithmetic_result;
            case Intrinsic::COSH:
                UNARY();
                r = std::cosh(a);
                goto arithmetic_result;
            case Intrinsic::TANH:
                UNARY();
                r = std::tanh(a);
                goto arithmetic_result;
            default:
                NEXT;
            }
            NEXT;
        }

        default: {
            double* const cell = ReservedCell(*this, op, code, size, pos);
            ROOM();
            stack[top++] = *cell;
            NEXT;
        }
        }
        continue;

    arithmetic_result:
        // The one fault check: a result that is not finite either carries an operand's
        // infinity or NaN along, or is an overflow, a division by zero or an invalid
        // operation, which ends the run before the stack changes.
        if (!std::isfinite(r)) [[unlikely]]
            RaiseIfFault(r, a, b, arity, op);
        top -= arity - 1;
        stack[top - 1] = r;
    }

#undef NEXT
#undef NEED
#undef ROOM
#undef BINARY
#undef UNARY
#undef COMPARE
#undef NOS
#undef TOS
}
