#include "engine/c_format.h"
#include "engine/equation_eval.h"
#include "engine/vm_arithmetic.h"

#include <cmath>
#include <cstdint>
#include <limits>

// Run decodes the group's code once (RDecodedProgram) and executes the decoded instructions
// in one loop: one case per instruction, each a few lines ending in NEXT, with the stack top
// in a local pointer. The decoder has proven every operand, jump target and stack depth, so
// the cases check nothing but the arithmetic. Code it refuses runs in the checking
// byte-by-byte loop (byte_code_loop.cpp). Text building, fault classification and throwing
// live in cold functions outside the loop.

using namespace VmArithmetic;

namespace {

using RFault = RFloatingPointFault::FaultKind;

// 0-based element of a subscript by its nearest integer, or -1 when that lies outside
// 1..size (NaN included). y >= 1 makes truncation the floor.
inline std::ptrdiff_t ElementIndex(double subscript, std::int32_t size) {
    const double y = subscript + 0.5;
    if (!(y >= 1.0 && y < 2147483648.0)) [[unlikely]]
        return -1;
    const auto i = static_cast<std::int32_t>(y);
    return i <= size ? i - 1 : -1;
}

// The fault check for an operation whose operands are still on the stack below sp.
ZT9_COLD double FaultCheckedOnStack(double r, const double* sp, int arity, int op) {
    return arity == 2 ? FaultCheckedResult(r, sp[-2], sp[-1], 2, op)
                      : FaultCheckedResult(r, sp[-1], 0.0, 1, op);
}

} // namespace

ZT9_COLD double VmArithmetic::FaultCheckedResult(double r, double a, double b, int arity, int op) {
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
    StackTop = 0;
    const ByteCode& program = Groups.at(static_cast<std::size_t>(CurrentGroup)).Code;
    if (program.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw RMalformedCode("code longer than the 32-bit position range");
    if (!DecodeBeforeRun || !Decoded.Decode(*this, program))
        return RunByteCode(program);
    return RunDecoded();
}

// The dispatch compiles two ways: with GCC and Clang as threaded code through the label
// addresses stored in the instructions, elsewhere as a dense switch. Both spell a case
// CASE(name) and end it with NEXT, or with JUMP_TO for a jump. The BreakRequest poll is
// written once, in POLL, at the entry of every case but End: polling where a case starts,
// rather than where the previous one ends, keeps the instruction and stack pointers in the
// same registers on every way into the break exit.
#ifndef ZT9_VM_COMPUTED_GOTO
#if defined(__GNUC__)
#define ZT9_VM_COMPUTED_GOTO 1
#else
#define ZT9_VM_COMPUTED_GOTO 0
#endif
#endif

#if ZT9_VM_COMPUTED_GOTO && defined(__x86_64__)
// The same single 32-bit read as the relaxed load below, but as one compare on memory: GCC
// loads an atomic into a register before testing it, an instruction more on every
// instruction the machine runs.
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
#define LABEL_ADDRESS(name) &&L_##name,
#else
#define DISPATCH goto dispatch
#define CASE_UNPOLLED(name) case RDecodedOp::name:
#endif
#define CASE(name) CASE_UNPOLLED(name) POLL

int REquationEval::RunDecoded() {
    std::vector<RDecodedInstruction>& instructions = Decoded.Instructions();
#if ZT9_VM_COMPUTED_GOTO
    static const void* const Labels[] = {ZT9_DECODED_OPS(LABEL_ADDRESS)};
    for (RDecodedInstruction& in : instructions)
        in.Handler = Labels[static_cast<std::size_t>(in.Op)];
#endif
    const RDecodedInstruction* ip = instructions.data();
    double* sp = Stack.data();

#define NEXT                                                                                       \
    ++ip;                                                                                          \
    DISPATCH
#define JUMP_TO(target)                                                                            \
    ip = (target);                                                                                 \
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
#define BINARY_END                                                                                 \
    NOS = r;                                                                                       \
    --sp;                                                                                          \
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
#define JUMP_FALSE                                                                                 \
    if (*--sp < 0.5) {                                                                             \
        JUMP_TO(ip->Target);                                                                       \
    }                                                                                              \
    NEXT
// Between the two parts of a fused pair: the second instruction's poll.
#define THEN                                                                                       \
    ++ip;                                                                                          \
    POLL
#define DIVIDE                                                                                     \
    const double a = NOS;                                                                          \
    double b = TOS;                                                                                \
    if (b == 0.0) [[unlikely]] {                                                                   \
        Warn(ip->Pointer, "divide by zero");                                                       \
        b = 1e-10;                                                                                 \
    }                                                                                              \
    double r = a / b;                                                                              \
    CHECK(a, b, 2, Op::DIV);                                                                       \
    BINARY_END
#define NOS sp[-2]
#define TOS sp[-1]

    // StackTop follows sp on every way out: end, break and exceptions alike.
    try {
#if ZT9_VM_COMPUTED_GOTO
        DISPATCH;
        {
#else
    dispatch:
        switch (ip->Op) {
#endif
            CASE_UNPOLLED(End) {
                goto finished;
            }
            CASE(Push) {
                PUSH_PART;
                NEXT;
            }
            CASE(Store) {
                *ip->Cell = *--sp;
                NEXT;
            }

            CASE(Add) {
                BINARY(NOS + TOS, Op::ADD);
            }
            CASE(Sub) {
                BINARY(NOS - TOS, Op::SUB);
            }
            CASE(Mul) {
                BINARY(NOS * TOS, Op::MUL);
            }
            CASE(Div) {
                DIVIDE;
            }
            CASE(Pow) {
                double a = NOS;
                const double b = TOS;
                if (a < 0.0) [[unlikely]] {
                    Warn(ip->Pointer, "invalid power");
                    a = 1e-10;
                }
                double r = PowerRule(a, b);
                CHECK(a, b, 2, Op::POW);
                BINARY_END;
            }
            CASE(IPow) {
                const double a = NOS;
                double b = TOS;
                double r = IntegerPower(a, b);
                CHECK(a, b, 2, Op::IPOW);
                BINARY_END;
            }

            CASE(Gt) {
                COMPARE(NOS > TOS);
            }
            CASE(Ge) {
                COMPARE(NOS >= TOS);
            }
            CASE(Eq) {
                COMPARE(NOS == TOS);
            }
            CASE(Le) {
                COMPARE(NOS <= TOS);
            }
            CASE(Lt) {
                COMPARE(NOS < TOS);
            }
            CASE(Ne) {
                COMPARE(NOS != TOS);
            }
            CASE(NearEq) {
                // Compared as doubles so that values beyond the 32-bit range still compare by
                // their own nearest integers.
                COMPARE(NearestInteger(NOS) == NearestInteger(TOS));
            }
            CASE(Or) {
                NOS = BitwiseOr(NOS, TOS);
                --sp;
                NEXT;
            }

            CASE(LoadElem) {
                RLocalArray& array = *ip->Array;
                std::ptrdiff_t i = ElementIndex(TOS, array.Size);
                if (i < 0) [[unlikely]] {
                    Warn(ip->Pointer, "Invalid array index");
                    i = 0;
                }
                TOS = array.Data[static_cast<std::size_t>(i)];
                NEXT;
            }
            CASE(StoreElem) {
                RLocalArray& array = *ip->Array;
                const double value = TOS;
                std::ptrdiff_t i = ElementIndex(NOS, array.Size);
                if (i < 0) [[unlikely]] {
                    Warn(ip->Pointer, "Invalid array index");
                    i = 0;
                }
                array.Data[static_cast<std::size_t>(i)] = value;
                // The subscript's slot takes the value too, so that an element assignment on
                // an empty stack leaves its value in Stack[0] as the answer.
                NOS = value;
                sp -= 2;
                NEXT;
            }
            CASE(Print) {
                PrintValue(ip->Pointer, TOS);
                --sp;
                NEXT;
            }

            CASE(Jump) {
                JUMP_TO(ip->Target);
            }
            CASE(JumpFalse) {
                JUMP_FALSE;
            }
            CASE(Nop) {
                NEXT;
            }

            CASE(Aint) {
                UNARY(Truncate(TOS), Intrinsic::AINT);
            }
            CASE(Anint) {
                UNARY(Anint(TOS), Intrinsic::ANINT);
            }
            CASE(Abs) {
                UNARY(TOS < 0.0 ? -TOS : TOS, Intrinsic::ABS);
            }
            CASE(Sign) {
                BINARY(Sign(NOS, TOS), Intrinsic::SIGN);
            }
            CASE(Mod) {
                const double a = NOS;
                double b = TOS;
                if (b == 0.0) [[unlikely]] {
                    Warn(ip->Pointer, "MOD divide by zero");
                    b = 1.0;
                }
                double r = Modulo(a, b);
                CHECK(a, b, 2, Intrinsic::MOD);
                BINARY_END;
            }
            CASE(Dim) {
                BINARY(Dim(NOS, TOS), Intrinsic::DIM);
            }
            CASE(Max) {
                BINARY(NOS > TOS ? NOS : TOS, Intrinsic::MAX);
            }
            CASE(Min) {
                BINARY(NOS < TOS ? NOS : TOS, Intrinsic::MIN);
            }
            CASE(Sqrt) {
                double a = TOS;
                if (a < 0.0) [[unlikely]] {
                    Warn(ip->Pointer, "SQRT negative argument");
                    a = 0.0;
                }
                double r = std::sqrt(a);
                CHECK(a, 0.0, 1, Intrinsic::SQRT);
                UNARY_END;
            }
            CASE(Exp) {
                UNARY(std::exp(TOS), Intrinsic::EXP);
            }
            CASE(Log) {
                double a = TOS;
                if (a < 1e-10) [[unlikely]] {
                    Warn(ip->Pointer, "LOG negative or zero argument");
                    a = 1e-10;
                }
                double r = std::log(a);
                CHECK(a, 0.0, 1, Intrinsic::LOG);
                UNARY_END;
            }
            CASE(Log10) {
                double a = TOS;
                if (a < 1e-10) [[unlikely]] {
                    Warn(ip->Pointer, "LOG10 negative or zero argument");
                    a = 1e-10;
                }
                double r = std::log10(a);
                CHECK(a, 0.0, 1, Intrinsic::LOG10);
                UNARY_END;
            }
            CASE(Sin) {
                UNARY(std::sin(TOS), Intrinsic::SIN);
            }
            CASE(Cos) {
                UNARY(std::cos(TOS), Intrinsic::COS);
            }
            CASE(Tan) {
                UNARY(std::tan(TOS), Intrinsic::TAN);
            }
            CASE(Asin) {
                double a = TOS;
                if (a < -1.0 || a > 1.0) [[unlikely]] {
                    Warn(ip->Pointer, "ASIN invalid argument");
                    a = a < 0.0 ? -1.0 : 1.0;
                }
                double r = std::asin(a);
                CHECK(a, 0.0, 1, Intrinsic::ASIN);
                UNARY_END;
            }
            CASE(Acos) {
                double a = TOS;
                if (a < -1.0 || a > 1.0) [[unlikely]] {
                    Warn(ip->Pointer, "ACOS invalid argument");
                    a = a < 0.0 ? -1.0 : 1.0;
                }
                double r = std::acos(a);
                CHECK(a, 0.0, 1, Intrinsic::ACOS);
                UNARY_END;
            }
            CASE(Atan) {
                UNARY(std::atan(TOS), Intrinsic::ATAN);
            }
            CASE(Atan2) {
                BINARY(std::atan2(NOS, TOS), Intrinsic::ATAN2);
            }
            CASE(Sinh) {
                UNARY(std::sinh(TOS), Intrinsic::SINH);
            }
            CASE(Cosh) {
                UNARY(std::cosh(TOS), Intrinsic::COSH);
            }
            CASE(Tanh) {
                UNARY(std::tanh(TOS), Intrinsic::TANH);
            }

            CASE(PushAdd) {
                PUSH_PART;
                THEN;
                BINARY(NOS + TOS, Op::ADD);
            }
            CASE(PushSub) {
                PUSH_PART;
                THEN;
                BINARY(NOS - TOS, Op::SUB);
            }
            CASE(PushMul) {
                PUSH_PART;
                THEN;
                BINARY(NOS * TOS, Op::MUL);
            }
            CASE(PushDiv) {
                PUSH_PART;
                THEN;
                DIVIDE;
            }
            CASE(GtJumpFalse) {
                COMPARE_PART(NOS > TOS);
                THEN;
                JUMP_FALSE;
            }
            CASE(GeJumpFalse) {
                COMPARE_PART(NOS >= TOS);
                THEN;
                JUMP_FALSE;
            }
            CASE(EqJumpFalse) {
                COMPARE_PART(NOS == TOS);
                THEN;
                JUMP_FALSE;
            }
            CASE(LeJumpFalse) {
                COMPARE_PART(NOS <= TOS);
                THEN;
                JUMP_FALSE;
            }
            CASE(LtJumpFalse) {
                COMPARE_PART(NOS < TOS);
                THEN;
                JUMP_FALSE;
            }
            CASE(NeJumpFalse) {
                COMPARE_PART(NOS != TOS);
                THEN;
                JUMP_FALSE;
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
#undef BINARY_END
#undef UNARY_END
#undef BINARY
#undef UNARY
#undef COMPARE_PART
#undef COMPARE
#undef PUSH_PART
#undef JUMP_FALSE
#undef THEN
#undef DIVIDE
#undef NOS
#undef TOS
}

#if ZT9_VM_COMPUTED_GOTO
#pragma GCC diagnostic pop
#undef LABEL_ADDRESS
#endif
#undef POLL
#undef DISPATCH
#undef CASE_UNPOLLED
#undef CASE
