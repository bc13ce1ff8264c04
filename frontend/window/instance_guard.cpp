#include "frontend/window/instance_guard.h"

#include "frontend/core/data_folder_lock.h"
#include "frontend/window/activation_socket.h"
#include "frontend/window/private_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace {

const QString InstanceName = QStringLiteral("VELTA_ZT-9");

} // namespace

RInstanceGuard::RInstanceGuard(const QString& dataFolder, QObject* owner)
    : QObject(owner), Folder(QDir(dataFolder).absolutePath()) {}

RInstanceGuard::~RInstanceGuard() {
    Release();
}

QString RInstanceGuard::LockPath() const {
    return RDataFolderLock(Folder).Path();
}

QString RInstanceGuard::SocketPath(bool createFolder) const {
    const QString folder = PrivateSocketFolder(createFolder);
    if (folder.isEmpty())
        return QString();
    // One socket per data folder, however its path is spelt, so that calculators on two data
    // folders never answer for each other.
    const QString canonical = QFileInfo(Folder).canonicalFilePath();
    const QByteArray digest = QCryptographicHash::hash(
        (canonical.isEmpty() ? Folder : canonical).toUtf8(), QCryptographicHash::Sha256);
    return folder + u'/' + InstanceName + u'-' + QString::fromLatin1(digest.toHex().left(16)) +
           QStringLiteral(".socket");
}

RInstanceGuard::RStart RInstanceGuard::Acquire() {
    Release();
    // The window would create the folder next; the lock needs it first.
    QDir().mkpath(Folder);
    Lock = std::make_unique<RDataFolderLock>(Folder);
    switch (Lock->TryLock(RDataFolderLock::RHolder::Window)) {
    case RFileLock::RResult::Locked:
        break;
    case RFileLock::RResult::HeldElsewhere: {
        const RDataFolderLock::RHolderNote holder = Lock->Holder();
        Lock.reset();
        if (RequestActivation(SocketPath()))
            return RStart::OtherActivated;
        // No window listens for zt9-calc: it is no calculator that runs on, and it lets go.
        if (holder.Holder == RDataFolderLock::RHolder::Calc) {
            LastCalcProcess = holder.Process;
            return RStart::CalcHolds;
        }
        return RStart::OtherUnreachable;
    }
    case RFileLock::RResult::Failed:
        // A folder that cannot hold a lock (read-only, say) cannot take the data files at the
        // end either: the calculator runs, unguarded, as it would have without the lock.
        Lock.reset();
        return RStart::Sole;
    }
    Server = new RActivationServer(this);
    connect(Server, &RActivationServer::ActivationRequested, this,
            &RInstanceGuard::ActivationRequested);
    // Without a socket the calculator still runs; later starts then say that they cannot
    // reach it.
    Server->Listen(SocketPath(true));
    return RStart::Sole;
}

void RInstanceGuard::Release() {
    delete Server;
    Server = nullptr;
    Lock.reset();
}
