#pragma once

#include "frontend/core/macro_store.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The lines of a macro export file: each macro in list order as a block of the import format,
// its name line (a backslash and the name), its lines, and "\END". A line that the import would
// read as the end line ("\END" in any letter case, since the import reads capitals) gets a
// blank in front, as MACRO.DAT stores it, so that it does not end its block early. The blocks
// are written by MACRO.DAT's writer (MacroFileLines) and nothing stands outside them, so an
// export file is also a MACRO.DAT.
QStringList MacroExportLines(const RMacroList& macros);

// The bytes of an export file, as the data files are written: UTF-8 with a byte order mark,
// each line ending with CR LF.
QByteArray MacroExportFileBytes(const RMacroList& macros);

// The same text for a terminal or a pipe, to be pasted elsewhere: no byte order mark, and
// lines ending with LF.
QByteArray MacroExportPlainText(const RMacroList& macros);

// Writes macros to path as an export file. The new file replaces an old one only once it is
// complete. Raises RDataFileError when the file cannot be written.
void WriteMacroExportFile(const QString& path, const RMacroList& macros);

// The names of the macros that an import of their export would not give back as they are (a
// line given a blank in front by the export counts as unchanged): those whose name or lines
// hold small letters or characters the display cannot show, which the import turns into
// capitals and into the mark "?" or a look-alike (RDisplayText::ToDisplayText), and those whose
// name does not begin with "$", which the import passes over. Macros written in DEF mode or
// imported always read back unchanged.
QStringList MacrosChangedByReadBack(const RMacroList& macros);
