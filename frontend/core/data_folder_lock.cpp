#include "frontend/core/data_folder_lock.h"

#include <QByteArrayList>
#include <QDir>
#include <unistd.h>

namespace {

// The lock keeps the name of the single-instance guard it began as: a calculator of an earlier
// version on the same folder holds the same file.
const QString LockFileName = QStringLiteral(".VELTA_ZT-9.lock");

// Notes are a program's name and its process id on one line; anything longer is none.
constexpr qsizetype MaxNoteBytes = 64;

QByteArray ProgramName(RDataFolderLock::RHolder holder) {
    switch (holder) {
    case RDataFolderLock::RHolder::Window:
        return QByteArrayLiteral("zt9");
    case RDataFolderLock::RHolder::Calc:
        return QByteArrayLiteral("zt9-calc");
    case RDataFolderLock::RHolder::Unknown:
        break;
    }
    return QByteArray();
}

} // namespace

RDataFolderLock::RDataFolderLock(const QString& dataFolder)
    : LockPath(QDir(QDir(dataFolder).absolutePath()).filePath(LockFileName)), Lock(LockPath) {}

QString RDataFolderLock::Path() const {
    return LockPath;
}

RFileLock::RResult RDataFolderLock::TryLock(RHolder holder) {
    const RFileLock::RResult result = Lock.TryLock();
    // Without the note the lock still guards the files; a program that finds it held then
    // cannot say who holds it.
    if (result == RFileLock::RResult::Locked)
        Lock.WriteNote(ProgramName(holder) + ' ' + QByteArray::number(::getpid()) + '\n');
    return result;
}

void RDataFolderLock::Unlock() {
    Lock.Unlock();
}

RDataFolderLock::RHolderNote RDataFolderLock::Holder() const {
    const QByteArrayList words = RFileLock::ReadNote(LockPath, MaxNoteBytes).trimmed().split(' ');
    RHolderNote note;
    if (words.size() != 2)
        return note;
    bool isNumber = false;
    const qint64 process = words.at(1).toLongLong(&isNumber);
    if (!isNumber || process <= 0)
        return note;
    for (const RHolder holder : {RHolder::Window, RHolder::Calc}) {
        if (words.at(0) == ProgramName(holder))
            note = {holder, process};
    }
    return note;
}
