#pragma once

#include "engine/code_format.h"

#include <QString>
#include <QStringList>

class REquationEval;
class RCallTable;
class RLineMap;
class RMacroSource;

// Nesting limits of a macro; reaching one ends its compilation at once.
inline constexpr int MaxIfEntries = 100;
inline constexpr int MaxOpenLoops = 100;
// Width of the operand of the JUMPBACK that closes a loop.
inline constexpr int LoopBackOperandDigits = 4;

// Reads the statement that begins at line lineIndex: comments cut, white space removed, lines
// ending in "&" joined with the next. Returns the index of the line after it, or -1 when there
// are no lines left (a last line ending in "&" drops its statement). listingText gets the
// physical lines as typed, separated by "\n", without trailing blanks and controls.
int ReadStatement(const QStringList& lines, int lineIndex, QString& listingText,
                  QString& statementText);

// Compiles a macro into the current group, replacing its code and the macros it called. Errors
// are counted in ErrorCount and reported in Messages; compilation goes on after them except at
// the nesting and loop length limits. Throws RNumberConversionError for a literal that does not
// convert. loopBackDigits is the width of the operand of the JUMPBACK that closes a loop, and so
// sets the longest loop; the tests narrow it to reach that limit with a short loop. This is the
// language without calls, in which "$" is no token: calls need the macros that
// CompileMacroProgram is given.
void CompileMacro(REquationEval& evaluator, const QStringList& lines,
                  int loopBackDigits = LoopBackOperandDigits);

// Compiles the stored macro name (its "$" included) into the current group as CompileMacro does,
// with calls of macros, $1..$9 and $0, and every macro it calls, found in macros, into the
// group's Called; a call of the macro itself runs the group's Code again.
void CompileMacroProgram(REquationEval& evaluator, const QString& name, const QStringList& lines,
                         const RMacroSource& macros, int loopBackDigits = LoopBackOperandDigits);

// Compiles the lines of one code unit of a program into code and its line map, which it
// replaces, with the program's calls, or without calls when calls is null. Every error message
// gets messageSuffix at its end, and unitName, the macro's name, as its place.
void CompileMacroUnit(REquationEval& evaluator, const QStringList& lines, ByteCode& code,
                      RLineMap& lineMap, RCallTable* calls, const QString& unitName,
                      const QString& messageSuffix, int loopBackDigits);

// True for the characters that are removed from statements (blanks, line and paragraph breaks).
bool IsStatementWhiteSpace(QChar unit);
