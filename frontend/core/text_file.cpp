#include "frontend/core/text_file.h"

#include <QFile>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray ByteOrderMark("\xEF\xBB\xBF");

// Characters of a damaged item shown in an error message.
constexpr qsizetype MaxQuotedChars = 40;

// Calls take(line) for each line of bytes, as SplitTextLines cuts them. CR and LF never occur
// inside a multi-byte UTF-8 sequence, so cutting before decoding is safe.
template <typename Take>
void ForEachByteLine(const QByteArray& bytes, Take take) {
    const QByteArrayView all = bytes.startsWith(ByteOrderMark)
                                   ? QByteArrayView(bytes).sliced(ByteOrderMark.size())
                                   : QByteArrayView(bytes);
    const qsizetype length = all.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const char c = all.at(i);
        if (c != '\r' && c != '\n') {
            continue;
        }
        take(all.sliced(start, i - start));
        if (c == '\r' && i + 1 < length && all.at(i + 1) == '\n') {
            ++i;
        }
        start = i + 1;
    }
    if (start < length) {
        take(all.sliced(start));
    }
}

[[noreturn]] void ThrowReadError(const QString& path, const QString& problem) {
    throw RDataFileError(QStringLiteral("Cannot read \"%1\": %2").arg(path, problem));
}

QString ErrnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Reads the whole file into bytes; false when there is no such file.
bool ReadDataFileBytes(const QString& path, QByteArray& bytes) {
    int error = 0;
    switch (ReadRegularFile(path, MaxDataFileBytes, bytes, error)) {
    case RReadFailure::None:
        return true;
    case RReadFailure::Missing:
        return false;
    case RReadFailure::Folder:
        ThrowReadError(path, QStringLiteral("it is a folder, not a file"));
    case RReadFailure::NotRegular:
        ThrowReadError(path, QStringLiteral("it is not a regular file"));
    case RReadFailure::TooLarge:
        ThrowReadError(
            path, QStringLiteral("it is larger than %1 MB").arg(MaxDataFileBytes / (1024 * 1024)));
    case RReadFailure::Unreadable:
        break;
    }
    ThrowReadError(path, ErrnoText(error));
}

bool EndsLine(QChar c) {
    return c == u'\r' || c == u'\n';
}

// Whether text[i] is half of a surrogate pair without its other half.
bool IsLoneSurrogate(const QString& text, qsizetype i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate()) {
        return i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate();
    }
    if (c.isLowSurrogate()) {
        return i == 0 || !text.at(i - 1).isHighSurrogate();
    }
    return false;
}

// Decodes one line at a time. Stateless, so that a sequence cut short by the end of a line
// counts as an error; and a mark at the start of a line is a character of the line: only the
// file's first one is skipped, before the lines are cut.
QStringDecoder LineDecoder() {
    return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                    QStringDecoder::Flag::ConvertInitialBom);
}

} // namespace

RReadFailure ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray& bytes, int& error) {
    bytes.clear();
    error = 0;
    const QByteArray native = QFile::encodeName(path);
    int fd = -1;
    do {
        // Without blocking: opening a pipe for reading would wait for a writer.
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = errno;
        // A dangling link, or a link that leads round in a circle, holds no file either.
        return error == ENOENT || error == ENOTDIR || error == ELOOP ? RReadFailure::Missing
                                                                     : RReadFailure::Unreadable;
    }
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });

    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        error = errno;
        return RReadFailure::Unreadable;
    }
    if (S_ISDIR(status.st_mode)) {
        return RReadFailure::Folder;
    }
    if (!S_ISREG(status.st_mode)) {
        return RReadFailure::NotRegular;
    }
    if (status.st_size > maxBytes) {
        return RReadFailure::TooLarge;
    }

    // One byte more than the size, to see whether the file grew meanwhile; some regular files
    // (those of /proc) report no size at all.
    bytes.resize(std::max<qsizetype>(static_cast<qsizetype>(status.st_size) + 1, 4096));
    qsizetype got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > maxBytes) {
                bytes.clear();
                return RReadFailure::TooLarge;
            }
            bytes.resize(std::min<qsizetype>(got * 2, maxBytes + 1));
        }
        const ssize_t count =
            ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            bytes.clear();
            return RReadFailure::Unreadable;
        }
        if (count == 0) {
            break;
        }
        got += count;
    }
    if (got > maxBytes) {
        bytes.clear();
        return RReadFailure::TooLarge;
    }
    bytes.truncate(got);
    return RReadFailure::None;
}

RDataFileError::RDataFileError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

void ThrowLineError(const QString& path, int lineNumber, const QString& problem) {
    throw RDataFileError(QStringLiteral("%1 line %2: %3").arg(path).arg(lineNumber).arg(problem));
}

QString QuotedForMessage(const QString& text) {
    qsizetype end = std::min(text.size(), MaxQuotedChars);
    // A pair cut in two would print as a stray character.
    if (end < text.size() && end > 0 && text.at(end - 1).isHighSurrogate()) {
        --end;
    }
    QString quoted(u'"');
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = text.at(i);
        const bool control = c.unicode() < u' ' || c.unicode() == 0x7F;
        quoted += control || IsLoneSurrogate(text, i) ? QChar(QChar::ReplacementCharacter) : c;
    }
    quoted += u'"';
    if (end < text.size()) {
        quoted += QStringLiteral("...");
    }
    return quoted;
}

QStringList SplitTextLines(const QByteArray& bytes) {
    QStringList lines;
    QStringDecoder decoder = LineDecoder();
    ForEachByteLine(bytes, [&](QByteArrayView line) { lines.append(decoder.decode(line)); });
    return lines;
}

QStringList DecodeDataLines(const QString& path, const QByteArray& bytes) {
    QStringList lines;
    QStringDecoder decoder = LineDecoder();
    ForEachByteLine(bytes, [&](QByteArrayView line) {
        lines.append(decoder.decode(line));
        if (decoder.hasError()) {
            ThrowLineError(path, static_cast<int>(lines.size()),
                           QStringLiteral("the line is not UTF-8 text"));
        }
    });
    return lines;
}

QByteArray EncodeDataLines(const QStringList& lines) {
    QByteArray bytes = ByteOrderMark;
    for (const QString& line : lines) {
        const bool sound = std::none_of(line.begin(), line.end(),
                                        [](QChar c) { return EndsLine(c) || c.isSurrogate(); });
        if (sound) {
            bytes += line.toUtf8();
        } else {
            QString written = line;
            for (qsizetype i = 0; i < written.size(); ++i) {
                if (EndsLine(line.at(i)) || IsLoneSurrogate(line, i)) {
                    written[i] = u'*';
                }
            }
            bytes += written.toUtf8();
        }
        bytes += "\r\n";
    }
    return bytes;
}

bool ReadTextLines(const QString& path, QStringList& lines) {
    lines.clear();
    QByteArray bytes;
    if (!ReadDataFileBytes(path, bytes)) {
        return false;
    }
    lines = DecodeDataLines(path, bytes);
    return true;
}

void WriteTextFile(const QString& path, const QStringList& lines) {
    const QByteArray bytes = EncodeDataLines(lines);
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

bool IsBlankLine(const QString& line) {
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}
