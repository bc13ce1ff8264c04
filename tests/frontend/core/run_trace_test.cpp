// The trace's text, from steps as the machine tells them: what each kind of step shows, how a
// statement is read from its macro, the indentation of deep calls and the end of a long trace.

#include "frontend/core/run_trace.h"
#include "tests/support/qt_print.h"

#include <gtest/gtest.h>

namespace {

class RunTraceTest : public ::testing::Test {
protected:
    RunTraceTest() {
        Trace.Start(QStringLiteral("  Y = $F(2)  "),
                    {{QStringLiteral("$F"),
                      {"# a comment line", "  Z = $1 * 2 &   # continued", "    + 1",
                       "%IF: Z > 4  # tested", "%PRINT: Z", "$G"}}});
    }

    static RTraceStep Step(RTraceStep::RKind kind, int depth, const char* macro, int line,
                           double value = 0.0) {
        RTraceStep step;
        step.Kind = kind;
        step.Depth = depth;
        step.Macro = QString::fromUtf8(macro);
        step.Line = line;
        step.Value = value;
        return step;
    }

    QStringList Lines;
    RRunTrace Trace{[this](const QString& line) { Lines.append(line); }};
};

TEST_F(RunTraceTest, EachKindOfStepAsALine) {
    using K = RTraceStep::RKind;
    const double arguments[] = {2, 0.5};
    RTraceStep call = Step(K::Call, 0, "", 0);
    call.Callee = QStringLiteral("$F");
    call.Arguments = arguments;
    Trace.Traced(call);
    Trace.Traced(Step(K::Stored, 1, "$F", 1, 5));
    Trace.Traced(Step(K::Condition, 1, "$F", 3, 0.5));
    Trace.Traced(Step(K::Condition, 1, "$F", 3, 0.49));
    Trace.Traced(Step(K::Printed, 1, "$F", 4, 1e-20));
    Trace.Traced(Step(K::Returned, 1, "$F", 5, -3));
    RTraceStep warning = Step(K::Message, 1, "$F", 1);
    warning.Text = QStringLiteral("? WARNING   Group: 0 Pointer:000004 divide by zero in $F");
    Trace.Traced(warning);
    // A program without a line map names the macro alone.
    Trace.Traced(Step(K::Stored, 2, "$H", -1, 1));
    Trace.Traced(Step(K::Answer, 0, "", 0, 11));
    EXPECT_EQ(Lines,
              QStringList({"line  Y = $F(2)  -> calls $F(2, 0.5)", "  $F:2  Z = $1 * 2 + 1  -> 5",
                           "  $F:4  %IF: Z > 4  -> true", "  $F:4  %IF: Z > 4  -> false",
                           "  $F:5  %PRINT: Z  -> 1E-20", "  $F:6  $G  -> -3",
                           "  $F:2  ? WARNING   Group: 0 Pointer:000004 divide by zero in $F",
                           "    $H  -> 1", "line  Y = $F(2)  -> 11"}));
    EXPECT_EQ(Trace.LineCount(), 9);
}

// Deep recursion is indented as far as MaxIndentedDepth and shows its depth beyond that; a
// trace ends with one line after MaxLines, and Start begins the count anew.
TEST_F(RunTraceTest, DeepCallsAndTheEndOfALongTrace) {
    using K = RTraceStep::RKind;
    Trace.Traced(Step(K::Stored, RRunTrace::MaxIndentedDepth, "$F", 1, 1));
    Trace.Traced(Step(K::Stored, RRunTrace::MaxIndentedDepth + 7, "$F", 1, 1));
    const QString indent(2 * RRunTrace::MaxIndentedDepth, u' ');
    EXPECT_EQ(Lines, QStringList({indent + "$F:2  Z = $1 * 2 + 1  -> 1",
                                  indent + "(depth 37) $F:2  Z = $1 * 2 + 1  -> 1"}));

    Lines.clear();
    for (int i = 0; i < RRunTrace::MaxLines + 50; ++i)
        Trace.Traced(Step(K::Stored, 0, "$F", 1, i));
    ASSERT_EQ(Lines.size(), RRunTrace::MaxLines - 2 + 1);
    EXPECT_EQ(Lines.last(), TraceStoppedLine());
    EXPECT_EQ(Lines.last(), "... the trace stopped after 10000 lines; the run went on");
    EXPECT_EQ(Trace.LineCount(), RRunTrace::MaxLines + 1);

    Lines.clear();
    Trace.Start(QStringLiteral("1+1"), {});
    Trace.Traced(Step(K::Answer, 0, "", 0, 2));
    EXPECT_EQ(Lines, QStringList({"line  1+1  -> 2"}));
}

} // namespace
