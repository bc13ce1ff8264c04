#include "frontend/window/private_folder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

bool IsPrivateFolder(const QString& path) {
    struct stat info = {};
    // lstat: a link could be turned to point elsewhere after the check.
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &info) == 0 &&
           S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 0777) == 0700;
}

QString PrivateSocketFolder(bool create) {
    const QString runtime = QDir::cleanPath(QFile::decodeName(qgetenv("XDG_RUNTIME_DIR")));
    if (QDir::isAbsolutePath(runtime) && IsPrivateFolder(runtime))
        return runtime;

    // The runtime folder is unset (a terminal outside the desktop session) or one that others
    // can reach. A fixed name under /tmp could be taken by another user first; the cache
    // folder lies in the user's own home.
    const QString cache =
        QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
    if (!QDir::isAbsolutePath(cache))
        return QString();
    const QString own = cache + QStringLiteral("/zt9");
    if (create) {
        // Each level is made private, as the cache folder should be; an existing one is kept.
        ::mkdir(QFile::encodeName(cache).constData(), 0700);
        ::mkdir(QFile::encodeName(own).constData(), 0700);
    }
    return IsPrivateFolder(own) ? own : QString();
}
