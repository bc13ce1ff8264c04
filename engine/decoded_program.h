#pragma once

// The form in which the machine runs a group's code: the byte code decoded once per run into
// an array of fixed-size instructions whose operands are already resolved to what they name,
// checked as a whole before the first instruction runs. Run trusts what Decode accepted.

#include "engine/code_format.h"
#include "engine/opcode_table.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

class REquationEval;
struct RLocalArray;

struct RDecodedInstruction {
    // The loop's label for Op, filled in by the threaded loop; the switch form ignores it.
    const void* Handler = nullptr;
    union {
        double* Cell = nullptr;            // pushes and stores: variable, constant, host cell
        RLocalArray* Array;                // LOADELEM, STOREELEM
        const RDecodedInstruction* Target; // jumps
        std::ptrdiff_t TargetIndex;        // jumps, until decoding is complete
    };
    // Byte position that warnings and %PRINT lines name: the opcode, the sub-operation of a
    // CALL, the last operand byte of an array access.
    std::int32_t Pointer = 0;
    // Stack depth on entry, as the decoder proved it; the checking build compares it with the
    // stack pointer at every instruction.
    std::int16_t Depth = 0;
    ROp Op = ROp::END;
};

class RDecodedProgram {
public:
    // Decodes code against the evaluator's lists and checks it: every operand inside the
    // code, every index inside its list, every reserved cell bound, every array as long as
    // its size, every jump landing on an instruction or at the end, and a stack depth that is
    // the same on every path to an instruction and stays within the stack. Throws
    // RMalformedCode naming the reason, the group and the byte position when any of that
    // fails. The resolved pointers stay valid while the evaluator's lists keep their size.
    void Decode(REquationEval& evaluator, const ByteCode& code);

    // The instructions followed by END; valid after Decode returned.
    std::vector<RDecodedInstruction>& Instructions() { return Code; }

private:
    void DecodeInstructions(REquationEval& evaluator, const ByteCode& code);
    void ResolveJumps(std::ptrdiff_t size);
    void ProveStackDepth();
    void FusePairs();
    [[noreturn]] void Refuse(std::size_t instruction, const char* reason) const;

    int Group = 0;
    std::vector<RDecodedInstruction> Code;
    // First byte of each instruction, for the refusal message.
    std::vector<std::size_t> Start;
    // Instruction index of each byte position that starts one, else -1; one entry past the
    // last byte for the end.
    std::vector<std::int32_t> IndexAt;
    // Working lists of the stack depth proof, kept for their memory.
    std::vector<int> DepthAt;
    std::vector<std::size_t> Pending;
};

// The message of RMalformedCode: "malformed code in group G at byte P: reason".
QString MalformedCodeMessage(int group, std::size_t position, const char* reason);
