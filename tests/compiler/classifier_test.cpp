/*
 * Checks how one token is cut from a text and classified, and how names are looked up in the
 * evaluator. The first test runs a table of texts through ClassifyToken and compares its return
 * value and four outputs; the second calls the lookups in a fixed order, since the numbers it
 * expects depend on what was added before.
 */
#include "compiler/classifier.h"
#include "compiler_fixture.h"

namespace {

// Position counts the characters consumed, with an opening parenthesis taken along with its name:
// "sin(X)" gives 4, "SIN" gives 3. An empty text gives -1.
struct ClassRow {
    const char16_t* Text;
    int Position; // returned position
    const char16_t* TokenText;
    int Class;
    int SubCode;
    int Arity; // -1: not written
};

// The fixture builds a new evaluator for each test, so variables and arrays are numbered from 1 in
// both.
class ClassifierTest : public CompilerFixture {};

TEST_F(ClassifierTest, ClassesSubCodesAndPositions) {
    // R accepts the subscripts 0 to 2. A good one becomes the sub code and its braces are
    // consumed, so "R{2}" gives 2 at position 4. Otherwise the position stays at 1, with -2 for a
    // number out of range and -1 for a subscript that is absent or not a whole number.
    AddSubscriptedReserved();
    // The order of definition matters: A becomes array 1 and Max array 2, the sub codes expected
    // for "a(3)" and "MAX(1,2)".
    AddArray(QStringLiteral("A"), 3);
    AddArray(QStringLiteral("Max"), 2);

    const ClassRow rows[] = {
        {u"sin(X)", 4, u"sin", 51, 13, 1},
        {u"ATAN2(1,2)", 6, u"ATAN2", 51, 19, 2},
        {u"SIN", 3, u"SIN", 52, 0, -1},
        {u"FOO(3)", 4, u"FOO", 51, 0, -1},
        {u"a(3)", 2, u"a", 55, 1, -1},
        {u"MAX(1,2)", 4, u"MAX", 55, 2, -1}, // an array hides the intrinsic
        {u"A", 1, u"A", 52, 0, -1},
        {u"GLOBAL::X", 9, u"X", 54, 0, -1},
        {u"global::x+1", 9, u"x", 54, 0, -1},
        {u"GLOBAL::5", 6, u"", 0, 0, -1},
        {u"GLOBAL::", 6, u"", 0, 0, -1},
        {u"GLOBAL:X", 6, u"GLOBAL", 52, 0, -1},
        {u"GLOBAL::PAI", 11, u"PAI", 54, 0, -1},
        {u"PAI", 3, u"PAI", 1, 0, -1},
        {u"pai{2}", 3, u"pai", 1, 0, -1},
        {u"R{2}", 4, u"R", 2, 2, -1},
        {u"R{0}+1", 4, u"R", 2, 0, -1},
        {u"R{3}", 1, u"R", 2, -2, -1},
        {u"R", 1, u"R", 2, -1, -1},
        {u"R{1", 1, u"R", 2, 1, -1},
        {u"R{X}", 1, u"R", 2, -1, -1},
        {u"R{1.}", 1, u"R", 2, -1, -1},
        {u"R{99999999999}", 1, u"R", 2, -2, -1},
        {u"R(1)", 1, u"R", 2, -1, -1}, // a reserved name hides arrays and functions
        {u"12.5*2", 4, u"12.5", 53, 0, -1},
        {u"&", 1, u"&", 43, 0, -1},
        {u"|", 1, u"|", 44, 0, -1},
        {u"+", 1, u"+", 31, 0, -1},
        {u"-", 1, u"-", 32, 0, -1},
        {u"*", 1, u"*", 33, 0, -1},
        {u"/", 1, u"/", 34, 0, -1},
        {u"**", 2, u"**", 35, 0, -1},
        {u"^", 1, u"^", 36, 0, -1},
        {u">", 1, u">", 37, 0, -1},
        {u"=>", 2, u"=>", 38, 0, -1},
        {u"=", 1, u"=", 39, 0, -1},
        {u"<=", 2, u"<=", 40, 0, -1},
        {u"<", 1, u"<", 41, 0, -1},
        {u"~", 1, u"~", 42, 0, -1},
        {u"><", 2, u"><", 45, 0, -1},
        {u"(", 1, u"(", 0, 0, -1},
        {u"%", 1, u"%", 0, 0, -1},
        {u"\u00e9t\u00e9(1)", 4, u"\u00e9t\u00e9", 51, 0, -1},
        {u"", -1, u"", 0, 0, -1},
    };

    for (const ClassRow& row : rows) {
        const QString text = QString::fromUtf16(row.Text);
        // The outputs start with values that no row expects, so an output left unwritten fails the
        // comparison. Arity alone starts at the -1 that the rows use for "not written".
        QString token = QStringLiteral("stale");
        int tokenClass = -9;
        int subCode = -9;
        int arity = -1;
        const int position = ClassifyToken(*Evaluator, text, 0, token, tokenClass, subCode, arity);
        const std::string context = "text: " + text.toStdString();
        EXPECT_EQ(position, row.Position) << context;
        EXPECT_EQ(token, QString::fromUtf16(row.TokenText)) << context;
        EXPECT_EQ(tokenClass, row.Class) << context;
        EXPECT_EQ(subCode, row.SubCode) << context;
        EXPECT_EQ(arity, row.Arity) << context;
    }
    // Classifying creates no variables.
    EXPECT_TRUE(Evaluator->Variables.empty());
}

TEST_F(ClassifierTest, LookupsUseStorageKeysWithoutRegardToCase) {
    // The lookup returns a number counted from 1, so number 1 is Variables[0]. The second spelling
    // must find the first entry instead of adding another.
    EXPECT_EQ(FindOrAddLocal(*Evaluator, QStringLiteral("RATE")), 1);
    EXPECT_EQ(FindOrAddLocal(*Evaluator, QStringLiteral("rate")), 1);
    // A global of the same name is a variable of its own, but takes the next number in the same
    // list.
    EXPECT_EQ(FindOrAddGlobal(*Evaluator, QStringLiteral("rate")), 2);
    EXPECT_EQ(FindOrAddGlobal(*Evaluator, QStringLiteral("Rate")), 2);
    // Case is ignored beyond ASCII too: the accented name is found again in capitals.
    EXPECT_EQ(FindOrAddLocal(*Evaluator, QStringLiteral("\u00e9t\u00e9")), 3);
    EXPECT_EQ(FindOrAddLocal(*Evaluator, QStringLiteral("\u00c9T\u00c9")), 3);
    ASSERT_EQ(Evaluator->Variables.size(), 3u);
    // The stored key keeps the spelling of the first use, "RATE" for the local and "rate" for the
    // global.
    EXPECT_EQ(Evaluator->Variables[0].Name, QStringLiteral("E000:RATE"));
    EXPECT_EQ(Evaluator->Variables[1].Name, QStringLiteral("G000:rate"));
    EXPECT_EQ(Evaluator->Variables[0].Value, 0.0);

    bool absent = false;
    // For an unknown name the result is the number after the last array, 1 while there are none
    // and 3 after two, so only the flag tells it from a real array.
    EXPECT_EQ(FindArray(*Evaluator, QStringLiteral("B"), absent), 1);
    EXPECT_TRUE(absent);
    AddArray(QStringLiteral("A"), 2);
    AddArray(QStringLiteral("B"), 2);
    EXPECT_EQ(FindArray(*Evaluator, QStringLiteral("b"), absent), 2);
    EXPECT_FALSE(absent);
    EXPECT_EQ(FindArray(*Evaluator, QStringLiteral("C"), absent), 3);
    EXPECT_TRUE(absent);
    // The failed search for C must not have added an array.
    EXPECT_EQ(Evaluator->Arrays.size(), 2u);
}

} // namespace
