/*
 * Gathers the bytes of a macro text, cuts them into macro blocks and merges single blocks into a
 * macro list. The path reader and the device reader differ in how they collect bytes and word
 * their failures; both then hand the bytes to ParseMacroImportText, which filters the lines before
 * it looks for blocks. Merging is a separate call for each block, so reading fills just the list
 * passed as blocks.
 */
#include "frontend/core/macro_import.h"

#include "frontend/core/display_text.h"
#include "frontend/core/text_file.h"

#include <QByteArray>
#include <QFileDevice>
#include <QStringList>
#include <cstring>

namespace {

QString TooLargeProblem() {
    return QStringLiteral("The file is larger than %1 MB.").arg(MaxImportFileBytes / (1024 * 1024));
}

// The Unreadable case leaves the switch, because its text comes from the system error number that
// ReadRegularFile stored in error.
bool ReadFileBytes(const QString& path, QByteArray& bytes, QString& problem) {
    int error = 0;
    switch (ReadRegularFile(path, MaxImportFileBytes, bytes, error)) {
    case RReadFailure::None:
        return true;
    case RReadFailure::Missing:
        problem = QStringLiteral("The file does not exist.");
        return false;
    case RReadFailure::Folder:
        problem = QStringLiteral("This is a folder, not a file.");
        return false;
    case RReadFailure::NotRegular:
        problem = QStringLiteral("This is not a regular file.");
        return false;
    case RReadFailure::TooLarge:
        problem = TooLargeProblem();
        return false;
    case RReadFailure::Unreadable:
        break;
    }
    problem = QString::fromLocal8Bit(std::strerror(error));
    return false;
}

} // namespace

bool ReadMacroImportFile(const QString& path, RMacroList& blocks, QString& problem) {
    blocks.clear();
    problem.clear();
    QByteArray bytes;
    if (!ReadFileBytes(path, bytes, problem)) {
        return false;
    }
    return ParseMacroImportText(bytes, blocks, problem);
}

bool ReadMacroImportDevice(QFileDevice& device, RMacroList& blocks, QString& problem) {
    blocks.clear();
    problem.clear();
    // A pipe gives what its writer has written so far, not the whole text: read up to the end.
    QByteArray bytes;
    while (bytes.size() <= MaxImportFileBytes) {
        // Asks for up to one byte beyond the limit: 16777217 bytes in all for a limit of 16777216.
        // That extra byte tells an input of exactly the limit, which is accepted, from a larger
        // one.
        const QByteArray part = device.read(MaxImportFileBytes + 1 - bytes.size());
        if (part.isEmpty())
            break;
        bytes += part;
    }
    if (bytes.size() > MaxImportFileBytes) {
        problem = TooLargeProblem();
        return false;
    }
    // An empty part ends the loop at the end of the input and on a read error alike, so the error
    // is checked before the bytes count as complete.
    if (device.error() != QFileDevice::NoError) {
        problem = device.errorString();
        return false;
    }
    return ParseMacroImportText(bytes, blocks, problem);
}

bool ParseMacroImportText(const QByteArray& bytes, RMacroList& blocks, QString& problem) {
    blocks.clear();
    problem.clear();
    if (bytes.contains('\0')) {
        problem = QStringLiteral("The file is not a text file.");
        return false;
    }

    // Read as UTF-8: a byte that is not (a file saved as Latin-1, say) decodes to U+FFFD, which
    // the display's filter stores as its mark like any other character without a glyph.
    QStringList lines = SplitTextLines(bytes);
    // Filtering comes before the cutting because ReadMacroBody compares with "\END" exactly:
    // "\end" ends a block only once it is in capitals.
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
        block.Name = line.mid(1);
        // next already stands past the name line, as ReadMacroBody requires, and comes back past
        // "\END". A "\$" line inside a body is therefore body text and opens no block.
        block.Lines = ReadMacroBody(lines, next);
        blocks.append(std::move(block));
    }
    return true;
}

// When two blocks of one import share a name, the later one finds the earlier in macros and
// replaces its lines.
RImportMerge MergeImportedMacro(RMacroList& macros, RMacro block) {
    const int found = FindMacro(macros, block.Name);
    if (found < 0) {
        macros.append(std::move(block));
        return RImportMerge::Inserted;
    }
    macros[found].Lines = std::move(block.Lines);
    return RImportMerge::Replaced;
}

QString ImportMergeLine(const QString& name, RImportMerge merge) {
    return name + (merge == RImportMerge::Inserted ? QStringLiteral(" inserted")
                                                   : QStringLiteral(" replaced"));
}
