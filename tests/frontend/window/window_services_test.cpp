// The window's helpers that talk to the system: the single-instance guard and the end of the
// session.

#include "frontend/window/instance_guard.h"
#include "frontend/window/session_end.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(InstanceGuard, SecondInstanceAsksTheFirstAndStepsBack) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    RInstanceGuard first(QStringLiteral("VELTA_ZT-9"), folder.path());
    ASSERT_TRUE(first.Acquire());
    QSignalSpy activation(&first, &RInstanceGuard::ActivationRequested);

    RInstanceGuard second(QStringLiteral("VELTA_ZT-9"), folder.path());
    EXPECT_FALSE(second.Acquire());
    EXPECT_TRUE(activation.wait(5000));

    // Per user: the names carry the user id.
    const QString uid = QString::number(getuid());
    EXPECT_TRUE(QFileInfo(first.LockPath()).fileName().contains(uid));
    EXPECT_TRUE(QFileInfo(first.ServerPath()).fileName().contains(uid));
    EXPECT_EQ(QFileInfo(first.LockPath()).path(), folder.path());

    // Once the first has gone, a new one takes over.
    first.Release();
    RInstanceGuard third(QStringLiteral("VELTA_ZT-9"), folder.path());
    EXPECT_TRUE(third.Acquire());
}

TEST(InstanceGuard, StaleSocketOfACrashedInstanceIsReplaced) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    RInstanceGuard probe(QStringLiteral("VELTA_ZT-9"), folder.path());
    // A socket file with nobody listening, as a killed instance leaves it.
    QFile stale(probe.ServerPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    RInstanceGuard guard(QStringLiteral("VELTA_ZT-9"), folder.path());
    ASSERT_TRUE(guard.Acquire());
    QSignalSpy activation(&guard, &RInstanceGuard::ActivationRequested);
    RInstanceGuard later(QStringLiteral("VELTA_ZT-9"), folder.path());
    EXPECT_FALSE(later.Acquire());
    EXPECT_TRUE(activation.wait(5000));
}

TEST(SessionEnd, TerminationSignalsArriveOnTheEventLoop) {
    for (const int signalNumber : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        RSessionEndNotifier notifier;
        QSignalSpy ending(&notifier, &RSessionEndNotifier::SessionEnding);
        ASSERT_EQ(::raise(signalNumber), 0);
        EXPECT_TRUE(ending.wait(5000));
    }
}

} // namespace
