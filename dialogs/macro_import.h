#pragma once

#include "frontend/core/macro_store.h"

#include <QString>

// The largest macro text file that an import reads; anything bigger is no macro file.
inline constexpr qint64 MaxImportFileBytes = 16 * 1024 * 1024;

// Reads the macro blocks of a text file to import, in file order.
//
// The file is read whole and must be UTF-8 text (a leading byte order mark is skipped; lines
// end with CR LF, LF or CR). Every line passes through the display's character filter first,
// so letters are capitals and characters the display cannot show are "*". A line beginning
// "\$" opens a block named by the line without its backslash; the block's body is cut as in
// MACRO.DAT, up to the line "\END". A body that the end of the file cuts short is kept with
// the lines read. Lines outside blocks are ignored.
//
// Returns false, with blocks empty and problem saying why, when the file is missing,
// unreadable, larger than MaxImportFileBytes, holds a NUL byte or is not valid UTF-8.
bool ReadMacroImportFile(const QString& path, RMacroList& blocks, QString& problem);
