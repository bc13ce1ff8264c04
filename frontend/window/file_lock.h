#pragma once

#include <QString>

// An exclusive lock on a file, held until Unlock or the object's end. The kernel gives it up
// when the process ends, however it ends, so a lock is never stale: a crashed instance's file
// is simply locked again. Taking it writes nothing, so it costs no wait for the disk.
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

private:
    const QString Path;
    int Descriptor = -1;
};
