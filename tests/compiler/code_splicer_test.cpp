/*
 * Runs RCodeSplicer beside a plain vector that receives the same edits, and requires equal bytes
 * at the end. Code is appended straight to the vector that the splicer works on, while insertions
 * go through the splicer; its Length gives the current size in between, and Flush must come before
 * the bytes are compared.
 */
#include "compiler/code_splicer.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Plain in-place insertion, the behaviour the splicer must reproduce byte for byte.
void InsertInPlace(ByteCode& code, std::size_t position, const ByteCode& bytes) {
    code.insert(code.begin() + static_cast<std::ptrdiff_t>(position), bytes.begin(), bytes.end());
}

TEST(CodeSplicerTest, MatchesInPlaceInsertionForRandomEdits) {
    // The fixed seed makes each run use the same edits, so a failing round can be repeated.
    std::mt19937 random(12345);
    for (int round = 0; round < 300; ++round) {
        ByteCode spliced;
        ByteCode reference;
        // Every insertion parked, a few near the end in place, or most in place.
        const std::size_t inPlaceLimit = round % 3 == 0 ? 0 : round % 3 == 1 ? 6 : 4096;
        RCodeSplicer splicer(spliced, inPlaceLimit);
        // Counting bytes make a misplaced one visible. The counter wraps from 127 to -128, so
        // values repeat only after 256 bytes.
        std::int8_t next = 1;
        const int steps = 1 + static_cast<int>(random() % 400);
        for (int step = 0; step < steps; ++step) {
            ByteCode bytes;
            const unsigned count = 1 + random() % 5;
            for (unsigned i = 0; i < count; ++i) {
                bytes.push_back(next++);
            }
            if (random() % 3 == 0) {
                spliced.insert(spliced.end(), bytes.begin(), bytes.end());
                reference.insert(reference.end(), bytes.begin(), bytes.end());
            } else {
                // Mostly near the end, as fix-ups are, but anywhere at all, including inside
                // earlier insertions.
                const std::size_t length = splicer.Length();
                // The first choice lies 0 to 7 bytes before the end, held at 0 when the code is
                // shorter; the second may be the end itself, hence length + 1.
                const std::size_t position =
                    random() % 2 == 0 ? length - std::min<std::size_t>(length, random() % 8)
                                      : random() % (length + 1);
                splicer.Insert(position, bytes);
                InsertInPlace(reference, position, bytes);
            }
            // Length must include insertions that are still parked, since the next position is
            // drawn from it.
            ASSERT_EQ(splicer.Length(), reference.size());
        }
        splicer.Flush();
        ASSERT_EQ(spliced, reference) << "round " << round << ", in place up to " << inPlaceLimit;
    }
}

// The 5000 appends of two bytes and 1667 insertions of one leave 11667 bytes, with the limit of 0
// keeping insertions out of place until Flush.
TEST(CodeSplicerTest, GrowsPastItsFirstIndexSizeAndRejectsPositionsBeyondTheEnd) {
    ByteCode spliced;
    ByteCode reference;
    RCodeSplicer splicer(spliced, 0);
    for (int i = 0; i < 5000; ++i) {
        const ByteCode bytes{static_cast<std::int8_t>(i % 100), 7};
        spliced.insert(spliced.end(), bytes.begin(), bytes.end());
        reference.insert(reference.end(), bytes.begin(), bytes.end());
        if (i % 3 == 0) {
            // The middle is taken from the length with earlier insertions counted: in the first
            // step the length is 2, so -1 goes between 0 and 7.
            const std::size_t position = splicer.Length() / 2;
            splicer.Insert(position, {-1});
            InsertInPlace(reference, position, {-1});
        }
    }
    // The end itself is a valid position, one beyond it is not. The comparison below also shows
    // that the refused insertion left no byte behind.
    EXPECT_THROW(splicer.Insert(splicer.Length() + 1, {1}), std::out_of_range);
    splicer.Flush();
    EXPECT_EQ(spliced, reference);
}

} // namespace
