#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One stored macro: its name with the leading "$" (compared exactly, letter case included) and
// its source lines as typed.
struct RMacro {
    QString Name;
    QStringList Lines;

    friend bool operator==(const RMacro&, const RMacro&) = default;
};

using RMacroList = QList<RMacro>;

// Index of the first macro named exactly name, or -1.
int FindMacro(const RMacroList& macros, const QString& name);

// The macro name that a line with its blanks removed calls: "$" and the name when the line is
// a "$" followed by exactly one name token, else an empty text ("$" alone, "$" and a number,
// "$" and a name followed by anything).
QString MacroNameOfLine(const QString& compactLine);

// Replaces macros by the contents of MACRO.DAT; a missing file gives an empty list.
//
// The file holds the macros in order, each as a name line (a backslash and the name), its lines
// as stored, and the line "\END". A file that ends before the "\END" of its last macro still
// gives that macro with the lines read, so no text the user typed is lost; blank lines (spaces
// and tabs) where a name line may stand are passed over. Raises RDataFileError, leaving macros
// unchanged, when the file exists but cannot be read, or is damaged (see ParseMacroLines).
void LoadMacroFile(const QString& path, RMacroList& macros);

// The lines of MACRO.DAT for macros: each macro's name line, its lines as StorableMacroLines
// gives them, and "\END".
QStringList MacroFileLines(const RMacroList& macros);

// Writes MACRO.DAT anew from macros. Raises RDataFileError when the file cannot be written.
void SaveMacroFile(const QString& path, const RMacroList& macros);

// The macros of a file's lines, read by the rules of LoadMacroFile. A name line that does not
// begin with a backslash is the name whole, so that nothing of it is lost at the next save:
// "$AREA" written without its backslash names $AREA, and a line that followed an end line
// typed into a macro's text by an earlier version names a macro of its own, which holds the
// lines after it. Such a line that holds NUL bytes, which a crash leaves in place of the end
// of a file, raises RDataFileError naming path and the line.
RMacroList ParseMacroLines(const QString& path, const QStringList& lines);

// The body of a macro whose name line comes just before lines[at]: the lines from at up to the
// first one that is exactly "\END". Moves at past that line, or to the end of the lines when
// they end first; the lines read until then are the body all the same. Shared by the macro
// file and the import of macro text files, so both cut blocks alike.
QStringList ReadMacroBody(const QStringList& lines, qsizetype& at);

// A macro's lines as they are stored and written: a line that reads exactly as the end line
// "\END" gets a blank in front. The file's reader would end the macro there; with the blank the
// line reads back as stored, and it means to the compiler, which removes blanks, what it meant.
QStringList StorableMacroLines(const QStringList& lines);
