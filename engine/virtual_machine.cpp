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
// in one loop: one case per row of the opcode table, each a few lines ending in NEXT, with the
// stack top in a local pointer. The decoder has proven every operand, jump target and stack
// depth, and refuses code it cannot prove before anything runs, so the cases check nothing but
// the arithmetic. Text building, fault classification and throwing live in cold functions
// outside the loop.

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

// The fault check for an operation whose operands are still on the stack below sp.
ZT9_COLD double FaultCheckedOnStack(double r, const double* sp, int arity, ROp op) {
    return arity == 2 ? FaultCheckedResult(r, sp[-2], sp[-1], 2, op)
                      : FaultCheckedResult(r, sp[-1], 0.0, 1, op);
}

// A guarded operation's check and substitute, as its row in the opcode table states them.
template <ROp Operation>
constexpr bool GuardFails(double x) {
    constexpr ROpInfo Row = InfoOf(Operation);
    if constexpr (Row.Guard == RGuard::ZeroDivisor)
        return x == 0.0;
    else if constexpr (Row.Guard == RGuard::NegativeBase)
        return x < 0.0;
    else if constexpr (Row.Guard == RGuard::BelowSubstitute)
        return x < Row.Substitute;
    else if constexpr (Row.Guard == RGuard::OutsideUnit)
        return x < -Row.Substitute || x > Row.Substitute;
    else
        static_assert(Row.Guard == RGuard::ZeroDivisor, "no scalar guard on this row");
}

template <ROp Operation>
constexpr double Substituted(double x) {
    constexpr ROpInfo Row = InfoOf(Operation);
    if constexpr (Row.Guard == RGuard::OutsideUnit)
        return x < 0.0 ? -Row.Substitute : Row.Substitute;
    else
        return Row.Substitute;
}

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
    const bool finiteOperands = std::isfinite(a) && (arity < 2 || std::isfinite(b));
    if (finiteOperands) {
        if (std::isnan(r))
            throw RFloatingPointFault(RFault::InvalidOperation);
        const bool squaring = op == ROp::IPOW || (op == ROp::POW && IsSquaringExponent(b));
        if (squaring && b < 0.0 && !std::isinf(PositivePower(a, static_cast<std::uint64_t>(-b))))
            throw RFloatingPointFault(RFault::DivisionByZero);
        throw RFloatingPointFault(RFault::Overflow);
    }
    const bool nanOperand = std::isnan(a) || (arity == 2 && std::isnan(b));
    if (std::isnan(r) && !nanOperand)
        throw RFloatingPointFault(RFault::InvalidOperation);
    return r;
}

ZT9_COLD void REquationEval::Warn(int pointer, const char* text) {
    // Once the list is full the line would be dropped anyway; only the count changes.
    if (Messages.size() < MaxMessages)
        AddMessage(CFormat("? WARNING   Group:%2d Pointer:%06d %s", CurrentGroup, pointer, text));
    else
        AddMessage(QString());
    CountWarning();
}

ZT9_COLD void REquationEval::PrintValue(int pointer, double value) {
    if (Messages.size() < MaxMessages)
        AddMessage(CFormat(">DEBUG_INFO Group:%2d Pointer:%06d Value:%15.8E", CurrentGroup, pointer,
                           value));
    else
        AddMessage(QString());
}

int REquationEval::Run() {
    Running.store(true, std::memory_order_release);
    const auto ran = qScopeGuard([this] { Running.store(false, std::memory_order_release); });
    StackTop = 0;
    const ByteCode& program = Groups.at(static_cast<std::size_t>(CurrentGroup)).Code;
    if (program.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw RMalformedCode("code longer than the 32-bit position range");
    Decoded->Decode(*this, program);
    return RunDecoded();
}

// The dispatch compiles two ways: with GCC and Clang as threaded code through the label
// addresses stored in the instructions, elsewhere as a dense switch. Both spell a case
// CASE(name) and end it with NEXT, or with JUMP_TO for a jump. The BreakRequest poll is
// written once, in POLL, and runs before the first instruction and on every jump taken: only a
// jump back can make a program run on, and no case loops without bound, so every endless loop
// still stops within one pass of its body, while straight-line instructions pay nothing.
#ifndef ZT9_VM_COMPUTED_GOTO
#if defined(__GNUC__)
#define ZT9_VM_COMPUTED_GOTO 1
#else
#define ZT9_VM_COMPUTED_GOTO 0
#endif
#endif

#ifndef ZT9_VM_ASM_POLL
#if ZT9_VM_COMPUTED_GOTO && defined(__x86_64__)
#define ZT9_VM_ASM_POLL 1
#else
#define ZT9_VM_ASM_POLL 0
#endif
#endif
#if ZT9_VM_ASM_POLL
// The same single 32-bit read as the relaxed load below, but as one compare on memory: GCC
// loads an atomic into a register before testing it, an instruction more on every
// instruction the machine runs. Kept because it measured faster in the engine benchmark
// (Array loop 0.74 against 0.77 ns per instruction, bench/engine/README.md); build with
// ZT9_VM_ASM_POLL=0 to compare again.
#define POLL asm goto("cmpl $0, %0\n\tjne %l1" : : "m"(BreakRequest) : "cc" : interrupted);
#else
#define POLL                                                                                       \
    if (BreakRequest.load(std::memory_order_relaxed) != 0) [[unlikely]]                            \
        goto interrupted;
#endif
#if ZT9_VM_COMPUTED_GOTO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#define DISPATCH goto * ip->Handler
#define CASE_UNPOLLED(name) L_##name:
#define LABEL_ADDRESS(name, first, second, operand, needs, change, guard, substitute, warning,     \
                      case_)                                                                       \
    &&L_##case_,
#define FUSED_LABEL_ADDRESS(name, ...) &&L_##name,
#else
#define DISPATCH goto dispatch
#define CASE_UNPOLLED(name) case ROp::name:
#endif
#if ZT9_VM_CHECK_STACK
#define STACK_CHECK                                                                                \
    if (sp - Stack.data() != ip->Depth) [[unlikely]]                                               \
        StackCheckFailed(sp - Stack.data(), *ip);
#else
#define STACK_CHECK
#endif
#define CASE(name) CASE_UNPOLLED(name) STACK_CHECK
// A row that the table sends to the case that follows. The decoder gives its instructions
// that case's operation, so only the switch needs the label, to cover every operation.
#if ZT9_VM_COMPUTED_GOTO
#define CASE_ALSO(name)
#else
#define CASE_ALSO(name) case ROp::name:
#endif

int REquationEval::RunDecoded() {
    std::vector<RDecodedInstruction>& instructions = Decoded->Instructions();
#if ZT9_VM_COMPUTED_GOTO
    static const void* const Labels[] = {&&L_END, ZT9_OPERATIONS(LABEL_ADDRESS)
                                                      ZT9_FUSED_PAIRS(FUSED_LABEL_ADDRESS)};
    static_assert(std::size(Labels) == static_cast<std::size_t>(ROp::SUB_STORE) + 1);
    for (RDecodedInstruction& in : instructions)
        in.Handler = Labels[static_cast<std::size_t>(in.Op)];
#endif
    const RDecodedInstruction* ip = instructions.data();
    double* sp = Stack.data();

#define NEXT                                                                                       \
    ++ip;                                                                                          \
    DISPATCH
#define JUMP_TO(target)                                                                            \
    POLL ip = (target);                                                                            \
    DISPATCH
// The one fault check: a result that is not finite either carries an operand's infinity or
// NaN along, or is an overflow, a division by zero or an invalid operation, which ends the
// run before the stack changes. r - r is NaN exactly when r is infinite or NaN. op is the
// byte the machine stands on, as the fault check wants it. CHECK takes the operands the
// operation used after a substitution; CHECK_ON_STACK has the cold path read them from the
// stack, so that the hot path need not keep them in registers.
#define CHECK(a, b, arity, op)                                                                     \
    if (std::isnan(r - r)) [[unlikely]]                                                            \
    r = FaultCheckedResult(r, (a), (b), (arity), (op))
#define CHECK_ON_STACK(arity, op)                                                                  \
    if (std::isnan(r - r)) [[unlikely]]                                                            \
    r = FaultCheckedOnStack(r, sp, (arity), (op))
// The result replaces the operation's arguments.
#define BINARY_PART                                                                                \
    NOS = r;                                                                                       \
    --sp
#define BINARY_END                                                                                 \
    BINARY_PART;                                                                                   \
    NEXT
#define UNARY_END                                                                                  \
    TOS = r;                                                                                       \
    NEXT
#define BINARY(expr, op)                                                                           \
    double r = (expr);                                                                             \
    CHECK_ON_STACK(2, op);                                                                         \
    BINARY_END
#define UNARY(expr, sub)                                                                           \
    double r = (expr);                                                                             \
    CHECK_ON_STACK(1, sub);                                                                        \
    UNARY_END
#define COMPARE_PART(expr)                                                                         \
    NOS = (expr) ? 1.0 : 0.0;                                                                      \
    --sp
#define COMPARE(expr)                                                                              \
    COMPARE_PART(expr);                                                                            \
    NEXT
#define PUSH_PART *sp++ = *ip->Cell
#define STORE_PART *ip->Cell = *--sp
#define JUMP_FALSE                                                                                 \
    if (*--sp < 0.5) {                                                                             \
        JUMP_TO(ip->Target);                                                                       \
    }                                                                                              \
    NEXT
// Between the two parts of a fused pair.
#define THEN                                                                                       \
    ++ip;                                                                                          \
    STACK_CHECK
#define DIVIDE                                                                                     \
    const double a = NOS;                                                                          \
    double b = TOS;                                                                                \
    GUARD(DIV, b);                                                                                 \
    double r = a / b;                                                                              \
    CHECK(a, b, 2, ROp::DIV);                                                                      \
    BINARY_END
#define MODULO                                                                                     \
    const double a = NOS;                                                                          \
    double b = TOS;                                                                                \
    GUARD(MOD, b);                                                                                 \
    double r = Modulo(a, b);                                                                       \
    CHECK(a, b, 2, ROp::MOD);                                                                      \
    BINARY_END
#define GUARD(op, x)                                                                               \
    if (GuardFails<ROp::op>(x)) [[unlikely]] {                                                     \
        Warn(ip->Pointer, InfoOf(ROp::op).Warning);                                                \
        x = Substituted<ROp::op>(x);                                                               \
    }
#define NOS sp[-2]
#define TOS sp[-1]

    // StackTop follows sp on every way out: end, break and exceptions alike.
    try {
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
#endif
            CASE_UNPOLLED(END) {
                goto finished;
            }
            CASE_ALSO(LOADVAR)
            CASE_ALSO(LOADCONST)
            CASE_ALSO(LOADGLOBAL)
            CASE(LOADRESERVED) {
                PUSH_PART;
                NEXT;
            }
            CASE_ALSO(STOREVAR)
            CASE_ALSO(STOREGLOBAL)
            CASE(STORERESERVED) {
                STORE_PART;
                NEXT;
            }

            CASE(ADD) {
                BINARY(NOS + TOS, ROp::ADD);
            }
            CASE(SUB) {
                BINARY(NOS - TOS, ROp::SUB);
            }
            CASE_ALSO(AND)
            CASE(MUL) {
                BINARY(NOS * TOS, ROp::MUL);
            }
            CASE(DIV) {
                DIVIDE;
            }
            CASE(POW) {
                double a = NOS;
                const double b = TOS;
                GUARD(POW, a);
                double r = PowerRule(a, b);
                CHECK(a, b, 2, ROp::POW);
                BINARY_END;
            }
            CASE(IPOW) {
                const double a = NOS;
                double b = TOS;
                double r = IntegerPower(a, b);
                CHECK(a, b, 2, ROp::IPOW);
                BINARY_END;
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
                NOS = BitwiseOr(NOS, TOS);
                --sp;
                NEXT;
            }

            CASE(LOADELEM) {
                RLocalArray& array = *ip->Array;
                std::ptrdiff_t i = ElementIndex(TOS, array.Size);
                if (i < 0) [[unlikely]] {
                    Warn(ip->Pointer, InfoOf(ROp::LOADELEM).Warning);
                    i = SubstituteElement<ROp::LOADELEM>();
                }
                TOS = array.Data[static_cast<std::size_t>(i)];
                NEXT;
            }
            CASE(STOREELEM) {
                RLocalArray& array = *ip->Array;
                const double value = TOS;
                std::ptrdiff_t i = ElementIndex(NOS, array.Size);
                if (i < 0) [[unlikely]] {
                    Warn(ip->Pointer, InfoOf(ROp::STOREELEM).Warning);
                    i = SubstituteElement<ROp::STOREELEM>();
                }
                array.Data[static_cast<std::size_t>(i)] = value;
                // The subscript's slot takes the value too, so that an element assignment on
                // an empty stack leaves its value in Stack[0] as the answer.
                NOS = value;
                sp -= 2;
                NEXT;
            }
            CASE(PRINT) {
                PrintValue(ip->Pointer, TOS);
                --sp;
                NEXT;
            }

            CASE_ALSO(JUMP)
            CASE(JUMPBACK) {
                JUMP_TO(ip->Target);
            }
            CASE_ALSO(JUMPFALSE)
            CASE(JUMPBACKFALSE) {
                JUMP_FALSE;
            }
            CASE(CALL) {
                NEXT;
            }

            CASE(AINT) {
                UNARY(Truncate(TOS), ROp::AINT);
            }
            CASE(ANINT) {
                UNARY(Anint(TOS), ROp::ANINT);
            }
            CASE(ABS) {
                UNARY(TOS < 0.0 ? -TOS : TOS, ROp::ABS);
            }
            CASE(SIGN) {
                BINARY(Sign(NOS, TOS), ROp::SIGN);
            }
            CASE(MOD) {
                MODULO;
            }
            CASE(DIM) {
                BINARY(Dim(NOS, TOS), ROp::DIM);
            }
            CASE(MAX) {
                BINARY(NOS > TOS ? NOS : TOS, ROp::MAX);
            }
            CASE(MIN) {
                BINARY(NOS < TOS ? NOS : TOS, ROp::MIN);
            }
            CASE(SQRT) {
                double a = TOS;
                GUARD(SQRT, a);
                double r = std::sqrt(a);
                CHECK(a, 0.0, 1, ROp::SQRT);
                UNARY_END;
            }
            CASE(EXP) {
                UNARY(std::exp(TOS), ROp::EXP);
            }
            CASE(LOG) {
                double a = TOS;
                GUARD(LOG, a);
                double r = std::log(a);
                CHECK(a, 0.0, 1, ROp::LOG);
                UNARY_END;
            }
            CASE(LOG10) {
                double a = TOS;
                GUARD(LOG10, a);
                double r = std::log10(a);
                CHECK(a, 0.0, 1, ROp::LOG10);
                UNARY_END;
            }
            CASE(SIN) {
                UNARY(std::sin(TOS), ROp::SIN);
            }
            CASE(COS) {
                UNARY(std::cos(TOS), ROp::COS);
            }
            CASE(TAN) {
                UNARY(std::tan(TOS), ROp::TAN);
            }
            CASE(ASIN) {
                double a = TOS;
                GUARD(ASIN, a);
                double r = std::asin(a);
                CHECK(a, 0.0, 1, ROp::ASIN);
                UNARY_END;
            }
            CASE(ACOS) {
                double a = TOS;
                GUARD(ACOS, a);
                double r = std::acos(a);
                CHECK(a, 0.0, 1, ROp::ACOS);
                UNARY_END;
            }
            CASE(ATAN) {
                UNARY(std::atan(TOS), ROp::ATAN);
            }
            CASE(ATAN2) {
                BINARY(std::atan2(NOS, TOS), ROp::ATAN2);
            }
            CASE(SINH) {
                UNARY(std::sinh(TOS), ROp::SINH);
            }
            CASE(COSH) {
                UNARY(std::cosh(TOS), ROp::COSH);
            }
            CASE(TANH) {
                UNARY(std::tanh(TOS), ROp::TANH);
            }

            CASE(PUSH_ADD) {
                PUSH_PART;
                THEN;
                BINARY(NOS + TOS, ROp::ADD);
            }
            CASE(PUSH_SUB) {
                PUSH_PART;
                THEN;
                BINARY(NOS - TOS, ROp::SUB);
            }
            CASE(PUSH_MUL) {
                PUSH_PART;
                THEN;
                BINARY(NOS * TOS, ROp::MUL);
            }
            CASE(PUSH_DIV) {
                PUSH_PART;
                THEN;
                DIVIDE;
            }
            CASE(GT_JUMPFALSE) {
                COMPARE_PART(NOS > TOS);
                THEN;
                JUMP_FALSE;
            }
            CASE(GE_JUMPFALSE) {
                COMPARE_PART(NOS >= TOS);
                THEN;
                JUMP_FALSE;
            }
            CASE(EQ_JUMPFALSE) {
                COMPARE_PART(NOS == TOS);
                THEN;
                JUMP_FALSE;
            }
            CASE(LE_JUMPFALSE) {
                COMPARE_PART(NOS <= TOS);
                THEN;
                JUMP_FALSE;
            }
            CASE(LT_JUMPFALSE) {
                COMPARE_PART(NOS < TOS);
                THEN;
                JUMP_FALSE;
            }
            CASE(NE_JUMPFALSE) {
                COMPARE_PART(NOS != TOS);
                THEN;
                JUMP_FALSE;
            }

            CASE(PUSH_PUSH_ADD) {
                PUSH_PART;
                THEN;
                PUSH_PART;
                THEN;
                BINARY(NOS + TOS, ROp::ADD);
            }
            CASE(PUSH_PUSH_SUB) {
                PUSH_PART;
                THEN;
                PUSH_PART;
                THEN;
                BINARY(NOS - TOS, ROp::SUB);
            }
            CASE(PUSH_PUSH_MUL) {
                PUSH_PART;
                THEN;
                PUSH_PART;
                THEN;
                BINARY(NOS * TOS, ROp::MUL);
            }
            CASE(PUSH_PUSH_DIV) {
                PUSH_PART;
                THEN;
                PUSH_PART;
                THEN;
                DIVIDE;
            }
            CASE(PUSH_GT_JUMPFALSE) {
                PUSH_PART;
                THEN;
                COMPARE_PART(NOS > TOS);
                THEN;
                JUMP_FALSE;
            }
            CASE(PUSH_GE_JUMPFALSE) {
                PUSH_PART;
                THEN;
                COMPARE_PART(NOS >= TOS);
                THEN;
                JUMP_FALSE;
            }
            CASE(PUSH_EQ_JUMPFALSE) {
                PUSH_PART;
                THEN;
                COMPARE_PART(NOS == TOS);
                THEN;
                JUMP_FALSE;
            }
            CASE(PUSH_LE_JUMPFALSE) {
                PUSH_PART;
                THEN;
                COMPARE_PART(NOS <= TOS);
                THEN;
                JUMP_FALSE;
            }
            CASE(PUSH_LT_JUMPFALSE) {
                PUSH_PART;
                THEN;
                COMPARE_PART(NOS < TOS);
                THEN;
                JUMP_FALSE;
            }
            CASE(PUSH_NE_JUMPFALSE) {
                PUSH_PART;
                THEN;
                COMPARE_PART(NOS != TOS);
                THEN;
                JUMP_FALSE;
            }
            CASE(PUSH_PUSH_GT_JUMPFALSE) {
                PUSH_PART;
                THEN;
                PUSH_PART;
                THEN;
                COMPARE_PART(NOS > TOS);
                THEN;
                JUMP_FALSE;
            }
            CASE(PUSH_PUSH_GE_JUMPFALSE) {
                PUSH_PART;
                THEN;
                PUSH_PART;
                THEN;
                COMPARE_PART(NOS >= TOS);
                THEN;
                JUMP_FALSE;
            }
            CASE(PUSH_PUSH_EQ_JUMPFALSE) {
                PUSH_PART;
                THEN;
                PUSH_PART;
                THEN;
                COMPARE_PART(NOS == TOS);
                THEN;
                JUMP_FALSE;
            }
            CASE(PUSH_PUSH_LE_JUMPFALSE) {
                PUSH_PART;
                THEN;
                PUSH_PART;
                THEN;
                COMPARE_PART(NOS <= TOS);
                THEN;
                JUMP_FALSE;
            }
            CASE(PUSH_PUSH_LT_JUMPFALSE) {
                PUSH_PART;
                THEN;
                PUSH_PART;
                THEN;
                COMPARE_PART(NOS < TOS);
                THEN;
                JUMP_FALSE;
            }
            CASE(PUSH_PUSH_NE_JUMPFALSE) {
                PUSH_PART;
                THEN;
                PUSH_PART;
                THEN;
                COMPARE_PART(NOS != TOS);
                THEN;
                JUMP_FALSE;
            }
            CASE(PUSH_MOD) {
                PUSH_PART;
                THEN;
                MODULO;
            }
            CASE(PUSH_PUSH_MOD) {
                PUSH_PART;
                THEN;
                PUSH_PART;
                THEN;
                MODULO;
            }
            CASE(ADD_STORE) {
                double r = NOS + TOS;
                CHECK_ON_STACK(2, ROp::ADD);
                BINARY_PART;
                THEN;
                STORE_PART;
                NEXT;
            }
            CASE(SUB_STORE) {
                double r = NOS - TOS;
                CHECK_ON_STACK(2, ROp::SUB);
                BINARY_PART;
                THEN;
                STORE_PART;
                NEXT;
            }
            CASE(STORE_JUMP) {
                STORE_PART;
                THEN;
                JUMP_TO(ip->Target);
            }
        }
        // Both exits stay inside the try block: Clang lets no asm goto leave one.
    finished:
        StackTop = static_cast<std::int32_t>(sp - Stack.data());
        return 0;
    interrupted:
        StackTop = static_cast<std::int32_t>(sp - Stack.data());
        return 1;
    } catch (...) {
        StackTop = static_cast<std::int32_t>(sp - Stack.data());
        throw;
    }

#undef NEXT
#undef JUMP_TO
#undef CHECK
#undef CHECK_ON_STACK
#undef BINARY_PART
#undef BINARY_END
#undef UNARY_END
#undef BINARY
#undef UNARY
#undef COMPARE_PART
#undef COMPARE
#undef PUSH_PART
#undef STORE_PART
#undef JUMP_FALSE
#undef THEN
#undef DIVIDE
#undef MODULO
#undef GUARD
#undef NOS
#undef TOS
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
#undef CASE_ALSO
#undef STACK_CHECK
