/*
 * Pins the expression compiler from text to result: the status and stop position it reports, the
 * instructions it emits, what it leaves behind after an error, and the numbers its code yields
 * when run. Each text is compiled into the fixture's evaluator and judged by the returned position
 * and status, the disassembled code, the evaluator's tables or its stack. Constants and variables
 * gather in the evaluator across compiles, so tests that depend on their numbering start from a
 * fresh fixture or call Reset between texts.
 */
#include "compiler/expression_compiler.h"
#include "compiler/number_literal.h"
#include "compiler_fixture.h"

#include <cmath>

namespace {

class ExpressionCompilerTest : public CompilerFixture {
protected:
    // Compiles into emptied code and returns the position; status goes to the out parameter.
    int Compile(const QString& text, int& status) {
        // Only the code is emptied. Constants and variables of earlier compiles stay until Reset,
        // which CompilingTwiceAppendsLiteralsTwice relies on.
        Code().clear();
        return CompileExpression(*Evaluator, text, 0, status);
    }
};

struct StatusRow {
    QString Text;
    int Status;
    // Counted from 1, or -1 when the text was read to its end, with or without an error. In 2*-3
    // the refused minus is character 3; for a name it can be the last letter, as 4 in 2PAI.
    int Position;
};

TEST_F(ExpressionCompilerTest, StatusesAndStopPositions) {
    AddArray(QStringLiteral("A"), 3);
    // R takes subscripts 0 to 2, so R{2} compiles while R{3} and a bare R give status 7.
    AddSubscriptedReserved();
    // The pair brackets the nesting limit: 99 open parentheses compile, and the hundredth is the
    // one refused, hence position 100 with status 3.
    const QString open99 = QString(99, u'(') + u'1' + QString(99, u')');
    const QString open100 = QString(100, u'(') + u'1' + QString(100, u')');

    const StatusRow rows[] = {
        {QStringLiteral("1+2*3"), 0, -1},
        {QStringLiteral("2*(-3)"), 0, -1},
        {QStringLiteral("MAX(-1,-2)"), 0, -1},
        {QStringLiteral("+5"), 0, -1},
        {QStringLiteral("SIN"), 0, -1},
        {QStringLiteral("R{2}*PAI"), 0, -1},
        {QStringLiteral("A(A(1))"), 0, -1},
        {QStringLiteral("GLOBAL::X+1"), 0, -1},
        {open99, 0, -1},
        // 1: token in the wrong place
        {QStringLiteral("2*-3"), 1, 3},
        {QStringLiteral("--3"), 1, 2},
        {QStringLiteral("SIN()"), 1, 5},

        {QStringLiteral("3(1)"), 1, 2},
        {QStringLiteral("3X"), 1, 2},
        {QStringLiteral("X SIN(1)"), 12, 2},
        {QStringLiteral("2PAI"), 1, 4},
        {QStringLiteral("2A(1)"), 1, 3},
        {QStringLiteral("*2"), 1, 1},
        {QStringLiteral(")"), 1, 1},
        {QStringLiteral(",1"), 1, 1},
        {QStringLiteral("(,"), 1, 2},
        // 3: operator stack full
        {open100, 3, 100},
        // 4: nothing open
        {QStringLiteral("1)"), 4, 2},
        {QStringLiteral("1+2)*3"), 4, 4},
        {QStringLiteral("1,2"), 4, 2},
        // 5: still open at the end
        {QStringLiteral("(1"), 5, -1},
        {QStringLiteral("SIN(1"), 5, -1},
        {QStringLiteral("A(1"), 5, -1},
        // 6: operand missing at the end, or no such function
        {QString(), 6, -1},
        {QStringLiteral("1+"), 6, -1},
        {QStringLiteral("-"), 6, -1},
        {QStringLiteral("FOO(1)"), 6, 4},
        {QStringLiteral("B(2)"), 6, 2},
        // 7: bad brace subscript
        {QStringLiteral("R"), 7, 1},
        {QStringLiteral("1+R{3}"), 7, 3},
        // 8: argument count
        {QStringLiteral("MAX(1)"), 8, 6},
        {QStringLiteral("MAX(1,2,3)"), 8, 8},
        {QStringLiteral("SIN(1,2)"), 8, 6},
        {QStringLiteral("(1,2)"), 8, 3},
        {QStringLiteral("A(1,2)"), 8, 4},
        // 12: other characters
        {QStringLiteral("1 2"), 12, 2},
        {QStringLiteral("{"), 12, 1},
        {QStringLiteral("1:2"), 12, 2},
        {QStringLiteral("GLOBAL::5"), 12, 6},
        {QStringLiteral("PAI{0}"), 12, 4},
        {QStringLiteral("X%"), 12, 2},
        {QStringLiteral("#"), 12, 1},
    };
    for (const StatusRow& row : rows) {
        // No row expects -1, so a compile that never wrote the status would fail the check.
        int status = -1;
        const int position = Compile(row.Text, status);
        EXPECT_EQ(status, row.Status) << "text: " << row.Text.toStdString();
        EXPECT_EQ(position, row.Position) << "text: " << row.Text.toStdString();
    }
}

struct CodeRow {
    QString Text;
    // Each entry begins with the instruction's offset in the code. In 1+2*3 the three loads take
    // two bytes each and MUL one, which puts ADD at 7.
    QStringList Code;
};

// Every row starts from a fresh evaluator, so variables and constants are numbered from 1.
TEST_F(ExpressionCompilerTest, EmittedCode) {
    // A leading minus is compiled as a subtraction from a constant 0, so -3 needs two constants
    // and -A*B multiplies before it subtracts. Equal literals each get a constant of their own
    // (1+1 loads 1 and 2), while a repeated variable keeps its number; GLOBAL::X and X are
    // numbered separately.
    const CodeRow rows[] = {
        {QStringLiteral("1+2*3"),
         {"0 LOADCONST 1", "2 LOADCONST 2", "4 LOADCONST 3", "6 MUL", "7 ADD"}},
        {QStringLiteral("(1+2)*3"),
         {"0 LOADCONST 1", "2 LOADCONST 2", "4 ADD", "5 LOADCONST 3", "7 MUL"}},
        {QStringLiteral("-3"), {"0 LOADCONST 1", "2 LOADCONST 2", "4 SUB"}},
        {QStringLiteral("-A*B"), {"0 LOADCONST 1", "2 LOADVAR 1", "4 LOADVAR 2", "6 MUL", "7 SUB"}},
        {QStringLiteral("X+X"), {"0 LOADVAR 1", "2 LOADVAR 1", "4 ADD"}},
        {QStringLiteral("1+1"), {"0 LOADCONST 1", "2 LOADCONST 2", "4 ADD"}},
        {QStringLiteral("SIN(X)"), {"0 LOADVAR 1", "2 CALL SIN"}},
        {QStringLiteral("ATAN2(Y,X)"), {"0 LOADVAR 1", "2 LOADVAR 2", "4 CALL ATAN2"}},
        {QStringLiteral("GLOBAL::X-X"), {"0 LOADGLOBAL 1", "2 LOADVAR 2", "4 SUB"}},
        {QStringLiteral("PAI*2"), {"0 LOADRESERVED 1", "1 LOADCONST 1", "3 MUL"}},
        {QStringLiteral("A<B&C<D"),
         {"0 LOADVAR 1", "2 LOADVAR 2", "4 LT", "5 LOADVAR 3", "7 LOADVAR 4", "9 LT", "10 AND"}},
        {QStringLiteral("1|2~3"),
         {"0 LOADCONST 1", "2 LOADCONST 2", "4 LOADCONST 3", "6 NEAREQ", "7 OR"}},
        {QStringLiteral("2^3**2"),
         {"0 LOADCONST 1", "2 LOADCONST 2", "4 IPOW", "5 LOADCONST 3", "7 POW"}},
        {QStringLiteral("1=2<>3><4>=5=>6<=7=<8"),
         {"0 LOADCONST 1", "2 LOADCONST 2", "4 EQ", "5 LOADCONST 3", "7 NE", "8 LOADCONST 4",
          "10 NE", "11 LOADCONST 5", "13 GE", "14 LOADCONST 6", "16 GE", "17 LOADCONST 7", "19 LE",
          "20 LOADCONST 8", "22 LE"}},
    };
    for (const CodeRow& row : rows) {
        Reset();
        int status = -1;
        CompileExpression(*Evaluator, row.Text, 0, status);
        EXPECT_EQ(status, 0) << "text: " << row.Text.toStdString();
        EXPECT_EQ(Explain(), row.Code) << "text: " << row.Text.toStdString();
    }
}

TEST_F(ExpressionCompilerTest, ArraysAndSubscriptedReservedNames) {
    AddArray(QStringLiteral("A"), 3);
    AddSubscriptedReserved();
    int status = -1;
    Compile(QStringLiteral("A(I+1)*2"), status);
    EXPECT_EQ(status, 0);
    // An array subscript is code that runs before LOADELEM, whose operand is the array's number.
    // The parentheses around QStringList keep the macro from splitting its arguments at the commas
    // inside the braces.
    EXPECT_EQ(Explain(), (QStringList{"0 LOADVAR 1", "2 LOADCONST 1", "4 ADD", "5 LOADELEM 1",
                                      "7 LOADCONST 2", "9 MUL"}));

    Compile(QStringLiteral("R{2}+R{0}"), status);
    EXPECT_EQ(status, 0);
    // A brace subscript is part of the instruction itself: the operands are the kind, 2, and the
    // subscript, so nothing is computed for it at run time.
    EXPECT_EQ(Explain(), (QStringList{"0 LOADRESERVED 2 2", "2 LOADRESERVED 2 0", "4 ADD"}));
}

TEST_F(ExpressionCompilerTest, ErrorsKeepWhatWasCreatedSoFar) {
    int status = -1;
    Compile(QStringLiteral("1+Q+)"), status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Evaluator->Constants.size(), 1u);
    EXPECT_EQ(Evaluator->Variables.size(), 1u);
    // The second plus made the first one's ADD come out, as both bind equally; the second is still
    // waiting for its operand when the parenthesis stops the compiler, so it leaves no
    // instruction.
    EXPECT_EQ(Explain(), (QStringList{"0 LOADCONST 1", "2 LOADVAR 1", "4 ADD"}));
}

TEST_F(ExpressionCompilerTest, CompilingTwiceAppendsLiteralsTwice) {
    int status = -1;
    Compile(QStringLiteral("2.5*X"), status);
    Compile(QStringLiteral("2.5*X"), status);
    // The second compile finds X again but adds 2.5 anew, so compiling repeatedly without Reset
    // makes the constant table grow.
    EXPECT_EQ(Evaluator->Constants, (std::vector<double>{2.5, 2.5}));
    EXPECT_EQ(Evaluator->Variables.size(), 1u);
}

TEST_F(ExpressionCompilerTest, LiteralThatDoesNotConvertEndsCompilation) {
    for (const QString& text :
         {QStringLiteral("X+1.2."), QStringLiteral("1..2"), QStringLiteral("1E5.5"),
          QStringLiteral("2E+X"), QStringLiteral("1E400")}) {
        // Without this, the 0 that the previous text left in the constants could satisfy the check
        // below.
        Reset();
        int status = -1;
        try {
            Compile(text, status);
            // Reached only when nothing was thrown: a bad literal must be reported by the
            // exception, not through the status.
            ADD_FAILURE() << "no conversion failure for " << text.toStdString();
        } catch (const RNumberConversionError& error) {
            EXPECT_FALSE(error.Literal().isEmpty());
            EXPECT_NE(std::string(error.what()).find(error.Literal().toStdString()),
                      std::string::npos)
                << error.what();
            // The constant's slot is taken before the conversion fails and keeps its 0. Callers
            // that catch the error therefore find one entry more than the literals that converted.
            ASSERT_FALSE(Evaluator->Constants.empty());
            EXPECT_EQ(Evaluator->Constants.back(), 0.0) << text.toStdString();
        }
    }
}

struct ValueRow {
    QString Text;
    double Value;
};

TEST_F(ExpressionCompilerTest, ValuesWhenRun) {
    AddArray(QStringLiteral("A"), 3);
    // Both power operators group from the left: 2^3^2 is 8^2 = 64, not 2^9 = 512. The minus in
    // -2^2 applies after the power, giving -4, and 2|1 combines bits to 3. A literal too small for
    // a double becomes 0, unlike 1E400, which throws. A(2)+1 gives 1 because the elements of the
    // new array start at 0.
    const ValueRow rows[] = {
        {QStringLiteral("1+2*3"), 7},
        {QStringLiteral("(1+2)*3"), 9},
        {QStringLiteral("2^3^2"), 64},
        {QStringLiteral("2**3**2"), 64},
        {QStringLiteral("-2^2"), -4},
        {QStringLiteral("+5"), 5},
        {QStringLiteral("7-2-1"), 4},
        {QStringLiteral("8/4/2"), 1},
        {QStringLiteral("2*(-3)"), -6},
        {QStringLiteral("MAX(-1,-2)"), -1},
        {QStringLiteral("1=1"), 1},
        {QStringLiteral("1<2&3<4"), 1},
        {QStringLiteral("1<2&3>4"), 0},
        {QStringLiteral("1+1=2"), 1},
        {QStringLiteral("2|1"), 3},
        {QStringLiteral("3~3.4"), 1},
        {QStringLiteral("1.5D1"), 15},
        {QStringLiteral(".5e-1"), 0.05},
        {QStringLiteral("12."), 12},
        {QStringLiteral("1.E2"), 100},
        {QStringLiteral("\uff11\uff12"), 12},
        {QStringLiteral("1E-400"), 0},
        {QStringLiteral("PAI"), 3.141592653589793},
        {QStringLiteral("ATAN2(1,1)*4"), 3.141592653589793},
        {QStringLiteral("A(2)+1"), 1},
    };
    for (const ValueRow& row : rows) {
        int status = -1;
        Compile(row.Text, status);
        // Asserted rather than expected, so that code from a failed compile is never run.
        ASSERT_EQ(status, 0) << "text: " << row.Text.toStdString();
        ASSERT_EQ(Evaluator->Run(), 0) << "text: " << row.Text.toStdString();
        // A complete expression leaves its result in the lowest stack cell, whatever depth its
        // operands needed on the way.
        EXPECT_DOUBLE_EQ(Evaluator->Stack[0], row.Value) << "text: " << row.Text.toStdString();
    }
    EXPECT_EQ(Evaluator->WarningCount, 0);
}

} // namespace
