/*
 * Parks insertions far from the end as byte groups keyed by the code byte they precede, then
 * merges them in one pass. Insert either edits the code directly or uses Locate to find the group
 * to extend, and AddParked keeps the tree and the parked total in step with the groups. While
 * groups are parked, code before the last of them must not move, since anchors are indexes into
 * it. The code is complete only after Flush.
 */
#include "compiler/code_splicer.h"

#include <limits>
#include <stdexcept>

void RCodeSplicer::GrowIndex(std::size_t anchors) {
    const std::size_t current = Tree.empty() ? 0 : Tree.size() - 1;
    std::size_t size = current == 0 ? 1024 : current;
    while (size < anchors) {
        size *= 2;
    }
    if (size == current) {
        return;
    }
    // A larger tree has nodes that span old ranges, so it is rebuilt from the groups. For 3000
    // anchors the size doubles from 1024 to 4096.
    Tree.assign(size + 1, 0);
    for (const auto& [anchor, bytes] : Groups) {
        for (std::size_t i = anchor + 1; i <= size; i += i & (~i + 1)) {
            Tree[i] += static_cast<std::uint32_t>(bytes.size());
        }
    }
}

void RCodeSplicer::AddParked(std::size_t anchor, std::size_t count) {
    const std::size_t size = Tree.size() - 1;
    // Adding the lowest set bit visits each node that covers the anchor: anchor 4 updates nodes 5,
    // 6, 8, 16 and so on.
    for (std::size_t i = anchor + 1; i <= size; i += i & (~i + 1)) {
        Tree[i] += static_cast<std::uint32_t>(count);
    }
    Parked += count;
}

void RCodeSplicer::Locate(std::size_t position, std::size_t& anchor, std::size_t& offset) const {
    // Each anchor a stands for its parked group followed by code byte a, that is
    // 1 + parked(a) positions. Find the most anchors whose total stays within position.
    const std::size_t size = Tree.size() - 1;
    std::size_t count = 0;
    std::size_t covered = 0;
    // With three bytes parked at anchor 2, position 4 gives anchor 2 and offset 2: anchors 0 and 1
    // cover two positions, and anchor 2 would bring the total to 6.
    for (std::size_t step = size; step > 0; step /= 2) {
        const std::size_t next = count + step;
        if (next <= size && covered + step + Tree[next] <= position) {
            count = next;
            covered += step + Tree[next];
        }
    }
    anchor = count;
    offset = position - covered;
}

void RCodeSplicer::Insert(std::size_t position, const ByteCode& bytes) {
    if (position > Length()) {
        throw std::out_of_range("insertion beyond the end of the code");
    }
    if (bytes.empty()) {
        return;
    }
    if (position >= ParkedEnd && Length() - position <= InPlaceLimit) {
        // Every parked byte lies before position here, so subtracting them all gives the index in
        // Code.
        const std::size_t inCode = position - Parked;
        Code.insert(Code.begin() + static_cast<std::ptrdiff_t>(inCode), bytes.begin(), bytes.end());
        return;
    }
    if (Code.size() + Parked + bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("code too long");
    }
    // One more anchor than code bytes, for insertions at the very end.
    GrowIndex(Code.size() + 1);
    std::size_t anchor = 0;
    std::size_t offset = 0;
    Locate(position, anchor, offset);
    ByteCode& group = Groups[anchor];
    group.insert(group.begin() + static_cast<std::ptrdiff_t>(offset), bytes.begin(), bytes.end());
    AddParked(anchor, bytes.size());
    // With ParkedEnd 5, two bytes inserted at 1 push it to 7, while two inserted at 8 set it to
    // 10.
    ParkedEnd = position < ParkedEnd ? ParkedEnd + bytes.size() : position + bytes.size();
}

void RCodeSplicer::Flush() {
    if (Groups.empty()) {
        return;
    }
    ByteCode finished;
    finished.reserve(Length());
    std::size_t copied = 0;
    // The map runs in ascending anchor order, so each stretch of code is copied once, followed by
    // the group that belongs behind it.
    for (const auto& [anchor, bytes] : Groups) {
        finished.insert(finished.end(), Code.begin() + static_cast<std::ptrdiff_t>(copied),
                        Code.begin() + static_cast<std::ptrdiff_t>(anchor));
        finished.insert(finished.end(), bytes.begin(), bytes.end());
        copied = anchor;
    }
    finished.insert(finished.end(), Code.begin() + static_cast<std::ptrdiff_t>(copied), Code.end());
    Code.swap(finished);
    Groups.clear();
    Tree.clear();
    Parked = 0;
    ParkedEnd = 0;
}
