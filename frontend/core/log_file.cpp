#include "frontend/core/log_file.h"

#include <QFile>
#include <QLocale>

void AppendLogLine(const QString& path, const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        return;
    }
    QByteArray bytes;
    if (file.size() == 0) {
        bytes = "\xEF\xBB\xBF";
    }
    bytes += text.toUtf8();
    bytes += "\r\n";
    file.write(bytes);
}

void DeleteLogFile(const QString& path) {
    QFile::remove(path);
}

QString LogDateTimeText(const QDateTime& time) {
    const QLocale locale = QLocale::system();
    return locale.toString(time.date(), QLocale::ShortFormat) + u' ' +
           locale.toString(time.time(), QLocale::LongFormat);
}
