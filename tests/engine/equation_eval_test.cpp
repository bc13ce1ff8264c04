/*
 * Checks the evaluator's bookkeeping without running a program: registering reserved names and
 * their cells, building storage keys, finding records by key, and capping messages and warnings.
 * The Find methods return positions that count from 1, with 0 for not found, so position p is
 * element p - 1 of the public vector. Several tests change those vectors directly, and lookups
 * have to stay right even then.
 */
#include "engine/equation_eval.h"
#include "tests/support/qt_print.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(RegisterReserved, NamesAndKindRanges) {
    REquationEval e(1);
    double pi = 3.141592653589793;
    ASSERT_EQ(e.RegisterReserved("PAI", 1, 0), 0);
    e.BindReservedCell(1, 0, &pi);
    struct Row {
        const char* Name;
        int Kind;
        int Count;
        int Expected;
    };
    // The edges show that kinds run from 1 to 30 and from 61 to 90: 0, 31, 60 and 91 give 2, as
    // does a negative count. Names compare without case, so "pai" gives 1 although kind 2 is still
    // free.
    const Row rows[] = {
        {"pai", 2, 0, 1},  {"Q0", 0, 0, 2},   {"Q31", 31, 0, 2},
        {"Q60", 60, 0, 2}, {"Q91", 91, 0, 2}, {"Q30", 30, 0, 0},
        {"Q61", 61, 2, 0}, {"Q90", 90, 0, 0}, {"QNEG", 5, -1, 2},
    };
    for (const Row& row : rows)
        EXPECT_EQ(e.RegisterReserved(row.Name, row.Kind, row.Count), row.Expected) << row.Name;
    // PAI plus the three accepted rows: a refused registration leaves no entry behind.
    ASSERT_EQ(e.Reserved.size(), 4U);
    EXPECT_EQ(e.Reserved[0].Name, "PAI");
    EXPECT_EQ(e.Reserved[2].Name, "Q61");
    EXPECT_EQ(e.ReservedCount[61], 2);
    // The count is the highest index, not the number of cells: 2 gives cells 0 to 2, and PAI's 0
    // gives cell 0 alone.
    EXPECT_EQ(e.ReservedCells[61].size(), 3U);
    EXPECT_EQ(e.ReservedCells[1][0], &pi);
    EXPECT_THROW(e.BindReservedCell(1, 1, &pi), std::out_of_range);
    EXPECT_THROW(e.BindReservedCell(91, 0, &pi), std::out_of_range);
    // The group comes first and counts from 0, so group 1 is past the end of an evaluator built
    // with one.
    EXPECT_THROW(e.SetWritableKind(1, 1), std::out_of_range);
    e.SetWritableKind(0, 61);
    EXPECT_EQ(e.Groups[0].WritableKind, 61);
}

TEST(StorageKeys, ScopePrefixes) {
    REquationEval e(13);
    EXPECT_EQ(e.LocalKey("X"), "E000:X");
    e.CurrentGroup = 12;
    EXPECT_EQ(e.LocalKey("abc"), "E012:abc");
    EXPECT_EQ(REquationEval::GlobalKey("X"), "G000:X");
    EXPECT_EQ(REquationEval::NameOfKey("E000:Abc"), "Abc");
    EXPECT_EQ(REquationEval::NameOfKey("G000:X"), "X");
    // The name is what follows the colon, not what follows a fixed number of characters, so a
    // four-digit group works too.
    EXPECT_EQ(REquationEval::NameOfKey("E1000:X"), "X");
}

TEST(KeyLookup, CaseInsensitiveFirstMatch) {
    REquationEval e(1);
    bool created = false;
    EXPECT_EQ(e.FindOrAddVariable(e.LocalKey("Abc"), created), 1);
    EXPECT_TRUE(created);
    // A match in another case returns the old record, and the spelling stored first is kept.
    EXPECT_EQ(e.FindOrAddVariable(e.LocalKey("ABC"), created), 1);
    EXPECT_FALSE(created);
    EXPECT_EQ(e.Variables[0].Name, "E000:Abc");
    EXPECT_EQ(e.FindOrAddVariable(e.LocalKey("x"), created), 2);
    EXPECT_EQ(e.FindVariable(e.LocalKey("X")), 2);
    // The scope prefix is part of the key, so a global X and a local x are separate records.
    EXPECT_EQ(e.FindOrAddVariable(REquationEval::GlobalKey("X"), created), 3);
    EXPECT_TRUE(created);
    EXPECT_EQ(e.FindVariable(REquationEval::GlobalKey("x")), 3);
    EXPECT_EQ(e.FindVariable(e.LocalKey("Y")), 0);
    EXPECT_EQ(e.Variables.size(), 3U);
}

TEST(KeyLookup, RecordsAddedDirectlyAreFoundAndTheFirstWins) {
    REquationEval e(1);
    e.Variables.push_back({"E000:a", 1.0});
    e.Variables.push_back({"E000:A", 2.0});
    EXPECT_EQ(e.FindVariable("E000:A"), 1);
    // Added after a lookup has already run, so the search must notice records that appear later.
    e.Variables.push_back({"E000:b", 3.0});
    EXPECT_EQ(e.FindVariable("e000:B"), 3);

    e.Arrays.push_back({"E000:V", 1, {0.0}});
    EXPECT_EQ(e.FindArray("E000:v"), 1);
    e.Arrays.clear();
    EXPECT_EQ(e.FindArray("E000:v"), 0);
    // The list is back at the length it had when V was found, yet V must stay unknown.
    e.Arrays.push_back({"E000:W", 1, {0.0}});
    EXPECT_EQ(e.FindArray("E000:w"), 1);
    EXPECT_EQ(e.FindArray("E000:v"), 0);
}

TEST(KeyLookup, RecordsReplacedInPlaceGiveNoStalePosition) {
    REquationEval e(1);
    e.Variables.push_back({"E000:A", 1.0});
    e.Variables.push_back({"E000:B", 2.0});
    EXPECT_EQ(e.FindVariable("E000:B"), 2);
    // Same length, other records: the hash still points B at position 2.
    e.Variables[1].Name = "E000:C";
    EXPECT_EQ(e.FindVariable("E000:B"), 0);
    EXPECT_EQ(e.FindVariable("E000:C"), 2);
    // Erasing and appending leaves two records, but C moves from position 2 to 1, so an unchanged
    // length proves nothing.
    e.Variables.erase(e.Variables.begin());
    e.Variables.push_back({"E000:D", 3.0});
    EXPECT_EQ(e.FindVariable("E000:C"), 1);
    EXPECT_EQ(e.FindVariable("E000:D"), 2);
    EXPECT_EQ(e.FindVariable("E000:A"), 0);
}

TEST(KeyLookup, ManyVariablesKeepTheirIndexes) {
    REquationEval e(1);
    bool created = false;
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(e.FindOrAddVariable(e.LocalKey(QString("V%1").arg(i)), created), i + 1);
    for (int i = 0; i < 20000; i += 997)
        EXPECT_EQ(e.FindVariable(e.LocalKey(QString("v%1").arg(i))), i + 1);
}

TEST(Messages, KeepsTenThousandLinesAndCountsTheRest) {
    REquationEval e(1);
    for (int i = 0; i < REquationEval::MaxMessages; ++i)
        e.AddMessage(QString::number(i));
    EXPECT_EQ(e.Messages.size(), REquationEval::MaxMessages);
    e.AddMessage("dropped");
    ASSERT_EQ(e.Messages.size(), REquationEval::MaxMessages + 1);
    EXPECT_EQ(e.Messages.last(), "... 1 more message dropped");
    // One message was dropped before this loop, so 122 more make 123, and the summary line is
    // rewritten in place.
    for (int i = 0; i < 122; ++i)
        e.AddMessage("dropped");
    EXPECT_EQ(e.Messages.size(), REquationEval::MaxMessages + 1);
    EXPECT_EQ(e.Messages.last(), "... 123 more messages dropped");
    EXPECT_EQ(e.Messages[REquationEval::MaxMessages - 1], "9999");

    // The window clears the list between calculations; counting starts over.
    e.Messages.clear();
    // The bound is inclusive: one message more than the limit, hence a fresh count of 1.
    for (int i = 0; i <= REquationEval::MaxMessages; ++i)
        e.AddMessage("again");
    EXPECT_EQ(e.Messages.last(), "... 1 more message dropped");
}

TEST(Messages, WarningCountStopsAtTheLargest32BitValue) {
    REquationEval e(1);
    e.WarningCount = std::numeric_limits<std::int32_t>::max() - 1;
    e.CountWarning();
    // The first call reaches the maximum; a second plain increment would overflow a signed
    // integer, so the count has to stay there.
    e.CountWarning();
    EXPECT_EQ(e.WarningCount, std::numeric_limits<std::int32_t>::max());
}

TEST(Construction, InitialState) {
    REquationEval e(3);
    EXPECT_EQ(e.Groups.size(), 3U);
    EXPECT_TRUE(e.Groups[2].Code.empty());
    EXPECT_EQ(e.Groups[2].WritableKind, 0);
    EXPECT_EQ(e.StackTop, 0);
    EXPECT_EQ(e.BreakRequest.load(), 0);
    EXPECT_TRUE(e.Messages.isEmpty());
    EXPECT_FALSE(e.ListingSink);
    EXPECT_EQ(e.ReservedCount[1], 0);
    EXPECT_EQ(e.Stack.size(), 101U);
}

} // namespace
