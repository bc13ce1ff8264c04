// The data folder's lock: the kernel's lock on a file, and the note of who holds it.

#include "frontend/core/data_folder_lock.h"
#include "frontend/core/file_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The lock is the kernel's: a holder killed outright leaves its file, which the next taker
// locks at once; one that lets go removes the file; no holder's file is removed by another.
TEST(FileLock, HeldUntilReleasedOrItsProcessEnds) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("lock"));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        RFileLock lock(path);
        const char result = lock.TryLock() == RFileLock::RResult::Locked ? 'y' : 'n';
        [[maybe_unused]] const ssize_t written = ::write(ready[1], &result, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char result = 0;
    ASSERT_EQ(::read(ready[0], &result, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(result, 'y');

    RFileLock second(path);
    EXPECT_EQ(second.TryLock(), RFileLock::RResult::HeldElsewhere);
    second.Unlock();
    EXPECT_TRUE(QFileInfo::exists(path)) << "only the holder removes the file";

    ::kill(holder, SIGKILL);
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(second.TryLock(), RFileLock::RResult::Locked);
    RFileLock third(path);
    EXPECT_EQ(third.TryLock(), RFileLock::RResult::HeldElsewhere);
    second.Unlock();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(third.TryLock(), RFileLock::RResult::Locked);

    RFileLock nowhere(folder.filePath(QStringLiteral("no/such/folder/lock")));
    EXPECT_EQ(nowhere.TryLock(), RFileLock::RResult::Failed);
}

// The holder's note says which program holds the lock, for whoever finds it held; the next
// holder writes its own over a note that a killed holder left. A note that is none of the
// programs' says nothing.
TEST(DataFolderLock, TheHolderNotesWhoHoldsIt) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    RDataFolderLock window(folder.path());
    EXPECT_EQ(window.Path(), QDir(folder.path()).filePath(QStringLiteral(".VELTA_ZT-9.lock")));
    ASSERT_EQ(window.TryLock(RDataFolderLock::RHolder::Window), RFileLock::RResult::Locked);
    RDataFolderLock calc(folder.path() + QStringLiteral("/./"));
    EXPECT_EQ(calc.TryLock(RDataFolderLock::RHolder::Calc), RFileLock::RResult::HeldElsewhere);
    EXPECT_EQ(calc.Holder().Holder, RDataFolderLock::RHolder::Window);
    EXPECT_EQ(calc.Holder().Process, ::getpid());
    window.Unlock();
    EXPECT_FALSE(QFileInfo::exists(window.Path()));

    const auto noteOf = [&](const QByteArray& bytes) {
        QFile file(window.Path());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        return calc.Holder();
    };
    EXPECT_EQ(noteOf("zt9-calc 77\n").Holder, RDataFolderLock::RHolder::Calc);
    EXPECT_EQ(noteOf("zt9-calc 77\n").Process, 77);
    for (const QByteArray& none :
         {QByteArray(), QByteArray("zt9"), QByteArray("zt9 x"), QByteArray("zt9 -5"),
          QByteArray("zt9-calc 7 8"), QByteArray("other 12"), QByteArray(100, 'z')}) {
        SCOPED_TRACE(none.toStdString());
        EXPECT_EQ(noteOf(none).Holder, RDataFolderLock::RHolder::Unknown);
        EXPECT_EQ(noteOf(none).Process, 0);
    }

    // A longer note left behind is replaced whole.
    noteOf("zt9-calc 123456789012345\n");
    ASSERT_EQ(calc.TryLock(RDataFolderLock::RHolder::Calc), RFileLock::RResult::Locked);
    QFile file(calc.Path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "zt9-calc " + QByteArray::number(::getpid()) + '\n');
}

} // namespace
