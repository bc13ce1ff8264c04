#include "frontend/core/text_file.h"

#include <QFile>
#include <QSaveFile>

namespace {

const QByteArray ByteOrderMark("\xEF\xBB\xBF");

} // namespace

RDataFileError::RDataFileError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

void ThrowLineError(const QString& path, int lineNumber, const QString& problem) {
    throw RDataFileError(QStringLiteral("%1 line %2: %3").arg(path).arg(lineNumber).arg(problem));
}

QStringList SplitTextLines(const QByteArray& bytes) {
    const QString text = QString::fromUtf8(
        bytes.startsWith(ByteOrderMark) ? bytes.sliced(ByteOrderMark.size()) : bytes);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n') {
            continue;
        }
        lines.append(text.sliced(start, i - start));
        if (c == u'\r' && i + 1 < length && text.at(i + 1) == u'\n') {
            ++i;
        }
        start = i + 1;
    }
    if (start < length) {
        lines.append(text.sliced(start));
    }
    return lines;
}

bool ReadTextLines(const QString& path, QStringList& lines) {
    lines.clear();
    QFile file(path);
    if (!file.exists()) {
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw RDataFileError(
            QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw RDataFileError(
            QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString()));
    }
    lines = SplitTextLines(bytes);
    return true;
}

void WriteTextFile(const QString& path, const QStringList& lines) {
    QByteArray bytes = ByteOrderMark;
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    // Unbuffered, so that a short write (disk full, size limit) shows in the count written:
    // through the buffer, QSaveFile would commit a truncated file and report success.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        file.write(bytes) != bytes.size() || !file.commit()) {
        // The temporary file is dropped with the QSaveFile; the old file stays untouched.
        throw RDataFileError(
            QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
    }
}

QString TrimBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && IsBlankChar(text.at(first))) {
        ++first;
    }
    while (last > first && IsBlankChar(text.at(last - 1))) {
        --last;
    }
    return text.sliced(first, last - first);
}
