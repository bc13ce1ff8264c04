/*
 * Appends single lines to the log through system calls, deletes the log, and formats dates and
 * times for it.
 */
#include "frontend/core/log_file.h"

#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void AppendLogLine(const QString& path, const QString& text) {
    const QByteArray native = QFile::encodeName(path);
    int fd = -1;
    do {
        // Without blocking: a pipe in the log's place would wait for a reader forever.
        fd = ::open(native.constData(),
                    O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    // A pipe without a reader already fails here, because a non-blocking open for writing refuses
    // it.
    if (fd < 0) {
        return;
    }
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat status {};
    // Asks the open descriptor, not the path, so the answer holds for the very file written below,
    // even if the path is replaced meanwhile.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return;
    }
    QByteArray bytes;
    if (status.st_size == 0) {
        bytes = "\xEF\xBB\xBF";
    }
    bytes += text.toUtf8();
    bytes += "\r\n";
    qsizetype written = 0;
    // A write may take only part of the bytes; the next round goes on after those. An interrupted
    // call is repeated, any other failure drops the rest.
    while (written < bytes.size()) {
        const ssize_t count =
            ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return;
        }
        written += count;
    }
}

void DeleteLogFile(const QString& path) {
    QFile::remove(path);
}

QString LogDateTimeText(const QDateTime& time) {
    const QLocale locale = QLocale::system();
    return locale.toString(time.date(), QLocale::ShortFormat) + u' ' +
           locale.toString(time.time(), QLocale::LongFormat);
}
