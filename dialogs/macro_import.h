#pragma once

#include "frontend/core/macro_store.h"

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
