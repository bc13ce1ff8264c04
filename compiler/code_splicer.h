#pragma once

#include "engine/code_format.h"

#include <map>
#include <vector>

// Inserts bytes into code at arbitrary positions without moving much of the code behind them.
//
// The jump fix-ups of a block insert operands in front of the whole block body; doing that in
// place would move the body once per enclosing block. Insertions close to the end are made in
// place (a short move); one further back is parked at the code byte it precedes, and the code
// behind it stays where it is. Flush then builds the finished code in one pass.
//
// Positions are always those of the finished code: the bytes appended so far together with
// every insertion made, parked or not, as if each insertion had been made in place when it
// was asked for. Callers reason exactly as with plain insertions, and append to the code
// itself, at the finished code's end. With the code 10 11 12 13 14 and every insertion parked
// (an in-place limit of 0):
//
//     Insert(3, {20})      finished: 10 11 12 20 13 14         the code: 10 11 12 13 14
//     Insert(1, {21})      finished: 10 21 11 12 20 13 14      in front of the first one
//     Insert(5, {22})      finished: 10 21 11 12 20 22 13 14   5 counts the 21 and the 20
//     code.push_back(15)   finished: 10 21 11 12 20 22 13 14 15, Length() 9, the code six
//                          bytes long
//     Flush()              the code: 10 21 11 12 20 22 13 14 15
//
// A position taken earlier from Length() therefore still points at the same byte only while
// nothing is inserted in front of it: the compiler resolves a block's jumps from the highest
// position down for that reason.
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
