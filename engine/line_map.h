#pragma once

// Which line of its macro each byte of a code unit comes from, so that a position the machine
// names (a warning's pointer, a step of the trace) can be found in the macro's text. The
// compiler makes the map with the code, and it is exact for the finished code: the operands
// that the blocks insert belong to the statement whose jump they complete.

#include <cstdint>
#include <vector>

// The first byte of a statement's code and the 0-based line of the statement's first physical
// line in its macro.
struct RStatementStart {
    std::int32_t Position = 0;
    std::int32_t Line = 0;

    bool operator==(const RStatementStart&) const = default;
};

class RLineMap {
public:
    void Clear() { Starts.clear(); }

    // The next statement, whose code begins at position, no earlier than the last one's. A
    // statement that begins where the last one did replaces it: the last one had no code.
    void Add(std::int32_t position, std::int32_t line);

    // The line of the statement whose code holds the byte at position, or -1 when the map holds
    // nothing at or before it.
    std::int32_t LineAt(std::int32_t position) const;

    // True when a statement begins at position.
    bool IsStatementStart(std::int32_t position) const;

    // In the order of the code, each at a position of its own.
    const std::vector<RStatementStart>& Statements() const { return Starts; }

    // Moves every start by what was inserted in front of it: each insertion is the position
    // after which its bytes went, and their number, in the coordinates the starts were given
    // in, which count no inserted byte. A start at an insertion's position moves, since the
    // bytes complete the instruction that ends the statement before it.
    struct RInsertion {
        std::int32_t After = 0;
        std::int32_t Length = 0;
    };
    void ApplyInsertions(std::vector<RInsertion> insertions);

    bool operator==(const RLineMap&) const = default;

private:
    std::vector<RStatementStart> Starts;
};
