#pragma once

#include "engine/code_format.h"

#include <map>
#include <vector>

// Inserts bytes into code at arbitrary positions without moving much of the code behind them.
//
// The jump fix-ups of a block insert operands in front of the whole block body; doing that in
// place would move the body once per enclosing block. Insertions close to the end are made in
// place (a short move); one further back is parked at the code byte it precedes, and the code
// behind it stays where it is. Positions are always those of the finished code, as if every
// insertion had been made in place at once, so callers reason exactly as with plain
// insertions; Flush then builds the finished code in one pass.
class RCodeSplicer {
public:
    // Insertions with at most inPlaceLimit bytes behind them are made in place.
    explicit RCodeSplicer(ByteCode& code, std::size_t inPlaceLimit = 4096)
        : Code(code), InPlaceLimit(inPlaceLimit) {}

    // Length of the finished code: the bytes appended so far plus every parked insertion.
    std::size_t Length() const { return Code.size() + Parked; }

    // Inserts bytes at position (0..Length()) of the finished code.
    void Insert(std::size_t position, const ByteCode& bytes);

    // Merges the parked insertions into the code, which then is the finished code.
    void Flush();

private:
    // Finds the anchor (the code byte an insertion goes in front of, or Code.size() for the
    // end) whose group of parked bytes covers position, and the offset into that group.
    void Locate(std::size_t position, std::size_t& anchor, std::size_t& offset) const;
    void AddParked(std::size_t anchor, std::size_t count);
    void GrowIndex(std::size_t anchors);

    ByteCode& Code;
    const std::size_t InPlaceLimit;
    std::size_t Parked = 0;
    // Position in the finished code right after the last parked byte: in-place insertions
    // must not lie before it, or the anchors behind them would move.
    std::size_t ParkedEnd = 0;
    // Parked bytes per anchor, in order of the finished code.
    std::map<std::size_t, ByteCode> Groups;
    // Fenwick tree over anchors of the number of parked bytes; its size is a power of two.
    std::vector<std::uint32_t> Tree;
};
