#include "frontend/window/instance_guard.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <unistd.h>

namespace {

constexpr int ConnectTimeoutMs = 1000;
const QByteArray ActivateMessage = QByteArrayLiteral("activate\n");

} // namespace

RInstanceGuard::RInstanceGuard(const QString& baseName, const QString& folder)
    : Folder(folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
                              : folder),
      Name(QStringLiteral("%1-%2").arg(baseName).arg(static_cast<qulonglong>(getuid()))) {}

RInstanceGuard::~RInstanceGuard() {
    Release();
}

QString RInstanceGuard::LockPath() const {
    return QDir(Folder).filePath(Name + QStringLiteral(".lock"));
}

QString RInstanceGuard::ServerPath() const {
    return QDir(Folder).filePath(Name + QStringLiteral(".socket"));
}

bool RInstanceGuard::Acquire() {
    QDir().mkpath(Folder);
    Lock = std::make_unique<QLockFile>(LockPath());
    // A lock left by a crashed instance names a process that is gone; QLockFile removes it.
    if (!Lock->tryLock(0)) {
        Lock.reset();
        NotifyRunningInstance();
        return false;
    }
    // Only the lock holder gets here, so a socket file left behind is stale.
    QLocalServer::removeServer(ServerPath());
    Server = new QLocalServer(this);
    Server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(Server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = Server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (peer->readAll().startsWith(ActivateMessage.trimmed()))
                    emit ActivationRequested();
                peer->disconnectFromServer();
            });
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        }
    });
    Server->listen(ServerPath());
    return true;
}

void RInstanceGuard::Release() {
    if (Server != nullptr) {
        Server->close();
        delete Server;
        Server = nullptr;
    }
    if (Lock) {
        Lock->unlock();
        Lock.reset();
    }
}

void RInstanceGuard::NotifyRunningInstance() const {
    QLocalSocket socket;
    socket.connectToServer(ServerPath());
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return;
    socket.write(ActivateMessage);
    socket.waitForBytesWritten(ConnectTimeoutMs);
    socket.disconnectFromServer();
}
