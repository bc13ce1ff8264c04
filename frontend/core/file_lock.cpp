/*
 * Takes a non-blocking flock on the file at Path and lets the holder keep a short note in it.
 * TryLock stores the open descriptor in Descriptor, and a value of 0 or more there is what Unlock
 * and WriteNote go by as proof of holding the lock. ReadNote is static and takes no lock, so a
 * process that was told HeldElsewhere can still read the holder's note.
 */
#include "frontend/core/file_lock.h"

#include "frontend/core/text_file.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

RFileLock::RFileLock(const QString& path) : Path(path) {}

RFileLock::~RFileLock() {
    Unlock();
}

RFileLock::RResult RFileLock::TryLock() {
    if (Descriptor >= 0)
        return RResult::Locked;
    const QByteArray name = QFile::encodeName(Path);
    // A holder that ends removes the file after others may have opened it; a lock taken on
    // the removed file guards nothing, so such a lock is let go and taken again on the file
    // that is there now.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int descriptor =
            ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
        if (descriptor < 0)
            return RResult::Failed;
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            // errno is tested before close, which may overwrite it.
            const bool held = errno == EWOULDBLOCK;
            ::close(descriptor);
            return held ? RResult::HeldElsewhere : RResult::Failed;
        }
        struct stat locked {};
        struct stat named {};
        if (::fstat(descriptor, &locked) == 0 && ::stat(name.constData(), &named) == 0 &&
            locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
            Descriptor = descriptor;
            return RResult::Locked;
        }
        ::close(descriptor);
    }
    return RResult::Failed;
}

// The order matters: after close, another process could lock this same file, and a later unlink
// would take the name away from it. Without a lock nothing is removed.
void RFileLock::Unlock() {
    if (Descriptor < 0)
        return;
    ::unlink(QFile::encodeName(Path).constData());
    ::close(Descriptor);
    Descriptor = -1;
}

bool RFileLock::WriteNote(const QByteArray& note) {
    if (Descriptor < 0 || ::ftruncate(Descriptor, 0) != 0)
        return false;
    qsizetype written = 0;
    // pwrite may take only part of the note: if 6 of 10 bytes went out, the next turn writes 4 at
    // offset 6.
    while (written < note.size()) {
        const ssize_t count = ::pwrite(Descriptor, note.constData() + written,
                                       static_cast<std::size_t>(note.size() - written), written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}

QByteArray RFileLock::ReadNote(const QString& path, qsizetype maxBytes) {
    QByteArray bytes;
    int error = 0;
    return ReadRegularFile(path, maxBytes, bytes, error) == RReadFailure::None ? bytes
                                                                               : QByteArray();
}
