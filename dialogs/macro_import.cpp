#include "dialogs/macro_import.h"

#include "display/display_text.h"
#include "frontend/core/text_file.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

bool ReadFileBytes(const QString& path, QByteArray& bytes, QString& problem) {
    const QFileInfo info(path);
    if (!info.exists()) {
        problem = QStringLiteral("The file does not exist.");
        return false;
    }
    // Opening a pipe or a device could wait for a writer forever or read without end.
    if (!info.isFile()) {
        problem = info.isDir() ? QStringLiteral("This is a folder, not a file.")
                               : QStringLiteral("This is not a regular file.");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
        return false;
    }
    bytes = file.read(MaxImportFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        problem = file.errorString();
        return false;
    }
    if (bytes.size() > MaxImportFileBytes) {
        problem = QStringLiteral("The file is larger than %1 MB.")
                      .arg(MaxImportFileBytes / (1024 * 1024));
        return false;
    }
    return true;
}

} // namespace

bool ReadMacroImportFile(const QString& path, RMacroList& blocks, QString& problem) {
    blocks.clear();
    problem.clear();
    QByteArray bytes;
    if (!ReadFileBytes(path, bytes, problem)) {
        return false;
    }
    if (bytes.contains('\0')) {
        problem = QStringLiteral("The file is not a text file.");
        return false;
    }

    // Read as UTF-8: a byte that is not (a file saved as Latin-1, say) decodes to U+FFFD, which
    // the display's filter stores as "*" like any other character without a glyph.
    QStringList lines = SplitTextLines(bytes);
    // Filtering before the search means that the header test, the names and the bodies all work on
    // the same filtered text.
    for (QString& line : lines) {
        line = RDisplayText::ToDisplayText(line);
    }
    qsizetype next = 0;
    while (next < lines.size()) {
        const QString& line = lines.at(next++);
        if (!line.startsWith(QStringLiteral("\\$"))) {
            continue;
        }
        RMacro block;
        // Only the backslash goes: "\$AB" gives the name "$AB".
        block.Name = line.mid(1);
        block.Lines = ReadMacroBody(lines, next);
        blocks.append(std::move(block));
    }
    return true;
}
