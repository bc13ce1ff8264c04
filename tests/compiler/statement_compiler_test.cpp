/*
 * Checks how lists of macro lines turn into byte code, error messages and a line map. A test hands
 * its lines to CompileMacro on the fixture's evaluator, then compares the code as text through
 * Explain, runs it and reads variables back, or compares the collected messages. Variables,
 * constants and messages stay in that evaluator between compilations, so tests that loop over
 * cases call Reset first and then add again the arrays or reserved names the case needs. Expected
 * code depends on numbering by order of appearance, which makes the order of set-up calls part of
 * the expected result. Two tests build random programs from fixed seeds and check properties that
 * must hold for whatever compiles without errors.
 */
#include "compiler/number_literal.h"
#include "compiler/statement_compiler.h"
#include "compiler_fixture.h"
#include "engine/opcode_table.h"

#include <random>

namespace {

// Adds two shortcuts to the shared fixture: Compile leaves errors to be examined by the test,
// while CompileAndRun treats them as a failure.
class StatementCompilerTest : public CompilerFixture {
protected:
    void Compile(const QStringList& lines) { CompileMacro(*Evaluator, lines); }

    // Compiles, expects no errors and runs the code to its end.
    void CompileAndRun(const QStringList& lines) {
        // The error check comes before Run so that a macro that does not compile is reported with
        // its messages and is not executed. A failed ASSERT returns from this helper alone, so the
        // calling test still goes on to its own expectations.
        Compile(lines);
        ASSERT_EQ(Evaluator->ErrorCount, 0) << Joined(Evaluator->Messages);
        ASSERT_EQ(Evaluator->Run(), 0);
    }
};

QStringList Repeated(const QString& line, int count) {
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        lines << line;
    }
    return lines;
}

// Adding A and X beforehand fixes them as variables 1 and 2, and the two constants already present
// make the literal 2 number 3. The operand bytes count down from FF: variable 1 is FE, constant 3
// is FC and variable 2 is FD. In STORE, hex 34 is the 52 of the listing and comes before the
// variable's number.
TEST_F(StatementCompilerTest, AssignmentBytesOfTheCodeFormatExample) {
    FindOrAddLocal(*Evaluator, QStringLiteral("A"));
    FindOrAddLocal(*Evaluator, QStringLiteral("X"));
    Evaluator->Constants = {7.0, 8.0};
    Compile({QStringLiteral("X=A/2")});
    EXPECT_EQ(Hex(Code()), QStringLiteral("34 FE 35 FC 22 79 34 FD"));
    EXPECT_EQ(Explain(), (QStringList{"0 LOADVAR 1", "2 LOADCONST 3", "4 DIV", "5 STORE 52 2"}));
    EXPECT_EQ(Evaluator->ErrorCount, 0);
}

// One macro and the instructions it must give, written as Explain prints them: offset,
// instruction, operands and, for jumps, the target offset.
struct MacroCodeRow {
    const char* Name;
    QStringList Lines;
    QStringList Code;
};

// Each row compiles in a fresh evaluator: variables and constants are numbered from 1 in
// order of appearance.
TEST_F(StatementCompilerTest, BlockCodeAndJumpDistances) {
    // Distances count from the byte after the jump. In "while" the JUMPFALSE ends at 12 and skips
    // 13 bytes to 25. The JUMPBACK starts at 20 and takes 5 bytes, so it ends at 25 and goes back
    // 20 to reach 5, its own length included. Empty bodies still get their jumps, with distance 0
    // where nothing is left to skip.
    const MacroCodeRow rows[] = {
        // X var 1, 0 const 1, Y var 2, 1 const 2, 2 const 3; JUMPFALSE skips 7 bytes to the
        // %ELSE body, the JUMP skips its 5 bytes.
        {"if-else",
         {"%IF:X>0", "Y=1", "%ELSE", "Y=2", "%ENDIF"},
         {"0 LOADVAR 1", "2 LOADCONST 1", "4 GT", "5 JUMPFALSE 7 to 14", "7 LOADCONST 2",
          "9 STORE 52 2", "12 JUMP 5 to 19", "14 LOADCONST 3", "16 STORE 52 2"}},
        {"while",
         {"I=0", "%WHILE:I<3", "I=I+1", "%WEND"},
         {"0 LOADCONST 1", "2 STORE 52 1", "5 LOADVAR 1", "7 LOADCONST 2", "9 LT",
          "10 JUMPFALSE 13 to 25", "12 LOADVAR 1", "14 LOADCONST 3", "16 ADD", "17 STORE 52 1",
          "20 JUMPBACK 20 to 5"}},
        {"empty if", {"%IF:1", "%ENDIF"}, {"0 LOADCONST 1", "2 JUMPFALSE 0 to 4"}},
        {"empty else",
         {"%IF:1", "%ELSE", "%ENDIF"},
         {"0 LOADCONST 1", "2 JUMPFALSE 2 to 6", "4 JUMP 0 to 6"}},
        {"elseif chain without else",
         {"%IF:1", "%ELSEIF:2", "X=3", "%ENDIF"},
         {"0 LOADCONST 1", "2 JUMPFALSE 2 to 6", "4 JUMP 9 to 15", "6 LOADCONST 2",
          "8 JUMPFALSE 5 to 15", "10 LOADCONST 3", "12 STORE 52 1"}},
        {"empty while",
         {"%WHILE:0", "%WEND"},
         {"0 LOADCONST 1", "2 JUMPFALSE 5 to 9", "4 JUMPBACK 9 to 0"}},
        {"print", {"%PRINT:X"}, {"0 LOADVAR 1", "2 PRINT"}},
        {"global", {"GLOBAL::X=1"}, {"0 LOADCONST 1", "2 STORE 54 1"}},
    };
    for (const MacroCodeRow& row : rows) {
        // Without a fresh evaluator the numbers would carry on from the row before, and the
        // expected operands would no longer match.
        Reset();
        Compile(row.Lines);
        EXPECT_EQ(Evaluator->ErrorCount, 0) << row.Name << ": " << Joined(Evaluator->Messages);
        EXPECT_EQ(Explain(), row.Code) << row.Name;
    }
}

// The expected sum separates the branches by size: 3, 6 and 9 add 100 each, 1 and 4 add 1 each, 7
// and 10 add 10 each, and 2, 5 and 8 add 1000 each. That is 300 + 2 + 20 + 3000 = 3322, so a jump
// into a wrong branch changes a digit that tells which one.
TEST_F(StatementCompilerTest, NestedBranchesInsideLoopRunCorrectly) {
    CompileAndRun({
        "I=0",
        "S=0",
        "%WHILE:I<10",
        "  I=I+1",
        "  %IF:MOD(I,3)=0",
        "    S=S+100",
        "  %ELSEIF:MOD(I,3)=1",
        "    %IF:I>5",
        "      S=S+10",
        "    %ELSE",
        "      S=S+1",
        "    %ENDIF",
        "  %ELSE",
        "    S=S+1000",
        "  %ENDIF",
        "%WEND",
    });
    EXPECT_EQ(Value("I"), 10);
    EXPECT_EQ(Value("S"), 3322);
}

// The off-by-one loop of a user filling an array of 8: the two stores outside it warn and
// write nothing, whether the machine runs the loop's instructions fused or one by one.
TEST_F(StatementCompilerTest, LoopPastTheEndOfAnArrayWritesOnlyItsElements) {
    for (const bool fuse : {true, false}) {
        SCOPED_TRACE(fuse ? "fused" : "unfused");
        // Reset comes first because the array and the fusing switch belong to the evaluator it
        // renews. Subscripts start at 1, so of the ten passes I=0 and I=9 miss the array, and I=1
        // to 8 store 11 to 81.
        Reset();
        AddArray(QStringLiteral("D"), 8);
        Evaluator->FuseInstructions = fuse;
        CompileAndRun({"I=0", "%WHILE:I<=9", "  D(I)=I*10+1", "  I=I+1", "%WEND"});
        EXPECT_EQ(Evaluator->Arrays[0].Data, (std::vector<double>{11, 21, 31, 41, 51, 61, 71, 81}));
        EXPECT_EQ(Evaluator->WarningCount, 2);
        EXPECT_EQ(Evaluator->Messages.size(), 2);
        for (const QString& message : Evaluator->Messages)
            EXPECT_TRUE(message.endsWith(QStringLiteral("Invalid array index")))
                << message.toStdString();
    }
}

TEST_F(StatementCompilerTest, ElseIfChainsPickOneBranch) {
    const QStringList macro = {
        "%IF:X=1", "Y=10", "%ELSEIF:X=2", "Y=20", "%ELSEIF:X=3", "Y=30", "%ELSE", "Y=40", "%ENDIF",
    };
    for (const double x : {1.0, 2.0, 3.0, 4.0}) {
        Reset();
        // X must exist before the macro is compiled so that its value can be planted. After Reset
        // it is the first variable, found at index 0, and the compiler then uses this same X. The
        // value 4 matches no condition and takes the %ELSE branch.
        FindOrAddLocal(*Evaluator, QStringLiteral("X"));
        Evaluator->Variables[0].Value = x;
        CompileAndRun(macro);
        EXPECT_EQ(Value("Y"), x * 10) << "X=" << x;
    }
}

// Random sequences of directives, nested or not: a macro either reports an error or runs to
// its end, never into code its jumps could not resolve.
TEST_F(StatementCompilerTest, RandomBlockSequencesCompileToRunnableCodeOrErrors) {
    // A fixed seed makes a failing trial come back on the next run with the same standard library.
    std::mt19937 random(20261215);
    for (int trial = 0; trial < 3000; ++trial) {
        Reset();
        QStringList lines;
        const int length = std::uniform_int_distribution<int>(1, 14)(random);
        int loops = 0;
        for (int i = 0; i < length; ++i) {
            switch (std::uniform_int_distribution<int>(0, 6)(random)) {
            case 0:
                lines << QStringLiteral("%IF:X<2");
                break;
            case 1:
                lines << QStringLiteral("%ELSEIF:X>5");
                break;
            case 2:
                lines << QStringLiteral("%ELSE");
                break;
            case 3:
                lines << QStringLiteral("%ENDIF");
                break;
            case 4:
                // Each loop counts itself up first, so every loop ends.
                ++loops;
                // Both lines use the counter named after this loop's number, so loops do not
                // disturb one another. Nothing sets a counter back: a loop entered again from an
                // outer one finds its condition false at once, which keeps nested loops short.
                lines << QStringLiteral("%WHILE:C%1<2").arg(loops)
                      << QStringLiteral("C%1=C%1+1").arg(loops);
                break;
            case 5:
                lines << QStringLiteral("%WEND");
                break;
            default:
                lines << QStringLiteral("X=X+1");
                break;
            }
        }
        Compile(lines);
        // Most of the value lies in programs that happen to be well formed: they must run without
        // an exception and return 0. A program with errors is not run, since its jumps may be
        // incomplete.
        if (Evaluator->ErrorCount == 0) {
            EXPECT_NO_THROW(EXPECT_EQ(Evaluator->Run(), 0)) << Joined(lines);
        }
    }
}

// A hundred levels is the deepest nesting accepted here; NestingLimitsEndTheCompilation shows 101
// refused. The %IF part makes N 1, the innermost loop raises it to 2 and then 3, and on the way
// out the 99 outer conditions are false, so N stays 3.
TEST_F(StatementCompilerTest, HundredNestedBlocksOfEachKind) {
    QStringList lines = {"N=0"};
    lines += Repeated("%IF:1", 100);
    lines += "N=N+1";
    lines += Repeated("%ENDIF", 100);
    lines += Repeated("%WHILE:N<3", 100);
    lines += "N=N+1";
    lines += Repeated("%WEND", 100);
    CompileAndRun(lines);
    EXPECT_EQ(Value("N"), 3);
}

TEST_F(StatementCompilerTest, CommentsContinuationsAndWhiteSpace) {
    // Three physical lines join into Y=1+2*3, which is 7, while the "&" inside "1 & 1" is an
    // operator because text follows it. White space disappears even inside names and directives,
    // so "A B" is AB and "% if :" opens a block. Z gets its value just when the lower-case x is
    // read as the X set to 1 above.
    CompileAndRun({
        "X=1 # set X",
        "# a comment line",
        "",
        "Y = 1 + &",
        "  2 &",
        "  * 3",
        "A B = 1 & 1",
        "% if : x > 0",
        QString::fromUtf16(u"\u3000Z\u00a0=\t2\u2028+\u20291\u0085"),
        "%endif",
        "W=5 &",
    });
    EXPECT_EQ(Value("X"), 1);
    EXPECT_EQ(Value("Y"), 7);
    EXPECT_EQ(Value("AB"), 1);
    EXPECT_EQ(Value("Z"), 3);
    // The last statement ends in "&" with no line after it: dropped without a message.
    EXPECT_EQ(Evaluator->FindVariable(Evaluator->LocalKey("W")), 0);
    EXPECT_TRUE(Evaluator->Messages.isEmpty());
}

// Names match without regard to case beyond ASCII: the sharp s equals SS in upper case, so the
// second line finds the 2 of the first and gives 6. Full-width digits read as the number 10, which
// makes the third value 6 + 10 = 16.
TEST_F(StatementCompilerTest, UnicodeNamesAndDigits) {
    CompileAndRun({
        QString::fromUtf16(u"Gr\u00f6\u00dfe=2"),
        QString::fromUtf16(u"\u00e9t\u00e9=GR\u00d6SSE*3"),
        QString::fromUtf16(u"\u4e2d\u6587=\u00c9T\u00c9+\uff11\uff10"),
        QString::fromUtf16(u"\uff38=\u4e2d\u6587"),
    });
    EXPECT_EQ(Value(QString::fromUtf16(u"Gr\u00f6\u00dfe")), 2);
    EXPECT_EQ(Value(QString::fromUtf16(u"\u00e9t\u00e9")), 6);
    EXPECT_EQ(Value(QString::fromUtf16(u"\u4e2d\u6587")), 16);
    EXPECT_EQ(Value(QString::fromUtf16(u"\uff38")), 16);
}

TEST_F(StatementCompilerTest, AssignmentsToArraysGlobalsAndTheWritableKind) {
    AddArray(QStringLiteral("A"), 3);
    AddSubscriptedReserved();
    Evaluator->SetWritableKind(0, 2);
    // The values form a chain, so a store to a wrong place shows up later: A(2)=7, the global is 7
    // + 1 = 8, R{1} is 8 * 2 = 16 and R{0} is 17. The subscript 1+1 also shows that an index on
    // the left side may be an expression.
    CompileAndRun({"A(1+1)=7", "GLOBAL::G=A(2)+1", "R{1}=GLOBAL::G*2", "R{0}=R{1}+1"});
    EXPECT_EQ(Evaluator->Arrays[0].Data, (std::vector<double>{0, 7, 0}));
    // G is the sole plain variable of this macro, hence index 0. A global is kept under a key with
    // a prefix of its own and not under the bare name.
    EXPECT_EQ(Evaluator->Variables.at(0).Name, QStringLiteral("G000:G"));
    EXPECT_EQ(Evaluator->Variables.at(0).Value, 8);
    EXPECT_EQ(Cells[1], 16);
    EXPECT_EQ(Cells[0], 17);

    // PAI is not the writable kind.
    Compile({"PAI=3"});
    EXPECT_EQ(Evaluator->Messages.last(), QStringLiteral("(E) Invalid assignment :PAI"));
}

// Messages holds the complete expected output in order: the statement as written, then its error.
// Errors about unclosed blocks are found at the end of the macro and have no statement line before
// them.
struct ErrorRow {
    QStringList Lines;
    QStringList Messages;
};

TEST_F(StatementCompilerTest, ErrorMessages) {
    // A stray %ELSE or %ELSEIF is not refused on the spot. It leaves an entry open, which is
    // reported by the next %ENDIF, by a %WEND that would cross it, or as an unclosed %IF at the
    // end. A directive refused for its syntax changes no block: after "%ENDIF:" the %IF is still
    // open, and after "%ELSE X" a correct %ENDIF still closes it. At the end, unclosed %IF blocks
    // are reported before unclosed %WHILE blocks.
    const ErrorRow rows[] = {
        {{"X"}, {"X", "(E) Syntax error"}},
        {{"X+1"}, {"X+1", "(E) Syntax error"}},
        {{"X=>1"}, {"X=>1", "(E) Syntax error"}},
        {{"GLOBAL::X"}, {"GLOBAL::X", "(E) Syntax error"}},
        {{"GLOBAL::5=1"}, {"GLOBAL::5=1", "(E) Syntax error"}},
        {{"(X)=1"}, {"(X)=1", "(E) Syntax error"}},
        {{"$M"}, {"$M", "(E) Syntax error"}},
        {{"%"}, {"%", "(E) Syntax error"}},
        {{"%FOO:1"}, {"%FOO:1", "(E) Syntax error"}},
        {{"%IF X>0"}, {"%IF X>0", "(E) Syntax error"}},
        {{"%IF"}, {"%IF", "(E) Syntax error"}},
        {{"%WHILE=1"}, {"%WHILE=1", "(E) Syntax error"}},
        {{"%PRINT 1"}, {"%PRINT 1", "(E) Syntax error"}},
        {{"%IF:1", "%ENDIF:"}, {"%ENDIF:", "(E) Syntax error", "(E) Unclosed %IF"}},
        {{"%IF:1", "%ELSE X", "%ENDIF"}, {"%ELSE X", "(E) Syntax error"}},
        {{"%WHILE:1", "%WEND 1"}, {"%WEND 1", "(E) Syntax error", "(E) Unclosed %WHILE"}},
        {{"3+4"}, {"3+4", "(E) Invalid assignment :3"}},
        {{"SIN(X)=1"}, {"SIN(X)=1", "(E) Invalid assignment :SIN"}},
        {{"PAI=3"}, {"PAI=3", "(E) Invalid assignment :PAI"}},
        {{"pai=3"}, {"pai=3", "(E) Invalid assignment :pai"}},
        {{"-X=1"}, {"-X=1", "(E) Invalid assignment :-"}},
        {{"R=1"}, {"R=1", "(E) Invalid subscript :R"}},
        {{"R{3}=1"}, {"R{3}=1", "(E) Invalid subscript :R"}},
        {{"A(1)"}, {"A(1)", "(E) Illegal assignment of array"}},
        {{"A(1)+1=2"}, {"A(1)+1=2", "(E) Illegal assignment of array"}},
        {{"A(1=2"}, {"A(1=2", "(E) Illegal equation of array index"}},
        {{"A(1,2)=3"}, {"A(1,2)=3", "(E) Illegal equation of array index"}},
        {{"A(1)=2+"}, {"A(1)=2+", "(E) Illegal equation (code:6)"}},
        {{"X=1+"}, {"X=1+", "(E) Illegal equation (code:6)"}},
        {{"X=(1"}, {"X=(1", "(E) Illegal equation (code:5)"}},
        {{"%PRINT:X,Y"}, {"%PRINT:X,Y", "(E) Illegal equation (code:4)"}},
        {{"%IF:1)"}, {"%IF:1)", "(E) Illegal equation (code:4)"}},
        {{"%ELSEIF:*"}, {"%ELSEIF:*", "(E) Illegal equation (code:1)", "(E) Unclosed %IF"}},
        {{"%WHILE:", "%WEND"}, {"%WHILE:", "(E) Illegal equation (code:6)"}},
        {{"X=R{9}"}, {"X=R{9}", "(E) Illegal equation (code:7)"}},
        {{"X=MAX(1)"}, {"X=MAX(1)", "(E) Illegal equation (code:8)"}},
        {{"X=1:"}, {"X=1:", "(E) Illegal equation (code:12)"}},
        {{"%WEND"}, {"%WEND", "(E) %WEND without %WHILE"}},
        {{"%ENDIF"}, {"%ENDIF", "(E) %ELSE/%ELSEIF/%ENDIF without %IF"}},
        {{"%ELSE", "%ENDIF"}, {"%ENDIF", "(E) %ELSE/%ELSEIF/%ENDIF without %IF"}},
        {{"%IF:1"}, {"(E) Unclosed %IF"}},
        {{"%WHILE:1"}, {"(E) Unclosed %WHILE"}},
        {{"%IF:1", "%WHILE:1"}, {"(E) Unclosed %IF", "(E) Unclosed %WHILE"}},
        // The statement line of an error shows every physical line.
        {{"X = 1 + &", " 2 &  # c", "  ) "},
         {"X = 1 + &\n 2 &  # c\n  )", "(E) Illegal equation (code:4)"}},
        // Blocks that overlap instead of nesting are refused where the overlap shows.
        {{"%IF:1", "%WHILE:1", "%ENDIF", "%WEND"},
         {"%ENDIF", "(E) %ENDIF before %WEND", "(E) Unclosed %IF"}},
        {{"%WHILE:1", "%IF:1", "%WEND", "%ENDIF"},
         {"%WEND", "(E) %WEND before %ENDIF", "(E) Unclosed %WHILE"}},
        // A stray %ELSE inside a loop cannot stay open past the loop's end.
        {{"%WHILE:1", "%ELSE", "%WEND"},
         {"%WEND", "(E) %WEND before %ENDIF", "(E) Unclosed %IF", "(E) Unclosed %WHILE"}},
        // Errors do not stop later statements.
        {{"X=", "Y", "Z=1", "%WEND"},
         {"X=", "(E) Illegal equation (code:6)", "Y", "(E) Syntax error", "%WEND",
          "(E) %WEND without %WHILE"}},
    };
    for (const ErrorRow& row : rows) {
        Reset();
        // The array A and the subscripted reserved name R must be present for the rows that assign
        // to them, and Reset has just removed those of the row before.
        AddArray(QStringLiteral("A"), 3);
        AddSubscriptedReserved();
        Compile(row.Lines);
        int expectedErrors = 0;
        for (const QString& line : row.Messages) {
            // Statement lines are not errors, so the expected count comes from the "(E) " prefix.
            // The row "%WHILE:1", "%ELSE", "%WEND" expects four lines but three errors.
            expectedErrors += line.startsWith(QLatin1String("(E) ")) ? 1 : 0;
        }
        EXPECT_EQ(Joined(Evaluator->Messages), Joined(row.Messages)) << Joined(row.Lines);
        EXPECT_EQ(Evaluator->ErrorCount, expectedErrors) << Joined(row.Lines);
    }
}

// A failing right side does not take back the variable on the left: NEWVAR keeps number 1.
// FindVariable answers numbers from 1 and uses 0 for a name it does not know.
TEST_F(StatementCompilerTest, VariableTargetExistsEvenWhenTheStatementFails) {
    Compile({"NEWVAR=1+"});
    EXPECT_EQ(Evaluator->FindVariable(Evaluator->LocalKey("NEWVAR")), 1);
}

TEST_F(StatementCompilerTest, NestingLimitsEndTheCompilation) {
    struct LimitRow {
        const char* Name;
        QStringList Lines;
        QStringList Messages;
    };
    // Branches count towards the depth as well as open blocks: one %IF with fifty %ELSEIF passes
    // the limit, and so do 99 %IF with two %ELSE. The closing "X" in three of the lists would give
    // a syntax error if compilation went on.
    QStringList elseIfs = {"%IF:1"};
    elseIfs += Repeated("%ELSEIF:1", 50);
    elseIfs += "X";
    QStringList ifs = Repeated("%IF:1", 101);
    ifs += "X";
    QStringList elses = Repeated("%IF:1", 99);
    elses += "%ELSE";
    elses += "%ELSE";
    QStringList loops = Repeated("%WHILE:1", 101);
    loops += "X";

    const LimitRow rows[] = {
        {"101 %IF", ifs, {"%IF:1", "(E) Too deep %IF block"}},
        {"%IF and 50 %ELSEIF", elseIfs, {"%ELSEIF:1", "(E) Too deep %IF block"}},
        {"99 %IF and two %ELSE", elses, {"%ELSE", "(E) Too deep %IF block"}},
        {"101 %WHILE", loops, {"%WHILE:1", "(E) Too deep %WHILE block"}},
    };
    for (const LimitRow& row : rows) {
        Reset();
        Compile(row.Lines);
        EXPECT_EQ(Joined(Evaluator->Messages), Joined(row.Messages)) << row.Name;
        // A count of 1 proves that compilation stopped at the limit: otherwise the many blocks
        // still open would each be reported as unclosed.
        EXPECT_EQ(Evaluator->ErrorCount, 1) << row.Name;
    }
}

// The width of the loop-back operand sets the longest loop: one digit reaches 99 bytes back.
// "%WHILE:1" and its JUMPFALSE take 4 bytes and the JUMPBACK 2, so a body of 93 bytes makes a
// distance of 99 and one of 94 a distance of 100. "X=1" is 5 bytes, "X=X+X" 8, "%PRINT:X" 3.
TEST_F(StatementCompilerTest, LoopBackOperandWidthSetsTheLongestLoop) {
    // 17 * 5 + 8 = 93 bytes here and 17 * 5 + 3 * 3 = 94 below, one byte on either side of the
    // limit.
    const QStringList body93 = Repeated("X=1", 17) + QStringList{"X=X+X"};
    const QStringList body94 = Repeated("X=1", 17) + Repeated("%PRINT:X", 3);

    // The last argument is the width of the loop-back operand in digits. The JUMPBACK starts at 4
    // + 93 = 97 and ends at 99, the largest distance one digit holds. Y existing afterwards shows
    // that compilation went on past the loop.
    CompileMacro(*Evaluator, QStringList{"%WHILE:1"} + body93 + QStringList{"%WEND", "Y=1"}, 1);
    EXPECT_EQ(Evaluator->ErrorCount, 0) << Joined(Evaluator->Messages);
    EXPECT_TRUE(Explain().contains(QStringLiteral("97 JUMPBACK 99 to 0"))) << Joined(Explain());
    EXPECT_GT(Evaluator->FindVariable(Evaluator->LocalKey("Y")), 0);

    Reset();
    // One byte more needs a distance of 100. The error ends the compilation, so the statement
    // after the loop never creates Y.
    CompileMacro(*Evaluator, QStringList{"%WHILE:1"} + body94 + QStringList{"%WEND", "Y=1"}, 1);
    EXPECT_EQ(Joined(Evaluator->Messages), Joined({"%WEND", "(E) Too long %WHILE loop"}));
    EXPECT_EQ(Evaluator->ErrorCount, 1);
    EXPECT_EQ(Evaluator->FindVariable(Evaluator->LocalKey("Y")), 0);

    // A loop that fits runs as with the default width.
    Reset();
    CompileMacro(*Evaluator, {"I=0", "%WHILE:I<3", "I=I+1", "%WEND"}, 1);
    ASSERT_EQ(Evaluator->ErrorCount, 0) << Joined(Evaluator->Messages);
    // The same loop has distance 20 in the block code test. With one operand digit the JUMPBACK is
    // 2 bytes long and not 5, so it ends at 22 and goes back 17 to 5.
    EXPECT_EQ(Explain().last(), QStringLiteral("20 JUMPBACK 17 to 5"));
    ASSERT_EQ(Evaluator->Run(), 0);
    EXPECT_EQ(Value("I"), 3.0);
}

// ReadStatement returns the index of the line after the statement, so a caller passes the result
// back in as the next start. Blanks after a joining "&" do not matter, and an "&" inside a comment
// does not join. The listing keeps the physical lines with their comments, while the statement
// loses comments, white space and joining marks. In "C=1&" and "&2" the first mark joins and the
// second remains as the operator.
TEST_F(StatementCompilerTest, ReadStatementJoinsAndStrips) {
    const QStringList lines = {"A = 1 + &  ", "\t2 # two &", "B=#", "C=1&", "&2", "D&"};
    QString listing;
    QString statement;
    EXPECT_EQ(ReadStatement(lines, 0, listing, statement), 2);
    EXPECT_EQ(listing, QStringLiteral("A = 1 + &  \n\t2 # two &"));
    EXPECT_EQ(statement, QStringLiteral("A=1+2"));
    EXPECT_EQ(ReadStatement(lines, 2, listing, statement), 3);
    EXPECT_EQ(statement, QStringLiteral("B="));
    EXPECT_EQ(ReadStatement(lines, 3, listing, statement), 5);
    EXPECT_EQ(statement, QStringLiteral("C=1&2"));
    // -1 stands for no statement, both when a joining "&" has no line after it and when the start
    // is past the end.
    EXPECT_EQ(ReadStatement(lines, 5, listing, statement), -1);
    EXPECT_EQ(ReadStatement(lines, 6, listing, statement), -1);
}

TEST_F(StatementCompilerTest, LiteralThatDoesNotConvertLeavesFinishedCode) {
    // The exception leaves the code with the insertions already made, not half-merged.
    const QStringList lines = {"%IF:1", "X=2", "%ENDIF", "%IF:1", "%ENDIF", "Y=1.2."};
    // "1.2." passes as a literal but does not convert, and this comes out as an exception and not
    // as a message. The two finished blocks must already have their distances, 4 + 5 = 9 and 13 +
    // 0 = 13, and nothing of the Y statement may remain. The repeated literal 1 takes a new
    // constant number, 3.
    EXPECT_THROW(Compile(lines), RNumberConversionError);
    EXPECT_EQ(Explain(), (QStringList{"0 LOADCONST 1", "2 JUMPFALSE 5 to 9", "4 LOADCONST 2",
                                      "6 STORE 52 1", "9 LOADCONST 3", "11 JUMPFALSE 0 to 13"}));
}

TEST_F(StatementCompilerTest, RecompilingReplacesTheCode) {
    Compile({"X=1"});
    Compile({"%PRINT:2"});
    // The code starts again from offset 0, but the constants of the first compilation stay, so the
    // literal 2 is number 2.
    EXPECT_EQ(Explain(), (QStringList{"0 LOADCONST 2", "2 PRINT"}));
}

// The line map against the finished code, whose blocks have inserted their jump operands in
// place or parked behind long bodies: every statement names its line by a variable of its own
// (Vn on line n), so each instruction's line is known from the code itself. A condition's
// JUMPFALSE, operand included, belongs to its condition's line; the JUMP of %ELSE and %ELSEIF
// and the JUMPBACK of %WEND to a line of their own kind.
TEST_F(StatementCompilerTest, LineMapNamesTheLineOfEveryByteOfTheFinishedCode) {
    std::mt19937 random(20270101);
    for (int trial = 0; trial < 300; ++trial) {
        Reset();
        QStringList lines;
        const int length = std::uniform_int_distribution<int>(1, 16)(random);
        for (int i = 0; i < length; ++i) {
            const int kind = std::uniform_int_distribution<int>(0, 8)(random);
            // The name is taken before anything is appended, so its number is the index, from 0,
            // of the line about to be added. Adding text ahead of a statement without counting it
            // here would break the whole comparison.
            const QString v = QStringLiteral("V%1").arg(lines.size());
            if (kind == 0) {
                lines << QStringLiteral("%IF:%1<2").arg(v);
            } else if (kind == 1) {
                lines << QStringLiteral("%ELSEIF: %1 > 5   # a comment").arg(v);
            } else if (kind == 2) {
                lines << QStringLiteral("%ELSE");
            } else if (kind == 3) {
                // The empty line has no code but moves later indices on, so a map that counted
                // statements instead of physical lines would fail.
                lines << QStringLiteral("%ENDIF") << QString();
            } else if (kind == 4) {
                lines << QStringLiteral("%WHILE:%1<2").arg(v);
            } else if (kind == 5) {
                lines << QStringLiteral("%WEND");
            } else if (kind == 6) {
                // A body longer than the splicer's in-place limit parks the block's operands.
                const int count = std::uniform_int_distribution<int>(1, 600)(random);
                // arg replaces both %1 marks with the same number, and the size is read anew on
                // each pass, so lines of the long body keep names of their own too.
                for (int k = 0; k < count; ++k)
                    lines << QStringLiteral("V%1=V%1+1").arg(lines.size());
            } else {
                // A statement over two physical lines belongs to the first of them, the one its
                // variable is named after.
                lines << QStringLiteral("%1 = %1 + &").arg(v) << QStringLiteral("  1");
            }
        }
        Compile(lines);
        // Programs with errors are left out, since the check needs finished code with resolved
        // jumps.
        if (Evaluator->ErrorCount != 0)
            continue;
        SCOPED_TRACE(Joined(lines).substr(0, 400));
        const RLineMap& map = Evaluator->Groups.at(0).Lines;
        const ByteCode& code = Code();
        // Holds the line of the latest LOADVAR. A condition loads one variable, then a constant,
        // compares and jumps, so at a JUMPFALSE this is still the condition's own line.
        int conditionLine = -1;
        for (std::size_t position = 0; position < code.size(); ++position) {
            RRawInstruction in;
            const char* fault = "";
            ASSERT_TRUE(ReadInstruction(*Evaluator, code, position, in, fault)) << fault;
            int expected = -1;
            if (in.Op == ROp::LOADVAR) {
                // Operands count variables from 1 and the list from 0. With the scope taken off
                // the key, dropping the leading V leaves the line index.
                const QString name =
                    REquationEval::NameOfKey(Evaluator->Variables.at(in.Operand - 1).Name);
                expected = name.mid(1).toInt();
                conditionLine = expected;
            } else if (in.Op == ROp::JUMPFALSE) {
                expected = conditionLine;
            }
            // Operand bytes are checked along with the opcode, because an operand inserted late is
            // where the map could slip against the code.
            for (std::size_t byte = in.Start; byte <= in.Last; ++byte) {
                const int line = map.LineAt(static_cast<std::int32_t>(byte));
                ASSERT_GE(line, 0) << byte;
                if (expected >= 0) {
                    ASSERT_EQ(line, expected) << "byte " << byte;
                } else if (in.Op == ROp::JUMP) {
                    // The prefix covers %ELSEIF as well, since both directives put a JUMP at the
                    // end of the branch before them.
                    ASSERT_TRUE(lines.at(line).startsWith("%ELSE")) << byte;
                } else if (in.Op == ROp::JUMPBACK) {
                    ASSERT_EQ(lines.at(line), "%WEND") << byte;
                }
                // A statement begins at an instruction's first byte, never inside one.
                ASSERT_EQ(map.IsStatementStart(static_cast<std::int32_t>(byte)) && byte != in.Start,
                          false);
            }
            // Last is the instruction's final byte; the loop's own increment then moves to the
            // start of the next one.
            position = in.Last;
        }
    }
}

// Each error message notes the line of its statement; an unclosed block the line that opened
// it. The statement lines themselves name no place.
TEST_F(StatementCompilerTest, CompileErrorsNoteTheirLines) {
    Compile({"X=1", "%IF:X>0", "%WHILE:X<3", "Y=", "%IF X", "%WEND", "%ELSE", "Z=1"});
    ASSERT_EQ(Evaluator->ErrorCount, 3) << Joined(Evaluator->Messages);
    std::vector<std::pair<QString, int>> placed;
    for (const RMessagePlace& place : Evaluator->MessagePlaces) {
        EXPECT_TRUE(place.Macro.isEmpty());
        // Message is an index into Messages, which ties the place to its text although statement
        // lines stand between the errors.
        placed.emplace_back(Evaluator->Messages.at(place.Message), place.Line);
    }
    EXPECT_EQ(placed, (std::vector<std::pair<QString, int>>{{"(E) Illegal equation (code:6)", 3},
                                                            {"(E) Syntax error", 4},
                                                            {"(E) Unclosed %IF", 1}}));
}

// Blank and comment lines have no code: the statement after them takes their place.
TEST_F(StatementCompilerTest, LineMapLeavesOutStatementsWithoutCode) {
    Compile({"", "# nothing yet", "X=1", "%PRINT:X"});
    EXPECT_EQ(Evaluator->Groups.at(0).Lines.Statements(),
              (std::vector<RStatementStart>{{0, 2}, {5, 3}}));
    EXPECT_EQ(Evaluator->Groups.at(0).Lines.LineAt(4), 2);
    EXPECT_EQ(Evaluator->Groups.at(0).Lines.LineAt(5), 3);
    EXPECT_EQ(RLineMap().LineAt(0), -1);
}

} // namespace

namespace {

// About 100 MB of code: run by hand with --gtest_also_run_disabled_tests.
TEST_F(StatementCompilerTest, DISABLED_LoopOfAHundredMillionBytesIsTooLong) {
    // Each "+A" adds three bytes (LOADVAR 1 and ADD); 34 lines of a million terms make more
    // than 100000000 bytes inside the loop.
    QString line = QStringLiteral("X=A");
    line.reserve(2'000'010);
    for (int i = 0; i < 1'000'000; ++i) {
        line += QStringLiteral("+A");
    }
    // One line gives 5 + 3 * 1000000 = 3000005 bytes. Thirty-three would stay near 99 million and
    // fit; the thirty-fourth brings the body to 102000170. Reserving the string's size first
    // avoids repeated growth while the terms are added.
    QStringList lines = {"%WHILE:1"};
    lines += Repeated(line, 34);
    lines += "%WEND";
    lines += "Y=1";
    Compile(lines);
    // The same outcome as in the one-digit test: the error stops the compilation and Y is not
    // created.
    EXPECT_EQ(Joined(Evaluator->Messages), Joined({"%WEND", "(E) Too long %WHILE loop"}));
    EXPECT_EQ(Evaluator->ErrorCount, 1);
    EXPECT_EQ(Evaluator->FindVariable(Evaluator->LocalKey("Y")), 0);
}

} // namespace
