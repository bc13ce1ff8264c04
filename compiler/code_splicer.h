#pragma once

#include "engine/code_format.h"

#include <map>
#include <vector>

// Inserts bytes into code at arbitrary positions without moving the code behind them.
//
// The jump fix-ups of a block insert operands in front of the whole block body; doing that in
// place would move the body once per enclosing block. Here the code keeps growing at its end
// only (appends go straight into it) and every insertion is parked at the code byte it
// precedes. Positions are always those of the finished code, as if each insertion had been made
// in place at once, so callers reason exactly as with plain insertions; Flush then builds the
// finished code in one pass.
class RCodeSplicer {
public:
    explicit RCodeSplicer(ByteCode& code) : Code(code) {}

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
    std::size_t Parked = 0;
    // Parked bytes per anchor, in order of the finished code.
    std::map<std::size_t, ByteCode> Groups;
    // Fenwick tree over anchors of the number of parked bytes; its size is a power of two.
    std::vector<std::size_t> Tree;
};
