/*
 * Checks the calls through which a host reads and changes an evaluator's variables and arrays
 * between runs. Two numberings meet here: the host's Get, Set and Clear calls take positions from
 * 0, while DefineVariable, FindOrAddVariable and FindArray hand back indexes from 1, with
 * FindArray giving 0 for no match. Local names are stored behind the prefix "E000:" and matched
 * without regard to case, and the getters hand them out without it. The last test holds a program
 * running on a second thread, so there the order of start, wait, break and join matters.
 */
#include "engine/equation_eval.h"
#include "tests/engine/byte_code_builder.h"
#include "tests/support/qt_print.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(HostAccess, DefineVariableKeepsAnExistingValue) {
    REquationEval e(1);
    int index = 0;
    EXPECT_EQ(e.DefineVariable("X", 2.0, index), 1);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(e.DefineVariable("Y", 5.0, index), 1);
    EXPECT_EQ(index, 2);
    // "x" finds the "X" defined above: the result 0 says nothing was created, index still receives
    // its place, and both the old value 2.0 and the first spelling stay.
    EXPECT_EQ(e.DefineVariable("x", 3.0, index), 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(e.Variables[0].Value, 2.0);
    EXPECT_EQ(e.Variables[0].Name, "E000:X");
}

TEST(HostAccess, GetVariableListsEveryPositionWithoutPrefix) {
    REquationEval e(1);
    bool created = false;
    // The index handed back counts from 1, so 1 is taken off to subscript Variables.
    e.Variables[static_cast<std::size_t>(
                    e.FindOrAddVariable(REquationEval::GlobalKey("G"), created) - 1)]
        .Value = 4.0;
    int index = 0;
    e.DefineVariable("Abc", 1.5, index);

    QString name;
    double value = 0.0;
    ASSERT_EQ(e.GetVariable(0, name, value), 0);
    EXPECT_EQ(name, "G");
    EXPECT_EQ(value, 4.0);
    ASSERT_EQ(e.GetVariable(1, name, value), 0);
    EXPECT_EQ(name, "Abc");
    EXPECT_EQ(value, 1.5);

    // These marker values show that a refused position, one past the end or negative, leaves both
    // outputs unwritten.
    name = "untouched";
    value = -1.0;
    EXPECT_EQ(e.GetVariable(2, name, value), -1);
    EXPECT_EQ(e.GetVariable(-1, name, value), -1);
    EXPECT_EQ(name, "untouched");
    EXPECT_EQ(value, -1.0);

    // What a saved global comes back as after a snapshot round trip: a local variable.
    REquationEval loaded(1);
    EXPECT_EQ(loaded.DefineVariable("G", 4.0, index), 1);
    EXPECT_EQ(loaded.Variables[0].Name, "E000:G");
}

TEST(HostAccess, ArraysAreDefinedCopiedAndCleared) {
    REquationEval e(1);
    const double values[] = {1.0, 2.0, 3.0};
    // DefineArray answers 0 when it creates the array, 1 when the name exists in whatever case,
    // and 2 when the size is below 1. Only "Vec" and "Zeros" are therefore stored.
    EXPECT_EQ(e.DefineArray("Vec", 3, values), 0);
    EXPECT_EQ(e.DefineArray("VEC", 1, values), 1);
    EXPECT_EQ(e.DefineArray("W", 0, values), 2);
    EXPECT_EQ(e.DefineArray("Z", -4, values), 2);
    EXPECT_EQ(e.DefineArray("Zeros", 2, nullptr), 0);
    ASSERT_EQ(e.Arrays.size(), 2U);
    EXPECT_EQ(e.Arrays[0].Size, 3);
    EXPECT_EQ(e.Arrays[0].Name, "E000:Vec");
    EXPECT_EQ(e.Arrays[1].Data, (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(e.FindArray(e.LocalKey("vec")), 1);

    QString name;
    int size = 0;
    const auto copy = e.GetArray(0, name, size);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(name, "Vec");
    EXPECT_EQ(size, 3);
    EXPECT_EQ(copy[2], 3.0);
    // Writing to the returned block must not reach the evaluator: its own element stays 3.0.
    copy[2] = 9.0;
    EXPECT_EQ(e.Arrays[0].Data[2], 3.0);
    EXPECT_EQ(e.GetArray(2, name, size), nullptr);
    EXPECT_EQ(e.GetArray(-1, name, size), nullptr);

    e.ClearArrays();
    EXPECT_EQ(e.GetArray(0, name, size), nullptr);
    EXPECT_EQ(e.FindArray(e.LocalKey("Vec")), 0);
    // Clearing frees the name too, so defining it again answers 0 rather than 1, and indexes
    // restart at 1.
    EXPECT_EQ(e.DefineArray("Vec", 1, values), 0);
    EXPECT_EQ(e.FindArray(e.LocalKey("VEC")), 1);
}

TEST(HostAccess, ResetKeepsEveryVariableAtZeroAndItsValueCanComeBack) {
    REquationEval e(1);
    int index = 0;
    e.DefineVariable("A", 1.0, index);
    e.DefineVariable("B", 2.0, index);
    // Positions 0 and 1 answer 0 and position 2 ends the loop; this works only because clearing a
    // variable zeroes it without removing it.
    for (int p = 0; e.ClearVariable(p) == 0; ++p) {
    }
    EXPECT_EQ(e.ClearVariable(-1), -1);
    QString name;
    double value = 1.0;
    int listed = 0;
    for (; e.GetVariable(listed, name, value) == 0; ++listed)
        EXPECT_EQ(value, 0.0) << name.toStdString();
    EXPECT_EQ(listed, 2);

    EXPECT_EQ(e.SetVariable(1, 2.5), 0);
    EXPECT_EQ(e.SetVariable(2, 1.0), -1);
    EXPECT_EQ(e.SetVariable(-1, 1.0), -1);
    ASSERT_EQ(e.GetVariable(1, name, value), 0);
    EXPECT_EQ(name, "B");
    EXPECT_EQ(value, 2.5);
    ASSERT_EQ(e.GetVariable(0, name, value), 0);
    EXPECT_EQ(value, 0.0);
}

// An endless loop runs on a second thread, as a macro does while the window waits. The evaluator
// says that it runs for exactly the length of Run; in the checking builds, host access and
// the message list refuse to be used meanwhile.
TEST(HostAccess, NothingOfTheEvaluatorIsTouchedWhileAProgramRuns) {
    REquationEval e(1);
    const int x = AddVariable(e, "X", 0.0);
    // The program is X = X + 1 with a jump back to byte 0, so it ends only through BreakRequest.
    RByteCodeBuilder(e).Load(x).Push(1).Bytes({Op::ADD}).Store(x).JumpBackTo(Op::JUMPBACK, 0);
    EXPECT_FALSE(e.IsRunning());
    std::thread run([&e] { e.Run(); });
    // Without this wait the checks below could come before Run has begun, when host access is
    // still allowed.
    while (!e.IsRunning())
        std::this_thread::yield();

#if ZT9_CHECK_HOST_ACCESS
    // In this style the child process runs the test again from its start, so it has its own
    // looping thread; a plain fork would copy only the calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QString name;
    double value = 0.0;
    int size = 0;
    int index = 0;
    EXPECT_DEATH(e.GetVariable(0, name, value), "GetVariable while a program runs");
    EXPECT_DEATH(e.DefineVariable("X", 1.0, index), "DefineVariable while a program runs");
    EXPECT_DEATH(e.ClearVariable(0), "ClearVariable while a program runs");
    EXPECT_DEATH(e.SetVariable(0, 1.0), "SetVariable while a program runs");
    EXPECT_DEATH(e.DefineArray("A", 2, nullptr), "DefineArray while a program runs");
    EXPECT_DEATH(e.GetArray(0, name, size), "GetArray while a program runs");
    EXPECT_DEATH(e.ClearArrays(), "ClearArrays while a program runs");
    EXPECT_DEATH(e.HostMessages(), "reading the messages while a program runs");
#endif

    // The request must precede join, which would otherwise wait for ever. Relaxed order is enough,
    // as join itself makes the thread's writes visible to the checks after it.
    e.BreakRequest.store(1, std::memory_order_relaxed);
    run.join();
    EXPECT_FALSE(e.IsRunning());
    EXPECT_TRUE(e.HostMessages().isEmpty());
}

} // namespace
