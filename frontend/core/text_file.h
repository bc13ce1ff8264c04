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

// text in double quotes for an error message. A long text is cut after a few dozen characters
// and marked so ("..." after the closing quote), so that a huge damaged item neither floods
// the message nor takes long to show; control characters show as U+FFFD.
QString QuotedForMessage(const QString& text);

// No data file is read beyond this size: several times the largest real one (a snapshot with
// two arrays of a million elements is 46 MB), small enough to stay clear of memory limits.
inline constexpr qint64 MaxDataFileBytes = 256 * 1024 * 1024;

// Why a file could not be read whole (ReadRegularFile).
enum class RReadFailure { None, Missing, Folder, NotRegular, TooLarge, Unreadable };

// Reads a regular file of at most maxBytes whole into bytes. The file is opened without
// blocking and what was opened is checked, so that a pipe or a device in the file's place can
// neither hold the caller up nor feed it without end. A dangling link, or one that leads round
// in a circle, is Missing. On Unreadable, error is the system's error number.
RReadFailure ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray& bytes, int& error);

// Cuts decoded file bytes into lines: a leading UTF-8 byte order mark is skipped, and a line
// ends at CR LF, LF or CR alone. A break at the very end adds no empty last line. Bytes that
// are not UTF-8 become U+FFFD: for text that has been checked already, or shown only.
QStringList SplitTextLines(const QByteArray& bytes);

// The lines of a data file, cut as SplitTextLines cuts them. Bytes that are not UTF-8 raise
// RDataFileError naming path and the line that holds them: read with replacement characters,
// the text would be saved back changed.
QStringList DecodeDataLines(const QString& path, const QByteArray& bytes);

// The bytes of a data file: the byte order mark, then each line followed by CR LF. A character
// that would end a line where none ends (CR, LF) or that has no UTF-8 form (half of a surrogate
// pair) is written as "*", so that the file reads back line for line. Text that went through
// the display's filter (RDisplayText::ToDisplayText) holds neither: it has the mark "?" there.
QByteArray EncodeDataLines(const QStringList& lines);

// Reads a data file as lines. Returns false, with no lines, when the file does not exist (a
// dangling link included). Raises RDataFileError, so that a caller never mistakes unreadable
// data for none and later saves an empty file over it, when the file cannot be read, is no
// regular file (a pipe or a device would block the start or never end), is larger than
// MaxDataFileBytes, or is not UTF-8.
bool ReadTextLines(const QString& path, QStringList& lines);

// Writes lines as EncodeDataLines gives them. The new file replaces the old one only once it is
// complete on disk, so a crash or a full disk leaves the previous file in place. Raises
// RDataFileError when the file cannot be written.
void WriteTextFile(const QString& path, const QStringList& lines);

// The characters that trimming and comma splitting treat as blanks: every code unit up to and
// including the space.
inline bool IsBlankChar(QChar c) {
    return c.unicode() <= u' ';
}

// The text without blanks (in the sense of IsBlankChar) at either end.
QString TrimBlanks(const QString& text);

// Whether a line is empty or holds only spaces and tabs: a line a reader may pass over. Other
// control characters do not count, so that a file whose tail was overwritten with NUL bytes is
// reported rather than read as ending early.
bool IsBlankLine(const QString& line);
