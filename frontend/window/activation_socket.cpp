/*
 * Carries a single signal over a Unix stream socket: connecting is the whole message, and neither
 * side reads or writes a byte. RequestActivation connects and closes again; on the listening side
 * the notifier calls AcceptPending from the event loop, which empties the queue and emits
 * ActivationRequested. Both ends put the peer through the same user check. Descriptor, BoundPath
 * and Notifier are set together once Listen has succeeded and are undone together by Close.
 */
#include "frontend/window/activation_socket.h"

#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int Backlog = 8;

// False when the path does not fit into a socket address.
bool ToAddress(const QByteArray& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // One byte must stay free for the terminating zero, which the cleared structure supplies: with
    // the 108 bytes Linux gives sun_path, a path of 107 fits and one of 108 is refused.
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    return true;
}

// The process at the other end of a connected socket runs as this user.
bool PeerIsThisUser(int descriptor) {
    ucred peer = {};
    socklen_t size = sizeof peer;
    return ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           size == sizeof peer && peer.pid > 0 && peer.uid == ::geteuid();
}

int NewSocket() {
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

} // namespace

RActivationServer::RActivationServer(QObject* owner) : QObject(owner) {}

RActivationServer::~RActivationServer() {
    Close();
}

bool RActivationServer::Listen(const QString& path) {
    // Listening again drops the former socket first, so a failure below leaves the server closed.
    Close();
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address;
    if (!ToAddress(native, address))
        return false;
    const int descriptor = NewSocket();
    if (descriptor < 0)
        return false;
    ::unlink(native.constData());
    // The mode is narrowed before listen, so no connection can succeed while the file still has
    // its default mode.
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(native.constData(), 0600) != 0 || ::listen(descriptor, Backlog) != 0) {
        ::close(descriptor);
        return false;
    }
    Descriptor = descriptor;
    BoundPath = native;
    Notifier = new QSocketNotifier(Descriptor, QSocketNotifier::Read, this);
    connect(Notifier, &QSocketNotifier::activated, this, &RActivationServer::AcceptPending);
    return true;
}

void RActivationServer::Close() {
    // The notifier goes before the descriptor is closed, so it never watches a closed or reused
    // number.
    delete Notifier;
    Notifier = nullptr;
    if (Descriptor >= 0) {
        ::close(Descriptor);
        Descriptor = -1;
        ::unlink(BoundPath.constData());
        BoundPath.clear();
    }
}

void RActivationServer::AcceptPending() {
    bool asked = false;
    for (;;) {
        const int peer = ::accept4(Descriptor, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0) {
            // These two spoil one attempt only; any other error, normally that of an empty queue,
            // ends the loop until the notifier fires again.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            break;
        }
        asked = asked || PeerIsThisUser(peer);
        ::close(peer);
    }
    // Starts in quick succession come to the front once.
    if (asked)
        emit ActivationRequested();
}

bool RequestActivation(const QString& path) {
    sockaddr_un address;
    if (!ToAddress(QFile::encodeName(path), address))
        return false;
    const int descriptor = NewSocket();
    if (descriptor < 0)
        return false;
    // Non-blocking: a listener whose queue is full counts as unreachable rather than keeping
    // this start waiting.
    int result;
    do {
        result = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    const bool reached = result == 0 && PeerIsThisUser(descriptor);
    ::close(descriptor);
    return reached;
}
