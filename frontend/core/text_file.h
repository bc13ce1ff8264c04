#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

// The error raised by the data files: a file that is malformed when read at start, or one
// that cannot be written at shutdown. The message names the file and, for a malformed file,
// the line and what is wrong with it.
class RDataFileError : public std::runtime_error {
public:
    explicit RDataFileError(const QString& message);

    QString Message() const { return QString::fromUtf8(what()); }
};

// Raises the error for a malformed line: "<path> line <n>: <problem>".
[[noreturn]] void ThrowLineError(const QString& path, int lineNumber, const QString& problem);

// Cuts decoded file bytes into lines: a leading UTF-8 byte order mark is skipped, and a line
// ends at CR LF, LF or CR alone. A break at the very end adds no empty last line.
QStringList SplitTextLines(const QByteArray& bytes);

// Reads a whole UTF-8 text file as lines. Returns false, with no lines, when the file does not
// exist; a file that exists but cannot be read raises RDataFileError, so that a caller never
// mistakes unreadable data for none and later saves an empty file over it.
bool ReadTextLines(const QString& path, QStringList& lines);

// Writes lines as a UTF-8 file with the byte order mark, each line followed by CR LF. The new
// file replaces the old one only once it is complete on disk, so a crash or a full disk leaves
// the previous file in place. Raises RDataFileError when the file cannot be written.
void WriteTextFile(const QString& path, const QStringList& lines);

// The characters that trimming and comma splitting treat as blanks: every code unit up to and
// including the space.
inline bool IsBlankChar(QChar c) {
    return c.unicode() <= u' ';
}

// The text without blanks (in the sense of IsBlankChar) at either end.
QString TrimBlanks(const QString& text);
