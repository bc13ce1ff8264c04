// The window's helpers that talk to the system: the single-instance guard, its activation
// socket, and the end of the session.

#include "frontend/core/data_folder_lock.h"
#include "frontend/window/activation_socket.h"
#include "frontend/window/instance_guard.h"
#include "frontend/window/private_folder.h"
#include "frontend/window/session_end.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using RStart = RInstanceGuard::RStart;

// Serves as user id and group id alike in chown, setgid and setuid. The tests must run under a
// different id, or the folders and child processes would not belong to another user.
constexpr uid_t Nobody = 65534;

const char* NameOf(RStart start) {
    switch (start) {
    case RStart::Sole:
        return "Sole";
    case RStart::OtherActivated:
        return "OtherActivated";
    case RStart::OtherUnreachable:
        return "OtherUnreachable";
    case RStart::CalcHolds:
        return "CalcHolds";
    }
    return "?";
}

// Sets an environment variable (or unsets it, for nullopt) until the end of the scope.
class REnvironmentScope {
public:
    // Keeps the name's pointer, so the text must outlive the scope; the callers pass literals. The
    // old value is read in the initialisers, before the body changes it.
    REnvironmentScope(const char* name, const std::optional<QString>& value)
        : Name(name), Had(qEnvironmentVariableIsSet(name)), Old(qgetenv(name)) {
        if (value)
            qputenv(Name, QFile::encodeName(*value));
        else
            qunsetenv(Name);
    }
    ~REnvironmentScope() {
        // qgetenv gives an empty array for an unset variable as well as for an empty one. Without
        // Had, a variable that was unset would come back as set but empty.
        if (Had)
            qputenv(Name, Old);
        else
            qunsetenv(Name);
    }
    // A copy would put the old value back a second time, perhaps over a newer one.
    REnvironmentScope(const REnvironmentScope&) = delete;
    REnvironmentScope& operator=(const REnvironmentScope&) = delete;

private:
    const char* Name;
    bool Had;
    QByteArray Old;
};

// The working folder is a given one until the end of the scope.
class RWorkingFolderScope {
public:
    explicit RWorkingFolderScope(const QString& folder) : Old(QDir::currentPath()) {
        QDir::setCurrent(folder);
    }
    ~RWorkingFolderScope() { QDir::setCurrent(Old); }
    RWorkingFolderScope(const RWorkingFolderScope&) = delete;
    RWorkingFolderScope& operator=(const RWorkingFolderScope&) = delete;

private:
    QString Old;
};

// Every entry of a folder, hidden ones too, with its size and time of change.
QStringList FolderState(const QString& path) {
    // A missing folder gives an empty list, just as an empty folder does. Subfolders are listed
    // but not entered.
    QStringList state;
    QDir folder(path);
    // On Unix, QDir::System is what brings sockets into the listing. Sorting by name keeps two
    // listings of an unchanged folder equal.
    for (const QFileInfo& entry : folder.entryInfoList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        state.append(QStringLiteral("%1 %2 %3")
                         .arg(entry.fileName())
                         .arg(entry.size())
                         .arg(entry.lastModified().toMSecsSinceEpoch()));
    }
    return state;
}

// The kinds of runtime folder a start can be given.
enum class RRuntime { R1, R2, Unset, OtherUsers, WorldWritable };

// One row of the table: the first start, under First, must be Sole, and the second, under Second,
// must end as SecondStart.
struct RPairCase {
    const char* Name;
    RRuntime First;
    RRuntime Second;
    RStart SecondStart;
};

// One user's desktop: home, cache, data folder, working folder and runtime folders.
struct RDesk {
    // Declared first and so destroyed last; the whole tree goes with it.
    QTemporaryDir Root;
    QString Data, Cache, Work, R1, R2, OtherUsers, WorldWritable;

    RDesk() {
        const QString root = Root.path();
        // Ends in a slash, so a file name can be appended directly.
        Data = root + QStringLiteral("/home/Documents/NUMERANT/");
        Cache = root + QStringLiteral("/home/.cache");
        Work = root + QStringLiteral("/work");
        R1 = root + QStringLiteral("/r1");
        R2 = root + QStringLiteral("/r2");
        OtherUsers = root + QStringLiteral("/other");
        WorldWritable = root + QStringLiteral("/shared");
        // The mode given to mkdir is narrowed by the umask, which is why the world-writable folder
        // gets its 0777 from a separate chmod below.
        for (const QString& folder : {Work, R1, R2, OtherUsers, WorldWritable})
            ::mkdir(QFile::encodeName(folder).constData(), 0700);
        // Only home is made. Data and Cache stay absent, so a guard's first start meets a home
        // without them.
        QDir().mkpath(root + QStringLiteral("/home"));
        ::chmod(QFile::encodeName(WorldWritable).constData(), 0777);
    }

    // Gives nullopt for Unset, which REnvironmentScope takes as an order to unset the variable.
    // OtherUsers is only a path here; the test itself changes the folder's owner.
    std::optional<QString> RuntimeFolder(RRuntime kind) const {
        switch (kind) {
        case RRuntime::R1:
            return R1;
        case RRuntime::R2:
            return R2;
        case RRuntime::Unset:
            return std::nullopt;
        case RRuntime::OtherUsers:
            return OtherUsers;
        case RRuntime::WorldWritable:
            return WorldWritable;
        }
        return std::nullopt;
    }
};

TEST(InstanceGuard, EachPairOfStartsLeavesOneInstanceWhateverTheRuntimeFolder) {
    // The data folder is the same for both starts, while the runtime folder may differ. With R1
    // then R2, the second start must notice the first but fail to reach it, hence
    // OtherUnreachable; with none both times the two must still meet, hence OtherActivated.
    const RPairCase cases[] = {
        {"same runtime folder", RRuntime::R1, RRuntime::R1, RStart::OtherActivated},
        {"two runtime folders", RRuntime::R1, RRuntime::R2, RStart::OtherUnreachable},
        {"runtime folder, then none", RRuntime::R1, RRuntime::Unset, RStart::OtherUnreachable},
        {"no runtime folder", RRuntime::Unset, RRuntime::Unset, RStart::OtherActivated},
        {"another user's runtime folder", RRuntime::OtherUsers, RRuntime::OtherUsers,
         RStart::OtherActivated},
        {"world-writable runtime folder", RRuntime::WorldWritable, RRuntime::WorldWritable,
         RStart::OtherActivated},
    };
    for (const RPairCase& pair : cases) {
        SCOPED_TRACE(pair.Name);
        // A new desk for each row, so no lock or socket carries over. The scopes below are
        // declared later and so end first: the working folder is left before the tree is removed.
        RDesk desk;
        ASSERT_TRUE(desk.Root.isValid());
        // The result of chown itself decides whether the rows with another user's folder can run;
        // the other rows run either way.
        const bool othersOwnFolder =
            ::chown(QFile::encodeName(desk.OtherUsers).constData(), Nobody, Nobody) == 0;
        if ((pair.First == RRuntime::OtherUsers || pair.Second == RRuntime::OtherUsers) &&
            !othersOwnFolder) {
            std::printf("skipped '%s': only root can give a folder to another user\n", pair.Name);
            continue;
        }
        REnvironmentScope cache("XDG_CACHE_HOME", desk.Cache);
        RWorkingFolderScope work(desk.Work);

        // Held in an optional so that the runtime folder can change in mid-row while the first
        // guard lives on.
        std::optional<REnvironmentScope> runtime;
        runtime.emplace("XDG_RUNTIME_DIR", desk.RuntimeFolder(pair.First));
        RInstanceGuard first(desk.Data);
        ASSERT_EQ(first.Acquire(), RStart::Sole);
        QSignalSpy activation(&first, &RInstanceGuard::ActivationRequested);
        EXPECT_TRUE(QFileInfo::exists(desk.Data + QStringLiteral(".VELTA_ZT-9.lock")));
        // The socket lives in a folder only this user can enter.
        const QString socket = first.SocketPath();
        ASSERT_FALSE(socket.isEmpty());
        EXPECT_TRUE(QFileInfo(socket).exists());
        EXPECT_TRUE(IsPrivateFolder(QFileInfo(socket).path())) << socket.toStdString();

        runtime.reset();
        runtime.emplace("XDG_RUNTIME_DIR", desk.RuntimeFolder(pair.Second));
        // Taken after the first start, so its lock file is in the list. The second start may not
        // even rewrite that file, since size and time are compared too.
        const QStringList dataBefore = FolderState(desk.Data);
        const QStringList cacheBefore = FolderState(desk.Cache);
        // Both guards live in this one process, so the lock has to keep out a second holder in the
        // same process, not only one in another.
        RInstanceGuard second(desk.Data);
        const RStart start = second.Acquire();
        EXPECT_EQ(start, pair.SecondStart) << NameOf(start);
        if (pair.SecondStart == RStart::OtherActivated) {
            // wait counts only signals emitted while it runs, so the first guard must answer from
            // the event loop, after the second start has returned.
            EXPECT_TRUE(activation.wait(5000));
        }
        // The later start touched no file.
        EXPECT_EQ(FolderState(desk.Data), dataBefore);
        EXPECT_EQ(FolderState(desk.Cache), cacheBefore);
        EXPECT_TRUE(FolderState(desk.Work).isEmpty())
            << FolderState(desk.Work).join(u' ').toStdString();
        // Nothing is left where another user could reach it.
        EXPECT_TRUE(FolderState(desk.OtherUsers).isEmpty());
        EXPECT_TRUE(FolderState(desk.WorldWritable).isEmpty());

        // Exactly one instance holds the lock: once the first has gone, a new one takes over,
        // and the first leaves neither lock nor socket behind.
        first.Release();
        EXPECT_FALSE(QFileInfo::exists(socket));
        // The second guard still exists here, so this also shows that a start which was turned
        // away holds nothing.
        RInstanceGuard third(desk.Data);
        EXPECT_EQ(third.Acquire(), RStart::Sole);
        EXPECT_TRUE(FolderState(desk.Work).isEmpty());
    }
}

TEST(InstanceGuard, DataFoldersAreGuardedEachOnItsOwn) {
    RDesk desk;
    ASSERT_TRUE(desk.Root.isValid());
    REnvironmentScope runtime("XDG_RUNTIME_DIR", desk.R1);
    // This folder does not exist yet, and the start must succeed all the same.
    const QString otherData = desk.Root.path() + QStringLiteral("/elsewhere/");
    RInstanceGuard first(desk.Data);
    ASSERT_EQ(first.Acquire(), RStart::Sole);
    RInstanceGuard other(otherData);
    EXPECT_EQ(other.Acquire(), RStart::Sole);
    // Both guards share one runtime folder, so the socket's path has to depend on the data folder.
    EXPECT_NE(first.SocketPath(), other.SocketPath());

    // The same folder by another spelling is the same folder.
    QSignalSpy activation(&first, &RInstanceGuard::ActivationRequested);
    // Differs by a "." step, a ".." step and the missing final slash, yet resolves to
    // /home/Documents/NUMERANT under the root, as desk.Data does.
    RInstanceGuard again(desk.Root.path() +
                         QStringLiteral("/home/./Documents/../Documents/NUMERANT"));
    EXPECT_EQ(again.Acquire(), RStart::OtherActivated);
    EXPECT_TRUE(activation.wait(5000));
}

// zt9-calc --save holds the data folder's lock while it runs. A start that finds it so is told
// who holds it, listens nowhere and changes no file; once zt9-calc has let go it starts, and
// from then on zt9-calc finds the folder held by the window. A note left by a zt9-calc that
// was killed does not hold a start up.
TEST(InstanceGuard, AStartFindsZt9CalcSavingAndStartsOnceItEnds) {
    RDesk desk;
    ASSERT_TRUE(desk.Root.isValid());
    REnvironmentScope runtime("XDG_RUNTIME_DIR", desk.R1);
    QDir().mkpath(desk.Data);
    RDataFolderLock calc(desk.Data);
    ASSERT_EQ(calc.TryLock(RDataFolderLock::RHolder::Calc), RFileLock::RResult::Locked);
    const QStringList before = FolderState(desk.Data);

    RInstanceGuard start(desk.Data);
    EXPECT_EQ(start.Acquire(), RStart::CalcHolds);
    EXPECT_EQ(start.CalcProcess(), ::getpid());
    EXPECT_FALSE(QFileInfo::exists(start.SocketPath()));
    EXPECT_EQ(FolderState(desk.Data), before);

    calc.Unlock();
    EXPECT_EQ(start.Acquire(), RStart::Sole);
    RDataFolderLock later(desk.Data);
    EXPECT_EQ(later.TryLock(RDataFolderLock::RHolder::Calc), RFileLock::RResult::HeldElsewhere);
    EXPECT_EQ(later.Holder().Holder, RDataFolderLock::RHolder::Window);
    EXPECT_EQ(later.Holder().Process, ::getpid());
    start.Release();

    QFile stale(start.LockPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("zt9-calc 1\n");
    stale.close();
    EXPECT_EQ(start.Acquire(), RStart::Sole);
    EXPECT_EQ(RDataFolderLock(desk.Data).Holder().Holder, RDataFolderLock::RHolder::Window);
}

TEST(InstanceGuard, LockAndSocketOfAKilledInstanceAreTakenOver) {
    RDesk desk;
    ASSERT_TRUE(desk.Root.isValid());
    REnvironmentScope runtime("XDG_RUNTIME_DIR", desk.R1);
    // Never acquired; it only tells the paths a guard would use under this data and runtime
    // folder.
    RInstanceGuard probe(desk.Data);
    QDir().mkpath(desk.Data);

    // What a killed instance leaves: its lock, naming a process that has gone, and its socket
    // file with nobody listening.
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    QFile lock(probe.LockPath());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // Process id, application name and host name, one to a line. The text alone remains: no
    // process holds a kernel lock on the file.
    lock.write(QByteArray::number(gone) + '\n' + QCoreApplication::applicationName().toUtf8() +
               '\n' + QSysInfo::machineHostName().toUtf8() + '\n');
    lock.close();
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(probe.SocketPath());
    // Strictly less, so that at least one zero byte of the cleared address remains to end the
    // path.
    ASSERT_LT(static_cast<std::size_t>(socketPath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.constData(),
                static_cast<std::size_t>(socketPath.size()));
    // bind creates the socket file, and closing the descriptor does not remove it. A later bind to
    // the same path fails while the file is there, so the new instance has to clear it first.
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(stale);

    RInstanceGuard guard(desk.Data);
    ASSERT_EQ(guard.Acquire(), RStart::Sole);
    QSignalSpy activation(&guard, &RInstanceGuard::ActivationRequested);
    // Shows that the new instance really listens at the old path: a later start can reach it.
    RInstanceGuard later(desk.Data);
    EXPECT_EQ(later.Acquire(), RStart::OtherActivated);
    EXPECT_TRUE(activation.wait(5000));
}

// A child process that runs as another user; it ends with the scope.
class ROtherUsersProcess {
public:
    // Runs body as the user nobody; body returns the exit status.
    template <typename Body>
    explicit ROtherUsersProcess(Body body) {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        Pid = ::fork();
        // The group is changed first, because after setuid the child is no longer root and could
        // not change it.
        if (Pid == 0) {
            ::close(ready[0]);
            // Only system calls from here on: the parent has threads.
            if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
                ::_exit(2);
            ::_exit(body(ready[1]));
        }
        ::close(ready[1]);
        char byte = 0;
        // The body must write one byte when it is set up. If the child exits before that, the pipe
        // ends, read gives 0 and Ready stays false.
        Ready = Pid > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~ROtherUsersProcess() {
        // The body may never return, so it is killed, then reaped to leave no zombie. A Pid of -1
        // must not get here: kill would take it as every process it may signal.
        if (Pid > 0) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
    }

    // Waits for the body to end; its exit status, or -1.
    int ExitStatus() {
        int status = 0;
        const bool ended = Pid > 0 && ::waitpid(Pid, &status, 0) == Pid;
        // The child is reaped, so the destructor must not signal an id that may by now belong to
        // another process.
        Pid = -1;
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ROtherUsersProcess(const ROtherUsersProcess&) = delete;
    ROtherUsersProcess& operator=(const ROtherUsersProcess&) = delete;

    bool Ready = false;

private:
    pid_t Pid = -1;
};

sockaddr_un AddressOf(const QByteArray& path) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the array holds, so the zeroed last byte always ends the
    // path.
    std::memcpy(address.sun_path, path.constData(),
                std::min(static_cast<std::size_t>(path.size()), sizeof address.sun_path - 1));
    return address;
}

TEST(ActivationSocket, NeitherSideTrustsAnotherUser) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can run a process as another user";
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    ::chmod(QFile::encodeName(shared.path()).constData(), 0777);

    // A listener of another user is not asked.
    const QByteArray foreignPath = QFile::encodeName(shared.path() + QStringLiteral("/foreign"));
    // Built before the fork, since the child may make only system calls.
    const sockaddr_un foreign = AddressOf(foreignPath);
    ROtherUsersProcess listener([&foreign](int ready) {
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // The ready byte is sent only after the socket is open to all and listening, so a refusal
        // below cannot come from permissions or from asking too early.
        if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&foreign), sizeof foreign) != 0 ||
            ::chmod(foreign.sun_path, 0777) != 0 || ::listen(descriptor, 8) != 0)
            return 3;
        const char byte = 1;
        if (::write(ready, &byte, 1) != 1)
            return 4;
        for (;;)
            ::pause();
    });
    ASSERT_TRUE(listener.Ready);
    // The kernel completes a connection to a listening socket even if accept is never called. The
    // false must therefore come from looking at who listens.
    EXPECT_FALSE(RequestActivation(QFile::decodeName(foreignPath)));

    // A request of another user is not heard; one of this user is.
    RActivationServer server;
    const QString ownPath = shared.path() + QStringLiteral("/own");
    ASSERT_TRUE(server.Listen(ownPath));
    ::chmod(QFile::encodeName(ownPath).constData(), 0777);
    QSignalSpy activation(&server, &RActivationServer::ActivationRequested);
    const sockaddr_un own = AddressOf(QFile::encodeName(ownPath));
    ROtherUsersProcess requester([&own](int ready) {
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // The connection can succeed before the server has handled it, as the event loop is not
        // running yet.
        const int status =
            ::connect(descriptor, reinterpret_cast<const sockaddr*>(&own), sizeof own) == 0 ? 0 : 5;
        const char byte = 1;
        return ::write(ready, &byte, 1) == 1 ? status : 4;
    });
    ASSERT_TRUE(requester.Ready);
    // Without this, the silence checked next could simply mean that no request was made.
    ASSERT_EQ(requester.ExitStatus(), 0) << "the other user could not connect";
    // The wait runs the event loop, giving the server half a second to handle the connection;
    // passing means using up all of it.
    EXPECT_FALSE(activation.wait(500));
    EXPECT_TRUE(RequestActivation(ownPath));
    EXPECT_TRUE(activation.wait(5000));
}

TEST(SessionEnd, TerminationSignalsArriveOnTheEventLoop) {
    for (const int signalNumber : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        // A new notifier for each signal, so the second pass also shows that one can be set up
        // after another has gone.
        RSessionEndNotifier notifier;
        QSignalSpy ending(&notifier, &RSessionEndNotifier::SessionEnding);
        // By default either signal would end the process, so getting past this line already shows
        // that the notifier has taken it over.
        ASSERT_EQ(::raise(signalNumber), 0);
        // raise returns only after the handler has run, and wait counts only later emissions, so
        // SessionEnding has to come from the event loop and not from the handler.
        EXPECT_TRUE(ending.wait(5000));
    }
}

} // namespace
