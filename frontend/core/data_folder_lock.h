#pragma once

#include "frontend/core/file_lock.h"

#include <QString>

// The lock that gives the files of a data folder one writer at a time: the calculator's window
// holds it for its whole run, zt9-calc with --save or the macro options (--import, --list,
// --export) from before it reads the files until it has written them, so that neither saves
// over what the other saved. It is a kernel lock on a file in the data folder (RFileLock), so a
// holder that crashed holds nothing; the holder notes in the file which program it is, so that
// a program that finds the lock held can say who holds it.
class RDataFolderLock {
public:
    enum class RHolder {
        Window, // the calculator's window, zt9
        Calc,   // zt9-calc with --save or a macro option
        Unknown // nothing noted yet, or a note of no program of these
    };

    // Who holds the lock, as its holder noted it.
    struct RHolderNote {
        RHolder Holder = RHolder::Unknown;
        qint64 Process = 0; // its process id; 0 when not noted
    };

    // dataFolder is where the data files are; an empty one stands for the current folder, as
    // it does for the files.
    explicit RDataFolderLock(const QString& dataFolder);

    // The lock file: a hidden file in the data folder.
    QString Path() const;

    // Takes the lock, and notes in it that holder, this process, holds it. The folder must
    // exist.
    RFileLock::RResult TryLock(RHolder holder);

    // Removes the lock file and gives up the lock.
    void Unlock();

    // Who holds the lock now, as the file says. Only meaningful while it is held elsewhere: a
    // holder that crashed leaves its note behind.
    RHolderNote Holder() const;

private:
    QString LockPath;
    RFileLock Lock;
};
