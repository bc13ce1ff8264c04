/*
 * Collects the lines sent to the evaluator's ListingSink and compares them with the expected
 * listing, for direct calls of WriteListingEntry, for immediate lines and for whole macros. An
 * entry shows the line number and the code position, both passed from 0 and printed from 1.
 */
#include "compiler/immediate.h"
#include "compiler/listing.h"
#include "compiler/statement_compiler.h"
#include "compiler_fixture.h"

namespace {

class ListingTest : public CompilerFixture {
protected:
    void SetUp() override {
        CompilerFixture::SetUp();
        // The sink points back to this fixture, so lines land in Listed in the order they are
        // written.
        Evaluator->ListingSink = [this](const QString& line) { Listed.append(line); };
    }

    QStringList Listed;
};

TEST_F(ListingTest, EntryFormats) {
    // Continuation lines count the line number up but leave the position blank. A number too long
    // for its column widens it instead of being cut.
    WriteListingEntry(*Evaluator, 11, 339, QStringLiteral("X=1"));
    WriteListingEntry(*Evaluator, 4, 0, QStringLiteral("Y = 1 + &\n  2 &\n  3"));
    WriteListingEntry(*Evaluator, 0, 9, QString());
    WriteListingEntry(*Evaluator, 1234566, 1234566, QString::fromUtf16(u"\u00e9t\u00e9=1"));
    EXPECT_EQ(Listed,
              (QStringList{"    12@000340:  X=1", "     5@000001:  Y = 1 + &",
                           "     6@      :    2 &", "     7@      :    3", "     1@000010:  ",
                           QString::fromUtf16(u"1234567@1234567:  \u00e9t\u00e9=1")}));
}

TEST_F(ListingTest, AnImmediateLineIsListedOnce) {
    EXPECT_EQ(CalculateImmediate(*Evaluator, QStringLiteral("1+2")), 0);
    EXPECT_EQ(Listed, QStringList{"     1@000001:  1+2"});
}

TEST_F(ListingTest, WithoutASinkNothingIsListed) {
    Evaluator->ListingSink = nullptr;
    WriteListingEntry(*Evaluator, 0, 0, QStringLiteral("X=1"));
    EXPECT_EQ(CalculateImmediate(*Evaluator, QStringLiteral("1+2")), 0);
    EXPECT_TRUE(Listed.isEmpty());
}

TEST_F(ListingTest, MacroListingShowsEveryStatementAtItsCompilePosition) {
    CompileMacro(*Evaluator,
                 {"# sum", "S=0", "%WHILE:S<3   ", "  S = S + &", "    1", "%WEND", "X=1 &"});
    // Positions are those at compile time, before the jump distances are inserted. S=0 takes 5
    // bytes, so %WHILE stands at 6; its condition takes 5 and the JUMPFALSE so far only 1, which
    // puts the next statement at 12. The unfinished last statement is not listed.
    EXPECT_EQ(Listed, (QStringList{"     1@000001:  # sum", "     2@000001:  S=0",
                                   "     3@000006:  %WHILE:S<3", "     4@000012:    S = S + &",
                                   "     5@      :      1", "     6@000020:  %WEND"}));
}

} // namespace
