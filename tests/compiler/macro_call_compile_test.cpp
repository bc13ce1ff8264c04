// Calls of macros in the compiler: the code of a call, its arguments and a call made as a
// statement; the errors that name the macro; each called macro compiled once, its listing; and
// the language without calls left as it was.

#include "compiler/immediate.h"
#include "compiler/listing.h"
#include "compiler/macro_calls.h"
#include "compiler/statement_compiler.h"
#include "compiler_fixture.h"
#include "engine/decoded_program.h"

#include <QMap>

namespace {

class MacroCallCompileTest : public CompilerFixture {
protected:
    void SetUp() override {
        CompilerFixture::SetUp();
        Library.Macros = {
            {"$HYP", {"# the hypotenuse", "H = SQRT($1^2 + $2^2)"}},
            {"$FACT", {"%IF:$1<=1", "F=1", "%ELSE", "F=$1*$FACT($1-1)", "%ENDIF", "F=F"}},
            {"$F", {"Y=$1*2"}},
            {"$G", {"$F($1)", "Z=$0"}},
            {"$A", {"$B", "$C(1)", "$A(2)"}},
            {"$B", {"$C", "$A"}},
            {"$C", {"X=$1"}},
            {"$BAD", {"%IF:1", "Y=", "$NOSUCH"}},
        };
        Evaluator->ListingSink = [this](const QString& line) { Listed.append(line); };
    }

    int Line(const QString& line) {
        Evaluator->Messages.clear();
        return CompileLineProgram(*Evaluator, line, Library);
    }

    void Macro(const QString& name) {
        Evaluator->Messages.clear();
        Evaluator->ErrorCount = 0;
        CompileMacroProgram(*Evaluator, name, Library.Macros.value(name), Library);
    }

    QStringList Called() const {
        QStringList names;
        for (const RCalledMacro& macro : Evaluator->Groups[0].Called)
            names.append(macro.Name);
        return names;
    }

    RMacroTable Library;
    QStringList Listed;
};

TEST_F(MacroCallCompileTest, CallsAndArgumentsCompileToTheirInstructions) {
    struct Row {
        QString Line;
        QStringList Code;
    };
    // Variables and constants are numbered as the lines name them, each line before the macros
    // it calls.
    const Row rows[] = {
        {"W=$HYP(3,4)", {"0 LOADCONST 1", "2 LOADCONST 2", "4 CALLMACRO 2 $HYP", "7 STORE 52 1"}},
        {"$F()+$F", {"0 CALLMACRO 0 $F", "3 CALLMACRO 0 $F", "6 ADD"}},
        {"SIN($F(W))*2",
         {"0 LOADVAR 1", "2 CALLMACRO 1 $F", "5 CALL SIN", "7 LOADCONST 6", "9 MUL"}},
        {"$F($F(1),-2)",
         {"0 LOADCONST 8", "2 CALLMACRO 1 $F", "5 LOADCONST 9", "7 LOADCONST 10", "9 SUB",
          "10 CALLMACRO 2 $F"}},
        {"$1+$0", {"0 LOADARG 1", "2 LOADARG 0", "4 ADD"}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Line(row.Line), 0) << row.Line.toStdString();
        EXPECT_EQ(Explain(), row.Code) << row.Line.toStdString();
        EXPECT_TRUE(Evaluator->Messages.isEmpty()) << Joined(Evaluator->Messages);
    }

    // A line that is a call alone keeps its answer in slot 0; so does a call as a macro's
    // statement, which drops it from the stack.
    Library.Macros["$S"] = {"$F(2)", "$F", "  $ F ( 1 , 2 ) # comment"};
    Macro(QStringLiteral("$S"));
    EXPECT_EQ(Evaluator->ErrorCount, 0) << Joined(Evaluator->Messages);
    EXPECT_EQ(Explain(), QStringList({"0 LOADCONST 12", "2 CALLMACRO 1 $F", "5 DROP",
                                      "6 CALLMACRO 0 $F", "9 DROP", "10 LOADCONST 13",
                                      "12 LOADCONST 14", "14 CALLMACRO 2 $F", "17 DROP"}));
}

TEST_F(MacroCallCompileTest, ErrorsOfCallsNameTheMacro) {
    struct Row {
        QString Line;
        int Result;
        QStringList Messages;
    };
    const Row rows[] = {
        {"$NOSUCH(1)", 13, {"$NOSUCH(1)", "(E) Unknown macro :$NOSUCH"}},
        {"X=2*$hyp(3,4)", 13, {"X=2*$hyp(3,4)", "(E) Unknown macro :$hyp"}},
        {"A($NOSUCH)=1", 13, {"A($NOSUCH)=1", "(E) Unknown macro :$NOSUCH"}},
        {"$F(1,2,3,4,5,6,7,8,9,10)",
         14,
         {"$F(1,2,3,4,5,6,7,8,9,10)", "(E) Too many arguments :$F"}},
        {"$F(1,2,3,4,5,6,7,8,9)", 0, {}},
        {"$F(", 6, {"$F(", "(E) Illegal equation (code:6)"}},
        {"$F(1", 5, {"$F(1", "(E) Illegal equation (code:5)"}},
        {"$F(,1)", 1, {"$F(,1)", "(E) Illegal equation (code:1)"}},
        {"$F(1,)", 1, {"$F(1,)", "(E) Illegal equation (code:1)"}},
        {"$F(1)(2)", 1, {"$F(1)(2)", "(E) Illegal equation (code:1)"}},
        {"2$F", 1, {"2$F", "(E) Illegal equation (code:1)"}},
        {"$10", 12, {"$10", "(E) Illegal equation (code:12)"}},
        {"$1.5", 12, {"$1.5", "(E) Illegal equation (code:12)"}},
        {"$", 12, {"$", "(E) Illegal equation (code:12)"}},
        {"$+1", 12, {"$+1", "(E) Illegal equation (code:12)"}},
    };
    AddArray(QStringLiteral("A"), 3);
    for (const Row& row : rows) {
        EXPECT_EQ(Line(row.Line), row.Result) << row.Line.toStdString();
        EXPECT_EQ(Joined(Evaluator->Messages), Joined(row.Messages)) << row.Line.toStdString();
        EXPECT_EQ(Evaluator->ErrorCount, row.Messages.isEmpty() ? 0 : 1);
    }

    // In a macro: a call with more after it is an expression alone, which is no statement; a
    // call left open reports its status; errors inside a called macro end with its name.
    Library.Macros["$M"] = {"$F(1)+1", "$F=1", "$1", "$F((1)", "$NOSUCH", "X=$BAD"};
    Macro(QStringLiteral("$M"));
    EXPECT_EQ(
        Joined(Evaluator->Messages),
        Joined({"$F(1)+1", "(E) Syntax error", "$F=1", "(E) Syntax error", "$1", "(E) Syntax error",
                "$F((1)", "(E) Illegal equation (code:5)", "$NOSUCH", "(E) Unknown macro :$NOSUCH",
                "Y=", "(E) Illegal equation (code:6) in $BAD", "$NOSUCH",
                "(E) Unknown macro :$NOSUCH in $BAD", "(E) Unclosed %IF in $BAD"}));
    EXPECT_EQ(Evaluator->ErrorCount, 8);
}

TEST_F(MacroCallCompileTest, EachCalledMacroIsCompiledOnceAndListed) {
    // $A calls $B, $C and itself; $B calls $C and $A. The macro run is the group's Code, which
    // its own calls run again.
    Macro(QStringLiteral("$A"));
    EXPECT_EQ(Evaluator->ErrorCount, 0) << Joined(Evaluator->Messages);
    EXPECT_EQ(Called(), QStringList({"$B", "$C"}));
    EXPECT_EQ(Explain(),
              QStringList({"0 CALLMACRO 0 $B", "3 DROP", "4 LOADCONST 1", "6 CALLMACRO 1 $C",
                           "9 DROP", "10 LOADCONST 2", "12 CALLMACRO 1 $A", "15 DROP"}));
    EXPECT_EQ(Listed, QStringList({"     1@000001:  $B", "     2@000005:  $C(1)",
                                   "     3@000011:  $A(2)", "Compiling $B", ListingHeader,
                                   "     1@000001:  $C", "     2@000005:  $A", "Compiling $C",
                                   ListingHeader, "     1@000001:  X=$1"}));

    // A line that calls a recursive macro gives it one unit, which its own calls reuse.
    Listed.clear();
    EXPECT_EQ(Line(QStringLiteral("$FACT(5)+$FACT(3)")), 0);
    EXPECT_EQ(Called(), QStringList({"$FACT"}));
    EXPECT_TRUE(Evaluator->Groups[0].Name.isEmpty());
    EXPECT_EQ(Listed.mid(0, 3),
              QStringList({"     1@000001:  $FACT(5)+$FACT(3)", "Compiling $FACT", ListingHeader}));

    // Compiling anything else replaces the program, the macros it called included.
    CompileMacro(*Evaluator, {"X=1"});
    EXPECT_TRUE(Called().isEmpty());
}

TEST_F(MacroCallCompileTest, CompiledCallsRunWithSharedVariables) {
    struct Row {
        QString Line;
        double Answer;
    };
    const Row rows[] = {
        {"$HYP(3,4)", 5},
        {"H", 5}, // the macro's variables are the line's
        {"$FACT(10)", 3628800},
        {"F", 3628800},
        {"$G(4)+Y+Z", 1 + 8 + 1}, // $G answers Z=$0, after $F(4) set Y
        {"$F()", 0},              // $1 not given: 0, with a warning
    };
    for (const Row& row : rows) {
        ASSERT_EQ(Line(row.Line), 0) << row.Line.toStdString();
        Evaluator->WarningCount = 0;
        EXPECT_EQ(Evaluator->Run(), 0) << row.Line.toStdString();
        EXPECT_DOUBLE_EQ(Evaluator->Stack[0], row.Answer) << row.Line.toStdString();
    }
    EXPECT_EQ(Evaluator->WarningCount, 1);
    EXPECT_EQ(Evaluator->Messages,
              QStringList{"? WARNING   Group: 0 Pointer:000000 Missing argument in $F"});
}

TEST_F(MacroCallCompileTest, ArgumentsWaitingOnTheStackCountAgainstItsSize) {
    // Eight arguments wait at each level of $F(1,...,8,$F(...)): twelve levels need 96 values
    // and compile to code the machine runs; thirteen would need more than the stack holds.
    auto nested = [](int levels) {
        QString line = QStringLiteral("1");
        for (int i = 0; i < levels; ++i)
            line = QStringLiteral("$F(1,2,3,4,5,6,7,8,") + line + u')';
        return line;
    };
    ASSERT_EQ(Line(nested(12)), 0);
    EXPECT_NO_THROW(RDecodedProgram().Decode(*Evaluator, Code()));
    EXPECT_EQ(Line(nested(13)), 3);
    EXPECT_EQ(Evaluator->Messages.last(), QStringLiteral("(E) Illegal equation (code:3)"));
}

TEST_F(MacroCallCompileTest, TheLanguageWithoutCallsKeepsDollarAnError) {
    // CalculateImmediate and CompileMacro know no macros: every "$" form is the character out
    // of place it always was.
    for (const QString line : {"$F(1)", "X=$F", "$1", "$0+1"}) {
        Evaluator->Messages.clear();
        EXPECT_EQ(CalculateImmediate(*Evaluator, line), 12) << line.toStdString();
        EXPECT_EQ(Evaluator->Messages.last(), QStringLiteral("(E) Illegal equation (code:12)"));
    }
    Evaluator->Messages.clear();
    Evaluator->ErrorCount = 0;
    CompileMacro(*Evaluator, {"$F(1)", "X=$1"});
    EXPECT_EQ(Evaluator->Messages,
              QStringList({"$F(1)", "(E) Syntax error", "X=$1", "(E) Illegal equation (code:12)"}));
}

} // namespace
