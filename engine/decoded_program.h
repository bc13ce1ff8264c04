#pragma once

// The form in which the machine runs a group's code: the byte code decoded once per run into
// an array of fixed-size instructions whose operands are already resolved to what they name,
// checked as a whole before the first instruction runs. Run trusts what Decode accepted.
//
// A program is its code units one after another, each ended by END: the group's Code, then the
// macros it calls. A unit is proved on its own, from an empty part of the stack, since each
// call gets a part of its own.
//
// With the evaluator's Trace set, the decode is a traced one: a TRACE stands in front of each
// instruction whose effect the trace tells (the store, condition, %PRINT or call statement that
// ends a macro's statement, as the group's line maps say, each call, and the end of a typed
// line), and every jump to that instruction lands on its TRACE.

#include "engine/code_format.h"
#include "engine/opcode_table.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

class REquationEval;
struct CodeGroup;
struct RLocalArray;

struct RDecodedInstruction {
    // The loop's label for Op, filled in by the threaded loop; the switch form ignores it.
    const void* Handler = nullptr;
    union {
        double* Cell = nullptr;            // pushes and stores: variable, constant, host cell
        RLocalArray* Array;                // LOADELEM, STOREELEM
        const RDecodedInstruction* Target; // jumps; CALLMACRO: the first of the macro's
        std::ptrdiff_t TargetIndex;        // jumps and calls, until decoding is complete
        std::ptrdiff_t Slot;               // LOADARGSLOT: the argument's place from sp, below it
    };
    // Byte position that warnings and %PRINT lines name: the opcode, the sub-operation of a
    // CALL, the last operand byte of an array access.
    std::int32_t Pointer = 0;
    // Stack depth on entry, as the decoder proved it; the checking build compares it with the
    // stack pointer at every instruction.
    std::int16_t Depth = 0;
    ROp Op = ROp::END;
    // CALLMACRO: the arguments it passes; LOADARG: the argument it reads, 0 for their count;
    // TRACE: the RTraceStep::RKind of the step it tells.
    std::uint8_t Arguments = 0;
};

// A call under way: where it returns to and its arguments, which lie at the top of the
// caller's part of the stack; the call's own part begins right after them. The first frame
// stands for the line or the macro run from the display, which has no arguments.
struct RCallFrame {
    const RDecodedInstruction* Return; // the CALLMACRO in the caller's code; null in the first
    double* Arguments;
    std::int32_t Count;

    double* Part() const { return Arguments + Count; }
};

// A code unit of the decoded program.
struct RDecodedUnit {
    QString Name;      // the macro's, "$" included; empty for a typed line
    std::size_t Entry; // its first instruction
};

class RDecodedProgram {
public:
    // Decodes code, and the macros of the current group's Called, against the evaluator's
    // lists and checks them: every operand inside the code, every index inside its list, every
    // reserved cell bound, every array as long as its size, every jump landing on an
    // instruction or at the end of its unit, every call naming a unit, and a stack depth that
    // is the same on every path to an instruction and stays within the stack. Throws
    // RMalformedCode naming the reason, the group, the macro and the byte position when any of
    // that fails. The resolved pointers stay valid while the evaluator's lists keep their size.
    // An argument that every call of its macro passes becomes LOADARGSLOT, read from its slot.
    void Decode(REquationEval& evaluator, const ByteCode& code);

    // The units' instructions, each unit followed by END; valid after Decode returned. The
    // first unit is code.
    std::vector<RDecodedInstruction>& Instructions() { return Code; }

    // The number of the unit whose first instruction is entry, -1 when none begins there.
    int UnitAt(const RDecodedInstruction* entry) const;

private:
    void DecodeUnit(REquationEval& evaluator, const ByteCode& code);
    // One past the unit's last instruction, its END.
    std::size_t UnitEnd(std::size_t unit) const;
    void InsertTracePoints(const CodeGroup& group);
    void ResolveCalls();
    void ProveStackDepth();
    void ResolveArguments();
    void FusePairs();
    [[noreturn]] void Refuse(std::size_t instruction, const char* reason) const;

    int Group = 0;
    std::vector<RDecodedInstruction> Code;
    std::vector<RDecodedUnit> UnitList;
    // First byte of each instruction in its unit, for the refusal message and the trace points.
    std::vector<std::size_t> Start;
    // Instruction index of each byte position of the unit being decoded that starts one, else
    // -1; one entry past the last byte for the end.
    std::vector<std::int32_t> IndexAt;
    // Working lists of the stack depth proof, kept for their memory.
    std::vector<int> DepthAt;
    std::vector<std::size_t> Pending;
    // The number of arguments every call of each unit passes, NoCalls or Mixed.
    std::vector<int> CallArguments;
};

// The message of RMalformedCode: "malformed code in group G at byte P: reason", with
// " in $NAME" after the group for a called macro's code.
QString MalformedCodeMessage(int group, std::size_t position, const char* reason,
                             const QString& macro = QString());
