#pragma once

// The form in which the machine runs a group's code: the byte code decoded once per run into
// an array of fixed-size instructions whose operands are already resolved to what they name,
// checked as a whole before the first instruction runs.

#include "engine/code_format.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class REquationEval;
struct RLocalArray;

// The instruction set of the decoded form, in the order of the loop's label table. One
// byte-code instruction becomes one decoded instruction: loads of variables, constants and
// reserved names all become Push of the cell they name, assignments to variables and reserved
// names become Store, each CALL sub-operation is an instruction of its own, and forward and
// backward jumps differ only in where their target lies. End stands behind the last one.
//
// The ops after Tanh are fused pairs: an instruction that also does the work of the one
// after it, with the BreakRequest poll of that one in between, so that a break or a fault
// leaves exactly the state of the two run apart. The instruction after a fused one keeps
// its own op, so a jump to it runs it alone.
#define ZT9_DECODED_OPS(X)                                                                         \
    X(End)                                                                                         \
    X(Push)                                                                                        \
    X(Add)                                                                                         \
    X(Sub)                                                                                         \
    X(Mul)                                                                                         \
    X(Div)                                                                                         \
    X(Pow)                                                                                         \
    X(IPow)                                                                                        \
    X(Gt)                                                                                          \
    X(Ge)                                                                                          \
    X(Eq)                                                                                          \
    X(Le)                                                                                          \
    X(Lt)                                                                                          \
    X(Ne)                                                                                          \
    X(NearEq)                                                                                      \
    X(Or)                                                                                          \
    X(LoadElem)                                                                                    \
    X(Store)                                                                                       \
    X(StoreElem)                                                                                   \
    X(Print)                                                                                       \
    X(Jump)                                                                                        \
    X(JumpFalse)                                                                                   \
    X(Nop)                                                                                         \
    X(Aint)                                                                                        \
    X(Anint)                                                                                       \
    X(Abs)                                                                                         \
    X(Sign)                                                                                        \
    X(Mod)                                                                                         \
    X(Dim)                                                                                         \
    X(Max)                                                                                         \
    X(Min)                                                                                         \
    X(Sqrt)                                                                                        \
    X(Exp)                                                                                         \
    X(Log)                                                                                         \
    X(Log10)                                                                                       \
    X(Sin)                                                                                         \
    X(Cos)                                                                                         \
    X(Tan)                                                                                         \
    X(Asin)                                                                                        \
    X(Acos)                                                                                        \
    X(Atan)                                                                                        \
    X(Atan2)                                                                                       \
    X(Sinh)                                                                                        \
    X(Cosh)                                                                                        \
    X(Tanh)                                                                                        \
    X(PushAdd)                                                                                     \
    X(PushSub)                                                                                     \
    X(PushMul)                                                                                     \
    X(PushDiv)                                                                                     \
    X(GtJumpFalse)                                                                                 \
    X(GeJumpFalse)                                                                                 \
    X(EqJumpFalse)                                                                                 \
    X(LeJumpFalse)                                                                                 \
    X(LtJumpFalse)                                                                                 \
    X(NeJumpFalse)

enum class RDecodedOp : std::uint8_t {
#define ZT9_DECODED_OP_ENUM(name) name,
    ZT9_DECODED_OPS(ZT9_DECODED_OP_ENUM)
#undef ZT9_DECODED_OP_ENUM
};

struct RDecodedInstruction {
    // The loop's label for Op, filled in by the threaded loop; the switch form ignores it.
    const void* Handler = nullptr;
    union {
        double* Cell = nullptr;            // Push, Store: variable value, constant, host cell
        RLocalArray* Array;                // LoadElem, StoreElem
        const RDecodedInstruction* Target; // Jump, JumpFalse
        std::ptrdiff_t TargetIndex;        // jumps, until decoding is complete
    };
    // Byte position that warnings and %PRINT lines name: the opcode, the sub-operation of a
    // CALL, the last operand byte of an array access.
    std::int32_t Pointer = 0;
    RDecodedOp Op = RDecodedOp::End;
};

class RDecodedProgram {
public:
    // Decodes code against the evaluator's lists and checks it: every operand inside the
    // code, every index inside its list, every reserved cell bound, every array as long as
    // its size, every jump landing on an instruction or at the end, and a stack depth that is
    // the same on every path to an instruction and stays within the stack. False when any of
    // that fails; the code is then left to the checking byte-by-byte loop. The resolved
    // pointers stay valid while the evaluator's lists keep their size.
    bool Decode(REquationEval& evaluator, const ByteCode& code);

    // The instructions followed by End; valid after Decode returned true.
    std::vector<RDecodedInstruction>& Instructions() { return Code; }

private:
    bool DecodeInstructions(REquationEval& evaluator, const ByteCode& code);
    bool ResolveJumps(std::ptrdiff_t size);
    bool StackDepthIsProven();
    void FusePairs();

    std::vector<RDecodedInstruction> Code;
    // Instruction index of each byte position that starts one, else -1; one entry past the
    // last byte for the end.
    std::vector<std::int32_t> IndexAt;
    // Working lists of the stack depth proof, kept for their memory.
    std::vector<int> DepthAt;
    std::vector<std::size_t> Pending;
};
