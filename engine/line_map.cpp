/*
 * Maps code positions to macro lines by binary search over Starts, which therefore has to stay in
 * ascending order of position.
 */
#include "engine/line_map.h"

#include <algorithm>

void RLineMap::Add(std::int32_t position, std::int32_t line) {
    if (!Starts.empty() && Starts.back().Position == position) {
        Starts.back().Line = line;
        return;
    }
    Starts.push_back({position, line});
}

std::int32_t RLineMap::LineAt(std::int32_t position) const {
    const auto after =
        std::upper_bound(Starts.begin(), Starts.end(), position,
                         [](std::int32_t p, const RStatementStart& s) { return p < s.Position; });
    // The entry before the first later start holds the byte: with starts at 0 and 5, position 3
    // yields the line of 0.
    return after == Starts.begin() ? -1 : std::prev(after)->Line;
}

bool RLineMap::IsStatementStart(std::int32_t position) const {
    const auto at =
        std::lower_bound(Starts.begin(), Starts.end(), position,
                         [](const RStatementStart& s, std::int32_t p) { return s.Position < p; });
    return at != Starts.end() && at->Position == position;
}

void RLineMap::ApplyInsertions(std::vector<RInsertion> insertions) {
    std::sort(insertions.begin(), insertions.end(),
              [](const RInsertion& a, const RInsertion& b) { return a.After < b.After; });
    std::int32_t moved = 0;
    auto next = insertions.cbegin();
    for (RStatementStart& start : Starts) {
        // Compares with the start before it moves, so both sides use the old coordinates. Since
        // both lists ascend, next never goes back: inserting 2 bytes after 4 turns starts 0, 4, 9
        // into 0, 6, 11.
        for (; next != insertions.cend() && next->After <= start.Position; ++next)
            moved += next->Length;
        start.Position += moved;
    }
}
