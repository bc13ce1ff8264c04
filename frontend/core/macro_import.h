#pragma once

#include "frontend/core/macro_store.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

// The largest macro text file that an import reads; anything bigger is no macro file.
inline constexpr qint64 MaxImportFileBytes = 16 * 1024 * 1024;

// Reads the macro blocks of a text file to import, in file order.
//
// The file is read whole as UTF-8 text (a leading byte order mark is skipped; lines end with
// CR LF, LF or CR). Every line passes through the display's character filter first
// (RDisplayText::ToDisplayText), so letters are capitals, look-alikes such as the minus sign
// are the characters they look like, and any other character the display cannot show is its
// mark "?": so are bytes that are not UTF-8, one for each character of a file saved as
// Latin-1. A line beginning "\$" opens a block named by the line without its backslash; the
// block's body is cut as in MACRO.DAT, up to the line "\END". A body that the end of the file
// cuts short is kept with the lines read. Lines outside blocks are ignored.
//
// Returns false, with blocks empty and problem saying why, when the file is missing, is not a
// regular file, is unreadable, is larger than MaxImportFileBytes or holds a NUL byte.
bool ReadMacroImportFile(const QString& path, RMacroList& blocks, QString& problem);

// The macro blocks of text to import that was read otherwise, by the rules of
// ReadMacroImportFile. Returns false, with blocks empty and problem saying why, for text that
// holds a NUL byte.
bool ParseMacroImportText(const QByteArray& bytes, RMacroList& blocks, QString& problem);

// The macro blocks of what a file device open for reading (standard input, say) holds up to its
// end, by the rules of ReadMacroImportFile. Returns false, with blocks empty and problem saying
// why, when it holds more than MaxImportFileBytes, cannot be read, or holds a NUL byte.
bool ReadMacroImportDevice(QFileDevice& device, RMacroList& blocks, QString& problem);

// What merging one imported block did to the macros.
enum class RImportMerge { Inserted, Replaced };

// Merges one imported block into macros by its exact name: a new name is appended, and the
// block's lines replace those of the first macro of a name already there, which keeps its
// place. The one place where an import replaces a stored macro's text.
RImportMerge MergeImportedMacro(RMacroList& macros, RMacro block);

// What the list of an import shows for a merged block: the name, then " inserted" or
// " replaced".
QString ImportMergeLine(const QString& name, RImportMerge merge);
