#pragma once

#include <QString>

class REquationEval;

// Texts of the compile errors, as the error detail window shows them.
namespace CompileMessage {
inline const QString SyntaxError = QStringLiteral("(E) Syntax error");
inline const QString IllegalArrayIndex = QStringLiteral("(E) Illegal equation of array index");
inline const QString IllegalArrayAssignment = QStringLiteral("(E) Illegal assignment of array");
inline const QString ElseWithoutIf = QStringLiteral("(E) %ELSE/%ELSEIF/%ENDIF without %IF");
inline const QString WendWithoutWhile = QStringLiteral("(E) %WEND without %WHILE");
// Blocks that overlap instead of nesting: their jumps could not be resolved.
inline const QString EndIfBeforeWend = QStringLiteral("(E) %ENDIF before %WEND");
inline const QString WendBeforeEndIf = QStringLiteral("(E) %WEND before %ENDIF");
inline const QString TooDeepIf = QStringLiteral("(E) Too deep %IF block");
inline const QString TooDeepWhile = QStringLiteral("(E) Too deep %WHILE block");
inline const QString TooLongWhile = QStringLiteral("(E) Too long %WHILE loop");
inline const QString UnclosedIf = QStringLiteral("(E) Unclosed %IF");
inline const QString UnclosedWhile = QStringLiteral("(E) Unclosed %WHILE");

// "(E) Illegal equation (code:N)".
QString IllegalEquation(int status);
// "(E) Invalid subscript :NAME".
QString InvalidSubscript(const QString& name);
// "(E) Invalid assignment :TOKEN".
QString InvalidAssignment(const QString& token);
// "(E) Unknown macro :$NAME": a call names no stored macro.
QString UnknownMacro(const QString& name);
// "(E) Too many arguments :$NAME": a call passes more than nine.
QString TooManyArguments(const QString& name);
// The message of an expression's status: for a call the two above, naming the macro, else the
// illegal equation with the status.
QString OfStatus(int status, const QString& refusedCall);
} // namespace CompileMessage

// The line above a listing that names the columns, and the start of the line before it that
// names the macro compiled ("Compiling $AREA").
inline const QString ListingHeader = QStringLiteral("___ISN@___PNT:__STATEMENT____________");
inline const QString ListingCompilingPrefix = QStringLiteral("Compiling ");

// Counts one compile error and adds its two lines to Messages: the statement as listed, then
// the message.
void ReportCompileError(REquationEval& evaluator, const QString& listingText,
                        const QString& message);

// Counts one compile error that belongs to no statement and adds the message alone.
void ReportCompileError(REquationEval& evaluator, const QString& message);

// The same two, noting the macro ("$" and its name) and the 0-based line that the error detail
// names beside the message.
void ReportCompileError(REquationEval& evaluator, const QString& listingText,
                        const QString& message, const QString& macro, int lineIndex);
void ReportCompileError(REquationEval& evaluator, const QString& message, const QString& macro,
                        int lineIndex);

// Sends one listing entry to the evaluator's ListingSink, line by line. lineIndex and
// codePosition are 0-based and shown 1-based; listingText holds the statement's physical lines
// separated by "\n". Without a sink nothing is listed.
void WriteListingEntry(const REquationEval& evaluator, int lineIndex, int codePosition,
                       const QString& listingText);

// Sends one line of its own, such as the header, to the evaluator's ListingSink.
void WriteListingLine(const REquationEval& evaluator, const QString& line);

// text without the blanks and control characters (code units up to U+0020) at its end.
QString TrimTrailingBlanksAndControls(const QString& text);
// text without the blanks and control characters at either end.
QString TrimBlanksAndControls(const QString& text);
