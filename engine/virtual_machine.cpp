#include "engine/c_format.h"
#include "engine/decoded_program.h"
#include "engine/equation_eval.h"
#include "engine/vm_arithmetic.h"

#include <QScopeGuard>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

// Run decodes the group's code once (RDecodedProgram) and executes the decoded instructions
// in one loop: one case per row of the opcode table and per fused row, each a few lines ending
// in NEXT, with the stack top in a local pointer and the two values on top of the stack in
// locals of their own. The cases of the operators and intrinsics, plain and fused, are
// generated from lists that write each operation's result once, and the fused cases from the
// same families of operations as the fused rows. The decoder has proven every operand, jump
// target and stack depth, and refuses code it cannot prove before anything runs, so the cases
// check nothing but the arithmetic. Text building, fault classification and throwing live in
// cold functions outside the loop.
//
// A call pushes a frame and continues at the first instruction of the macro's unit, in a part of
// the stack that begins at the caller's top; the END of a called unit returns. Frames are the
// only thing a call checks: the stack block holds every part that MaxCallDepth frames can need.

using namespace VmArithmetic;

// The checking build compares the stack pointer with the depth the decoder proved, at the entry
// of every instruction, fused or not.
#ifndef ZT9_VM_CHECK_STACK
#ifdef NDEBUG
#define ZT9_VM_CHECK_STACK 0
#else
#define ZT9_VM_CHECK_STACK 1
#endif
#endif

namespace {

using RFault = RFloatingPointFault::FaultKind;

// 0-based element of a subscript by its nearest integer, or -1 when that lies outside
// 1..size (NaN included). y >= 1 makes truncation the floor.
inline std::ptrdiff_t ElementIndex(double subscript, std::int32_t size) {
    const double y = subscript + 0.5;
    if (!(y >= 1.0 && y < Int32Bound)) [[unlikely]]
        return -1;
    const auto i = static_cast<std::int32_t>(y);
    return i <= size ? i - 1 : -1;
}

// Each operation's result, written once: its plain case and every fused case that runs it
// compute it here. a is NOS and b is TOS, after the row's guard; an operation of one argument
// takes TOS as a. X(row, result).
#define ZT9_ARITHMETIC(X)                                                                          \
    X(ADD, a + b)                                                                                  \
    X(SUB, a - b)                                                                                  \
    X(MUL, (a * b))                                                                                \
    X(DIV, a / b)                                                                                  \
    X(POW, PowerRule(a, b))                                                                        \
    X(IPOW, IntegerPower(a, b))                                                                    \
    X(SIGN, Sign(a, b))                                                                            \
    X(MOD, Modulo(a, b))                                                                           \
    X(DIM, Dim(a, b))                                                                              \
    X(MAX, a > b ? a : b)                                                                          \
    X(MIN, a < b ? a : b)                                                                          \
    X(ATAN2, std::atan2(a, b))
// NEAREQ compares as doubles so that values beyond the 32-bit range still compare by their own
// nearest integers.
#define ZT9_COMPARISONS(X)                                                                         \
    X(GT, a > b)                                                                                   \
    X(GE, a >= b)                                                                                  \
    X(EQ, a == b)                                                                                  \
    X(LE, a <= b)                                                                                  \
    X(LT, a < b)                                                                                   \
    X(NE, a != b)                                                                                  \
    X(NEAREQ, NearestInteger(a) == NearestInteger(b))
#define ZT9_FUNCTIONS(X)                                                                           \
    X(AINT, Truncate(a))                                                                           \
    X(ANINT, Anint(a))                                                                             \
    X(ABS, a < 0.0 ? -a : a)                                                                       \
    X(SQRT, std::sqrt(a))                                                                          \
    X(EXP, std::exp(a))                                                                            \
    X(LOG, std::log(a))                                                                            \
    X(LOG10, std::log10(a))                                                                        \
    X(SIN, std::sin(a))                                                                            \
    X(COS, std::cos(a))                                                                            \
    X(TAN, std::tan(a))                                                                            \
    X(ASIN, std::asin(a))                                                                          \
    X(ACOS, std::acos(a))                                                                          \
    X(ATAN, std::atan(a))                                                                          \
    X(SINH, std::sinh(a))                                                                          \
    X(COSH, std::cosh(a))                                                                          \
    X(TANH, std::tanh(a))

// The lists as functions of the row, so that a case names its operation once, by the token
// that names the case; a row in no list has no function, and a case that asks for one does not
// compile.
template <ROp Operation>
double Arithmetic(double a, double b) = delete;
template <ROp Operation>
bool Holds(double a, double b) = delete;
template <ROp Operation>
double Function(double a) = delete;
#define ZT9_DEFINE_ARITHMETIC(name, result)                                                        \
    template <>                                                                                    \
    inline double Arithmetic<ROp::name>(double a, double b) {                                      \
        return result;                                                                             \
    }
#define ZT9_DEFINE_COMPARISON(name, result)                                                        \
    template <>                                                                                    \
    inline bool Holds<ROp::name>(double a, double b) {                                             \
        return result;                                                                             \
    }
#define ZT9_DEFINE_FUNCTION(name, result)                                                          \
    template <>                                                                                    \
    inline double Function<ROp::name>(double a) {                                                  \
        return result;                                                                             \
    }
ZT9_ARITHMETIC(ZT9_DEFINE_ARITHMETIC)
ZT9_COMPARISONS(ZT9_DEFINE_COMPARISON)
ZT9_FUNCTIONS(ZT9_DEFINE_FUNCTION)
#undef ZT9_DEFINE_ARITHMETIC
#undef ZT9_DEFINE_COMPARISON
#undef ZT9_DEFINE_FUNCTION

// A guarded operation's check and substitute, as its row in the opcode table states them; an
// unguarded row's check never fails.
template <ROp Operation>
constexpr bool GuardFails(double x) {
    constexpr ROpInfo Row = InfoOf(Operation);
    if constexpr (Row.Guard == RGuard::None)
        return false;
    else if constexpr (Row.Guard == RGuard::ZeroDivisor)
        return x == 0.0;
    else if constexpr (Row.Guard == RGuard::NegativeBase)
        return x < 0.0;
    else if constexpr (Row.Guard == RGuard::BelowSubstitute)
        return x < Row.Substitute;
    else if constexpr (Row.Guard == RGuard::OutsideUnit)
        return x < -Row.Substitute || x > Row.Substitute;
    else
        static_assert(Row.Guard == RGuard::None, "no scalar guard on this row");
}

template <ROp Operation>
constexpr double Substituted(double x) {
    constexpr ROpInfo Row = InfoOf(Operation);
    if constexpr (Row.Guard == RGuard::OutsideUnit)
        return x < 0.0 ? -Row.Substitute : Row.Substitute;
    else
        return Row.Substitute;
}

// True for the rows whose guard fails only on arguments that make the unguarded result infinite
// or NaN: a zero divisor (x / 0, and MOD's quotient), the square root of a negative number, the
// arc sine and cosine outside -1..1. They test their guard on the fault check's cold path, where
// the result says that the argument may need it, and compute again with the substitute; the
// warning comes first all the same, and the fault check judges the second result.
template <ROp Operation>
inline constexpr bool GuardSeenInResult =
    Operation == ROp::DIV || Operation == ROp::MOD || Operation == ROp::SQRT ||
    Operation == ROp::ASIN || Operation == ROp::ACOS;

// True for the rows whose guard judges NOS rather than TOS.
template <ROp Operation>
inline constexpr bool GuardsNos = InfoOf(Operation).Guard == RGuard::NegativeBase;

// 0-based element that replaces a subscript outside the array.
template <ROp Operation>
constexpr std::ptrdiff_t SubstituteElement() {
    static_assert(InfoOf(Operation).Guard == RGuard::ArrayIndex);
    return static_cast<std::ptrdiff_t>(InfoOf(Operation).Substitute) - 1;
}

#if ZT9_VM_CHECK_STACK
[[noreturn]] ZT9_COLD void StackCheckFailed(std::ptrdiff_t depth, const RDecodedInstruction& in) {
    std::fprintf(stderr, "stack depth %td where the decoder proved %d, at byte %d (%s)\n", depth,
                 in.Depth, in.Pointer, NameOf(in.Op));
    std::abort();
}
#endif

} // namespace

ZT9_COLD double VmArithmetic::FaultCheckedResult(double r, double a, double b, int arity, ROp op) {
    if (op == ROp::IPOW)
        b = IntegerExponent(b);
    const bool finiteOperands = std::isfinite(a) && (arity < 2 || std::isfinite(b));
    if (finiteOperands) {
        if (std::isnan(r))
            throw RFloatingPointFault(RFault::InvalidOperation);
        // A negative exponent divides 1 by the positive power. Only a power of 0 makes that a
        // division by zero: a power that is merely tiny (1E-310, 0.5^1024) has a reciprocal
        // beyond the range, an overflow as 1/1E-310 is. A power that underflowed to 0 divides
        // by zero as the division itself would.
        const bool squaring = op == ROp::IPOW || (op == ROp::POW && IsSquaringExponent(b));
        if (squaring && b < 0.0 && PositivePower(a, static_cast<std::uint64_t>(-b)) == 0.0)
            throw RFloatingPointFault(RFault::DivisionByZero);
        throw RFloatingPointFault(RFault::Overflow);
    }
    const bool nanOperand = std::isnan(a) || (arity == 2 && std::isnan(b));
    if (std::isnan(r) && !nanOperand)
        throw RFloatingPointFault(RFault::InvalidOperation);
    return r;
}

QString REquationEval::CalledMacroSuffix(const RCallFrame* frame, int unit) const {
    if (frame == Frames.get())
        return QString();
    return QStringLiteral(" in ") + UnitName(unit);
}

int REquationEval::UnitOf(const RCallFrame* frame) const {
    return frame == Frames.get() ? 0 : Decoded->UnitAt(frame->Return->Target);
}

QString REquationEval::UnitName(int unit) const {
    return CurrentCodeGroup().UnitName(unit);
}

std::int32_t REquationEval::LineOf(int unit, int pointer) const {
    return CurrentCodeGroup().UnitLines(unit).LineAt(pointer);
}

void REquationEval::AddRunMessage(const QString& text, int pointer, const RCallFrame* frame) {
    const int unit = UnitOf(frame);
    const QString macro = UnitName(unit);
    const std::int32_t lineIndex = LineOf(unit, pointer);
    const QString line = text + CalledMacroSuffix(frame, unit);
    AddMessage(line, macro, lineIndex);
    if (Trace != nullptr) {
        RTraceStep step;
        step.Kind = RTraceStep::RKind::Message;
        step.Depth = static_cast<int>(frame - Frames.get());
        step.Macro = macro;
        step.Line = lineIndex;
        step.Text = line;
        Trace->Traced(step);
    }
}

ZT9_COLD void REquationEval::Warn(int pointer, const char* text, const RCallFrame* frame) {
    // Once the list is full the line would be dropped anyway, and only the count changes,
    // unless a trace is told of it.
    if (Messages.size() < MaxMessages || Trace != nullptr)
        AddRunMessage(CFormat("? WARNING   Group:%2d Pointer:%06d %s", CurrentGroup, pointer, text),
                      pointer, frame);
    else
        AddMessage(QString());
    CountWarning();
}

ZT9_COLD void REquationEval::PrintValue(int pointer, double value, const RCallFrame* frame) {
    // A trace tells the value at the statement's TRACE, not as a message.
    if (Messages.size() < MaxMessages) {
        const int unit = UnitOf(frame);
        AddMessage(CFormat(">DEBUG_INFO Group:%2d Pointer:%06d Value:%15.8E", CurrentGroup, pointer,
                           value) +
                       CalledMacroSuffix(frame, unit),
                   UnitName(unit), LineOf(unit, pointer));
    } else {
        AddMessage(QString());
    }
}

ZT9_COLD void REquationEval::TraceStep(const RDecodedInstruction* ip, const double* sp,
                                       const RCallFrame* frame) {
    RTraceStep step;
    step.Kind = static_cast<RTraceStep::RKind>(ip->Arguments);
    step.Depth = static_cast<int>(frame - Frames.get());
    const int unit = UnitOf(frame);
    step.Macro = UnitName(unit);
    step.Line = LineOf(unit, ip->Pointer);
    switch (step.Kind) {
    case RTraceStep::RKind::Call: {
        // The call stands right behind its TRACE, with its arguments on the stack.
        const RDecodedInstruction& call = ip[1];
        step.Callee = UnitName(Decoded->UnitAt(call.Target));
        step.Arguments = std::span<const double>(sp - call.Arguments, call.Arguments);
        break;
    }
    case RTraceStep::RKind::Answer:
        step.Value = *frame->Part();
        break;
    default:
        // What the next instruction stores, tests, prints or drops is TOS.
        step.Value = ip->Depth > 0 ? sp[-1] : 0.0;
        break;
    }
    Trace->Traced(step);
}

ZT9_COLD double REquationEval::MissingArgument(int pointer, const RCallFrame* frame) {
    Warn(pointer, InfoOf(ROp::LOADARG).Warning, frame);
    return InfoOf(ROp::LOADARG).Substitute;
}

ZT9_COLD void REquationEval::CallTooDeep(int pointer, const RCallFrame* frame) {
    AddRunMessage(CFormat("? ERROR     Group:%2d Pointer:%06d calls nested deeper than %d",
                          CurrentGroup, pointer, MaxCallDepth),
                  pointer, frame);
}

std::int32_t REquationEval::FirstPartTop(const double* sp, const RCallFrame* frame) const {
    // Inside a call, the first part ends where the outermost call's own part begins.
    const double* top = frame == Frames.get() ? sp : Frames[1].Part();
    return static_cast<std::int32_t>(top - Stack.data());
}

int REquationEval::Run() {
    Running.store(true, std::memory_order_release);
    const auto ran = qScopeGuard([this] { Running.store(false, std::memory_order_release); });
    StackTop = 0;
    const ByteCode& program = CurrentCode();
    if (program.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw RMalformedCode("code longer than the 32-bit position range");
    Decoded->Decode(*this, program);
    Frames[0] = RCallFrame{nullptr, Stack.data(), 0};
    return RunDecoded();
}

// The dispatch compiles two ways: with GCC and Clang as threaded code through the label
// addresses stored in the instructions, elsewhere as a dense switch. Both spell a case
// CASE(name) and end it with NEXT, or with JUMP_TO for a jump. The BreakRequest poll is
// written once, in POLL, and runs before the first instruction, on every jump taken and on
// every call: only a jump back or a call can make a program run on, and no case loops without
// bound, so every endless loop or recursion still stops within one pass of its body, while
// straight-line instructions pay nothing.
#ifndef ZT9_VM_COMPUTED_GOTO
#if defined(__GNUC__)
#define ZT9_VM_COMPUTED_GOTO 1
#else
#define ZT9_VM_COMPUTED_GOTO 0
#endif
#endif

#define POLL                                                                                       \
    if (BreakRequest.load(std::memory_order_relaxed) != 0) [[unlikely]]                            \
        goto interrupted;
#if ZT9_VM_COMPUTED_GOTO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#define DISPATCH goto * ip->Handler
#define CASE_UNPOLLED(name) L_##name:
#define LABEL_ADDRESS(name, first, second, operand, effect, guard, substitute, warning, case_)     \
    &&L_##case_,
#define FUSED_LABEL_ADDRESS(name, first, second) &&L_##name,
#else
#define DISPATCH goto dispatch
#define CASE_UNPOLLED(name) case ROp::name:
#endif
#if ZT9_VM_CHECK_STACK
#define STACK_CHECK                                                                                \
    if (sp - fp->Part() != ip->Depth) [[unlikely]]                                                 \
        StackCheckFailed(sp - fp->Part(), *ip);
#else
#define STACK_CHECK
#endif
#define CASE(name) CASE_UNPOLLED(name) STACK_CHECK

int REquationEval::RunDecoded() {
    std::vector<RDecodedInstruction>& instructions = Decoded->Instructions();
#if ZT9_VM_COMPUTED_GOTO
    static const void* const Labels[] = {&&L_END, ZT9_OPERATIONS(LABEL_ADDRESS)
                                                      ZT9_FUSED_ROWS(FUSED_LABEL_ADDRESS)};
    static_assert(std::size(Labels) == ROpCount);
    for (RDecodedInstruction& in : instructions)
        in.Handler = Labels[static_cast<std::size_t>(in.Op)];
#endif
    const RDecodedInstruction* ip = instructions.data();
    double* sp = Stack.data();
    RCallFrame* fp = Frames.get();
    RCallFrame* const deepestFrame = fp + MaxCallDepth;
    // The two values on top of the stack, TOS and NOS: the entries sp[-1] and sp[-2] live here,
    // and their slots in memory are stale, so that a value goes from the instruction that
    // computes it to the one that takes it without a store and a load on the way. A
    // floating-point value read back from memory right after its store waits some ten cycles
    // for it, three times an addition, and a statement like S=S+I*0.5-I/3 passed S through
    // three such slots. Below the part of the stack in use the two stand for the slots they
    // cover: the guard slots below the first part, the caller's last values below a call's
    // part, which a call writes back before it enters; so a push or a flush on an empty part
    // writes below it only what is there already.
    double tos = sp[-1];
    double nos = sp[-2];

#define NOS nos
#define TOS tos
#define NEXT                                                                                       \
    ++ip;                                                                                          \
    DISPATCH
#define JUMP_TO(target)                                                                            \
    POLL ip = (target);                                                                            \
    DISPATCH
// Between the parts of a fused case: the next instruction of the group.
#define THEN                                                                                       \
    ++ip;                                                                                          \
    STACK_CHECK
// The stack whole in memory, for a way out of the loop.
#define FLUSH                                                                                      \
    sp[-1] = tos;                                                                                  \
    sp[-2] = nos
// Before a call out of the loop that may throw: the stack in memory and StackTop at its top,
// so that an exception leaves both as the instructions run so far left them. The loop has no
// handler of its own: a call that may throw into one would keep TOS and NOS out of the
// registers altogether, since the unwinder restores none of those a call may change.
#define SYNC                                                                                       \
    FLUSH;                                                                                         \
    StackTop = FirstPartTop(sp, fp)
// The parts that cases are made of; each leaves the stack as its instruction run alone does.
// Only the slot of NOS goes to memory when a value is pushed, and a pop reads the new NOS from
// its slot. A value popped is written to its slot, since slot 0 holds the answer: the value
// most recently written there.
#define PUSH_VALUE(value)                                                                          \
    {                                                                                              \
        const double pushed_ = (value);                                                            \
        sp[-2] = nos;                                                                              \
        nos = tos;                                                                                 \
        tos = pushed_;                                                                             \
        ++sp;                                                                                      \
    }
#define POP                                                                                        \
    sp[-1] = tos;                                                                                  \
    tos = nos;                                                                                     \
    nos = sp[-3];                                                                                  \
    --sp
// A cell's value read after the shift, so that GCC loads it straight into TOS's register.
#define PUSH                                                                                       \
    sp[-2] = nos;                                                                                  \
    nos = tos;                                                                                     \
    tos = *ip->Cell;                                                                               \
    ++sp
#define STORE                                                                                      \
    *ip->Cell = tos;                                                                               \
    POP
#define JUMP_FALSE                                                                                 \
    {                                                                                              \
        const double condition = tos;                                                              \
        POP;                                                                                       \
        if (condition < 0.5) {                                                                     \
            JUMP_TO(ip->Target);                                                                   \
        }                                                                                          \
    }                                                                                              \
    NEXT
#define WARN_AND_SUBSTITUTE(name, x)                                                               \
    SYNC;                                                                                          \
    Warn(ip->Pointer, InfoOf(ROp::name).Warning, fp);                                              \
    x = Substituted<ROp::name>(x)
// A guarded operation's check and substitute before it computes.
#define GUARD(name, x)                                                                             \
    if (!GuardSeenInResult<ROp::name> && GuardFails<ROp::name>(x)) [[unlikely]] {                  \
        WARN_AND_SUBSTITUTE(name, x);                                                              \
    }

// An operation of two operands, the last `pushed` of which (0, 1 or 2) the instructions fused
// in front of it push; ip stands on the operation. The pushed operands come straight from
// their cells and reach the stack only on the cold path, when a fault must find them there.
#define OPERAND_A(pushed) ((pushed) == 2 ? *ip[-2].Cell : (pushed) == 1 ? tos : nos)
#define OPERAND_B(pushed) ((pushed) >= 1 ? *ip[-1].Cell : tos)
// The one fault check: a result that is not finite either carries an operand's infinity or
// NaN along, or is an overflow, a division by zero or an invalid operation, which ends the
// run before the stack changes. r - r is NaN exactly when r is infinite or NaN. The check sees
// the arguments as the guard left them; the stack holds what the instructions apart leave,
// the pushed operands on top, while it runs. r is computed as `computed` from the arguments.
#define CHECK(name, arity, pushed, a, b, guarded, computed)                                        \
    if (std::isnan(r - r)) [[unlikely]] {                                                          \
        if (GuardSeenInResult<ROp::name> && GuardFails<ROp::name>(guarded)) {                      \
            WARN_AND_SUBSTITUTE(name, guarded);                                                    \
            r = (computed);                                                                        \
        }                                                                                          \
        if (std::isnan(r - r)) {                                                                   \
            FLUSH;                                                                                 \
            for (int k = (pushed); k > 0; --k) {                                                   \
                *sp++ = *ip[-k].Cell;                                                              \
            }                                                                                      \
            StackTop = FirstPartTop(sp, fp);                                                       \
            r = FaultCheckedResult(r, (a), (b), (arity), ROp::name);                               \
            sp -= (pushed);                                                                        \
        }                                                                                          \
    }
// The result of a two-operand operation in place of its operands.
#define RESULT(pushed, r)                                                                          \
    if constexpr ((pushed) == 2) {                                                                 \
        PUSH_VALUE(r);                                                                             \
    } else if constexpr ((pushed) == 1) {                                                          \
        tos = (r);                                                                                 \
    } else {                                                                                       \
        tos = (r);                                                                                 \
        nos = sp[-3];                                                                              \
        --sp;                                                                                      \
    }
// The same, popped at once by the instruction fused after it: written to its slot, which may
// be slot 0, and gone from the registers.
#define RESULT_POPPED(pushed, r)                                                                   \
    if constexpr ((pushed) == 2) {                                                                 \
        *sp = (r);                                                                                 \
    } else if constexpr ((pushed) == 1) {                                                          \
        sp[-1] = (r);                                                                              \
        tos = nos;                                                                                 \
        nos = sp[-3];                                                                              \
        --sp;                                                                                      \
    } else {                                                                                       \
        sp[-2] = (r);                                                                              \
        tos = sp[-3];                                                                              \
        nos = sp[-4];                                                                              \
        sp -= 2;                                                                                   \
    }
// NOS TOS -> result, for the rows of ZT9_ARITHMETIC; r is the result.
#define COMPUTE(name, pushed)                                                                      \
    double a = OPERAND_A(pushed);                                                                  \
    double b = OPERAND_B(pushed);                                                                  \
    double& guarded = GuardsNos<ROp::name> ? a : b;                                                \
    GUARD(name, guarded);                                                                          \
    double r = Arithmetic<ROp::name>(a, b);                                                        \
    CHECK(name, 2, pushed, a, b, guarded, Arithmetic<ROp::name>(a, b))
#define ARITHMETIC(name, pushed)                                                                   \
    COMPUTE(name, pushed);                                                                         \
    RESULT(pushed, r)
// An operator and the store of its result; ip ends on the store.
// The store finds the result on the stack when it checks the depth: in between, the stack
// pointer stands where the two instructions apart leave it.
#define ARITHMETIC_STORE(name, pushed)                                                             \
    COMPUTE(name, pushed);                                                                         \
    sp += (pushed)-1;                                                                              \
    THEN;                                                                                          \
    sp -= (pushed)-1;                                                                              \
    *ip->Cell = r;                                                                                 \
    RESULT_POPPED(pushed, r)
// The value into the element of the instruction's array at the subscript; nothing, with a
// warning, for a subscript outside the array: a read may stand in element 1 for the missing
// one, but a write there would corrupt the data unseen.
#define STORE_ELEMENT(subscript, value)                                                            \
    {                                                                                              \
        RLocalArray& array = *ip->Array;                                                           \
        const std::ptrdiff_t i = ElementIndex((subscript), array.Size);                            \
        if (i < 0) [[unlikely]] {                                                                  \
            SYNC;                                                                                  \
            Warn(ip->Pointer, InfoOf(ROp::STOREELEM).Warning, fp);                                 \
        } else {                                                                                   \
            array.Data[static_cast<std::size_t>(i)] = (value);                                     \
        }                                                                                          \
    }
// An operator and the element assignment of its result: the subscript lies under the
// operator's first operand. As STOREELEM does, the subscript's slot takes the value, so that
// an element assignment on an empty stack leaves its value in Stack[0] as the answer.
#define ARITHMETIC_STORE_ELEMENT(name, pushed)                                                     \
    COMPUTE(name, pushed);                                                                         \
    sp += (pushed)-1;                                                                              \
    THEN;                                                                                          \
    sp -= (pushed)-1;                                                                              \
    STORE_ELEMENT((pushed) == 2 ? tos : (pushed) == 1 ? nos : sp[-3], r);                          \
    if constexpr ((pushed) == 2) {                                                                 \
        sp[-1] = r;                                                                                \
        tos = nos;                                                                                 \
        nos = sp[-3];                                                                              \
        --sp;                                                                                      \
    } else if constexpr ((pushed) == 1) {                                                          \
        sp[-2] = r;                                                                                \
        tos = sp[-3];                                                                              \
        nos = sp[-4];                                                                              \
        sp -= 2;                                                                                   \
    } else {                                                                                       \
        sp[-3] = r;                                                                                \
        tos = sp[-4];                                                                              \
        nos = sp[-5];                                                                              \
        sp -= 3;                                                                                   \
    }
// NOS TOS -> 1 or 0, for the rows of ZT9_COMPARISONS; holds keeps the outcome.
#define COMPARE(name, pushed)                                                                      \
    const bool holds = Holds<ROp::name>(OPERAND_A(pushed), OPERAND_B(pushed));                     \
    RESULT(pushed, holds ? 1.0 : 0.0)
// A comparison and the JUMPFALSE after it, which pops the outcome it knows.
#define COMPARE_JUMP_FALSE(name, pushed)                                                           \
    const bool holds = Holds<ROp::name>(OPERAND_A(pushed), OPERAND_B(pushed));                     \
    ++ip;                                                                                          \
    RESULT_POPPED(pushed, holds ? 1.0 : 0.0);                                                      \
    if (!holds) {                                                                                  \
        JUMP_TO(ip->Target);                                                                       \
    }                                                                                              \
    NEXT
// The element of the instruction's array at the subscript into `element`; element 1, with a
// warning, for a subscript outside the array.
#define LOAD_ELEMENT(subscript, element)                                                           \
    {                                                                                              \
        RLocalArray& array = *ip->Array;                                                           \
        std::ptrdiff_t i = ElementIndex((subscript), array.Size);                                  \
        if (i < 0) [[unlikely]] {                                                                  \
            SYNC;                                                                                  \
            Warn(ip->Pointer, InfoOf(ROp::LOADELEM).Warning, fp);                                  \
            i = SubstituteElement<ROp::LOADELEM>();                                                \
        }                                                                                          \
        (element) = array.Data[static_cast<std::size_t>(i)];                                       \
    }
// TOS -> result, for the rows of ZT9_FUNCTIONS.
#define FUNCTION(name)                                                                             \
    double a = tos;                                                                                \
    GUARD(name, a);                                                                                \
    double r = Function<ROp::name>(a);                                                             \
    CHECK(name, 1, 0, a, 0.0, a, Function<ROp::name>(a));                                          \
    tos = r

// The cases of the operation lists and of the fused families, generated so that a case's name
// and the operation it runs come from one token.
#define ARITHMETIC_CASE(name, result)                                                              \
    CASE(name) {                                                                                   \
        ARITHMETIC(name, 0);                                                                       \
        NEXT;                                                                                      \
    }
#define COMPARISON_CASE(name, result)                                                              \
    CASE(name) {                                                                                   \
        COMPARE(name, 0);                                                                          \
        NEXT;                                                                                      \
    }
#define FUNCTION_CASE(name, result)                                                                \
    CASE(name) {                                                                                   \
        FUNCTION(name);                                                                            \
        NEXT;                                                                                      \
    }
#define PUSH_CASES(unused, name)                                                                   \
    CASE(PUSH_##name) {                                                                            \
        ++ip;                                                                                      \
        ARITHMETIC(name, 1);                                                                       \
        NEXT;                                                                                      \
    }                                                                                              \
    CASE(PUSH_PUSH_##name) {                                                                       \
        ip += 2;                                                                                   \
        ARITHMETIC(name, 2);                                                                       \
        NEXT;                                                                                      \
    }
#define BRANCH_CASES(unused, name)                                                                 \
    CASE(name##_JUMPFALSE) {                                                                       \
        COMPARE_JUMP_FALSE(name, 0);                                                               \
    }                                                                                              \
    CASE(PUSH_##name##_JUMPFALSE) {                                                                \
        ++ip;                                                                                      \
        COMPARE_JUMP_FALSE(name, 1);                                                               \
    }                                                                                              \
    CASE(PUSH_PUSH_##name##_JUMPFALSE) {                                                           \
        ip += 2;                                                                                   \
        COMPARE_JUMP_FALSE(name, 2);                                                               \
    }
#define STORE_CASES(unused, name)                                                                  \
    CASE(name##_STORE) {                                                                           \
        ARITHMETIC_STORE(name, 0);                                                                 \
        NEXT;                                                                                      \
    }                                                                                              \
    CASE(PUSH_##name##_STORE) {                                                                    \
        ++ip;                                                                                      \
        ARITHMETIC_STORE(name, 1);                                                                 \
        NEXT;                                                                                      \
    }                                                                                              \
    CASE(PUSH_PUSH_##name##_STORE) {                                                               \
        ip += 2;                                                                                   \
        ARITHMETIC_STORE(name, 2);                                                                 \
        NEXT;                                                                                      \
    }                                                                                              \
    CASE(name##_STORE_JUMP) {                                                                      \
        ARITHMETIC_STORE(name, 0);                                                                 \
        THEN;                                                                                      \
        JUMP_TO(ip->Target);                                                                       \
    }                                                                                              \
    CASE(PUSH_##name##_STORE_JUMP) {                                                               \
        ++ip;                                                                                      \
        ARITHMETIC_STORE(name, 1);                                                                 \
        THEN;                                                                                      \
        JUMP_TO(ip->Target);                                                                       \
    }                                                                                              \
    CASE(PUSH_PUSH_##name##_STORE_JUMP) {                                                          \
        ip += 2;                                                                                   \
        ARITHMETIC_STORE(name, 2);                                                                 \
        THEN;                                                                                      \
        JUMP_TO(ip->Target);                                                                       \
    }                                                                                              \
    CASE(name##_STOREELEM) {                                                                       \
        ARITHMETIC_STORE_ELEMENT(name, 0);                                                         \
        NEXT;                                                                                      \
    }                                                                                              \
    CASE(PUSH_##name##_STOREELEM) {                                                                \
        ++ip;                                                                                      \
        ARITHMETIC_STORE_ELEMENT(name, 1);                                                         \
        NEXT;                                                                                      \
    }                                                                                              \
    CASE(PUSH_PUSH_##name##_STOREELEM) {                                                           \
        ip += 2;                                                                                   \
        ARITHMETIC_STORE_ELEMENT(name, 2);                                                         \
        NEXT;                                                                                      \
    }

    // StackTop follows the first part's top on every way out: end, break, a call too deep and
    // exceptions alike, and each way out has the stack in memory.
    {
        // A break requested before the run stops it before its first instruction.
        if (ip->Op != ROp::END) {
            POLL
        }
#if ZT9_VM_COMPUTED_GOTO
        DISPATCH;
        {
#else
    dispatch:
        switch (ip->Op) {
            // Rows that share another row's case never reach the switch: the decoder gives
            // their instructions that case's operation.
        case ROp::LOADVAR:
        case ROp::LOADCONST:
        case ROp::LOADGLOBAL:
        case ROp::STOREVAR:
        case ROp::STOREGLOBAL:
        case ROp::AND:
        case ROp::JUMP:
        case ROp::JUMPFALSE:
            std::abort();
#endif
            // The end of a called macro's code returns its answer, slot 0 of its part, in place
            // of its arguments.
            CASE_UNPOLLED(END) {
                FLUSH;
                if (fp == Frames.get())
                    goto finished;
                tos = *fp->Part();
                sp = fp->Arguments;
                nos = sp[-1];
                ++sp;
                ip = fp->Return;
                --fp;
                NEXT;
            }
            CASE(LOADRESERVED) {
                PUSH;
                NEXT;
            }
            CASE(STORERESERVED) {
                STORE;
                NEXT;
            }
            CASE(JUMPBACK) {
                JUMP_TO(ip->Target);
            }
            CASE(JUMPBACKFALSE) {
                JUMP_FALSE;
            }
            CASE(CALL) {
                NEXT;
            }

            ZT9_ARITHMETIC(ARITHMETIC_CASE)
            ZT9_COMPARISONS(COMPARISON_CASE)
            ZT9_FUNCTIONS(FUNCTION_CASE)
            CASE(OR) {
                RESULT(0, BitwiseOr(NOS, TOS));
                NEXT;
            }

            CASE(LOADELEM) {
                LOAD_ELEMENT(TOS, TOS);
                NEXT;
            }
            CASE(STOREELEM) {
                const double value = TOS;
                STORE_ELEMENT(NOS, value);
                // The subscript's slot takes the value too, so that an element assignment on
                // an empty stack leaves its value in Stack[0] as the answer.
                RESULT_POPPED(0, value);
                NEXT;
            }
            CASE(PRINT) {
                SYNC;
                PrintValue(ip->Pointer, TOS, fp);
                POP;
                NEXT;
            }
            CASE(DROP) {
                POP;
                NEXT;
            }
            // Only a traced decode has this instruction; it tells the trace what the next one
            // does and changes nothing.
            // The trace reads the values it tells from memory, and its printing may throw.
            CASE(TRACE) {
                SYNC;
                TraceStep(ip, sp, fp);
                NEXT;
            }

            // A call polls like a jump: a program may run on without end through calls alone.
            // Its part of the stack starts with slot 0 at 0, so that a macro that computes
            // nothing answers 0. The caller's values go to memory, where the arguments are
            // read, and TOS and NOS stand for its last two in the call's empty part.
            CASE(CALLMACRO) {
                POLL if (fp == deepestFrame) [[unlikely]] goto tooDeep;
                FLUSH;
                ++fp;
                fp->Return = ip;
                fp->Count = ip->Arguments;
                fp->Arguments = sp - ip->Arguments;
                *sp = 0.0;
                ip = ip->Target;
                DISPATCH;
            }
            CASE(LOADARG) {
                const int n = ip->Arguments;
                double argument;
                if (static_cast<unsigned>(n - 1) < static_cast<unsigned>(fp->Count)) [[likely]] {
                    argument = fp->Arguments[n - 1];
                } else if (n == 0) {
                    argument = static_cast<double>(fp->Count);
                } else {
                    SYNC;
                    argument = MissingArgument(ip->Pointer, fp);
                }
                PUSH_VALUE(argument);
                NEXT;
            }
            CASE(LOADARGSLOT) {
                PUSH_VALUE(sp[ip->Slot]);
                NEXT;
            }

            ZT9_FUSED_WITH_PUSHES(PUSH_CASES, _)
            ZT9_FUSED_WITH_BRANCH(BRANCH_CASES, _)
            ZT9_FUSED_WITH_STORE(STORE_CASES, _)
            CASE(STORE_JUMP) {
                STORE;
                THEN;
                JUMP_TO(ip->Target);
            }
            CASE(PUSH_LOADELEM) {
                ++ip;
                double element;
                LOAD_ELEMENT(*ip[-1].Cell, element);
                PUSH_VALUE(element);
                NEXT;
            }
        }
    finished:
        StackTop = static_cast<std::int32_t>(sp - Stack.data());
        return RunEnded;
    interrupted:
        SYNC;
        return RunBroken;
    tooDeep:
        SYNC;
        CallTooDeep(ip->Pointer, fp);
        return RunTooDeep;
    }

#undef NOS
#undef TOS
#undef NEXT
#undef JUMP_TO
#undef THEN
#undef FLUSH
#undef SYNC
#undef PUSH_VALUE
#undef POP
#undef PUSH
#undef STORE
#undef JUMP_FALSE
#undef WARN_AND_SUBSTITUTE
#undef GUARD
#undef OPERAND_A
#undef OPERAND_B
#undef CHECK
#undef RESULT
#undef RESULT_POPPED
#undef COMPUTE
#undef ARITHMETIC
#undef ARITHMETIC_STORE
#undef COMPARE
#undef COMPARE_JUMP_FALSE
#undef LOAD_ELEMENT
#undef STORE_ELEMENT
#undef ARITHMETIC_STORE_ELEMENT
#undef FUNCTION
#undef ARITHMETIC_CASE
#undef COMPARISON_CASE
#undef FUNCTION_CASE
#undef PUSH_CASES
#undef BRANCH_CASES
#undef STORE_CASES
}

#if ZT9_VM_COMPUTED_GOTO
#pragma GCC diagnostic pop
#undef LABEL_ADDRESS
#undef FUSED_LABEL_ADDRESS
#endif
#undef POLL
#undef DISPATCH
#undef CASE_UNPOLLED
#undef CASE
#undef STACK_CHECK
#undef ZT9_ARITHMETIC
#undef ZT9_COMPARISONS
#undef ZT9_FUNCTIONS
