#pragma once

#include <QByteArray>
#include <QString>

// An exclusive lock on a file, held until Unlock or the object's end. The kernel gives it up
// when the process ends, however it ends, so a lock is never stale: a crashed holder's file is
// simply locked again. Neither taking it nor noting in it who holds it waits for the disk.
class RFileLock {
public:
    enum class RResult {
        Locked,        // this process holds the lock
        HeldElsewhere, // another process holds it
        Failed         // the file cannot be opened or locked (a read-only folder, say)
    };

    explicit RFileLock(const QString& path);
    ~RFileLock();
    RFileLock(const RFileLock&) = delete;
    RFileLock& operator=(const RFileLock&) = delete;

    RResult TryLock();
    // Removes the file, then gives up the lock.
    void Unlock();

    // Replaces what the file holds by note, while this process holds the lock; false when it
    // does not, or the note cannot be written.
    bool WriteNote(const QByteArray& note);

    // What the file at path holds, up to maxBytes; empty when it holds nothing (yet), holds
    // more, or cannot be read.
    static QByteArray ReadNote(const QString& path, qsizetype maxBytes);

private:
    const QString Path;
    int Descriptor = -1;
};
