/*
 * Words the compile errors, counts and records them in the evaluator, and formats the listing of
 * compiled statements. The ReportCompileError overloads that take a statement add its text first
 * and then pass on to the one without, which does the counting, so an error counts once however it
 * is reported. Listing output goes straight to the evaluator's ListingSink and touches neither the
 * count nor the messages.
 */
#include "compiler/listing.h"

#include "compiler/expression_compiler.h"
#include "engine/c_format.h"
#include "engine/equation_eval.h"

#include <limits>

namespace {

bool IsBlankOrControl(QChar unit) {
    return unit.unicode() <= 0x20;
}

void CountCompileError(REquationEval& evaluator) {
    // The count stops at the largest 32-bit value, since a signed increment beyond it would be
    // undefined.
    if (evaluator.ErrorCount < std::numeric_limits<std::int32_t>::max()) {
        ++evaluator.ErrorCount;
    }
}

} // namespace

QString CompileMessage::IllegalEquation(int status) {
    return QStringLiteral("(E) Illegal equation (code:%1)").arg(status);
}

QString CompileMessage::InvalidSubscript(const QString& name) {
    return QStringLiteral("(E) Invalid subscript :") + name;
}

QString CompileMessage::InvalidAssignment(const QString& token) {
    return QStringLiteral("(E) Invalid assignment :") + token;
}

QString CompileMessage::UnknownMacro(const QString& name) {
    return QStringLiteral("(E) Unknown macro :") + name;
}

QString CompileMessage::TooManyArguments(const QString& name) {
    return QStringLiteral("(E) Too many arguments :") + name;
}

QString CompileMessage::OfStatus(int status, const QString& refusedCall) {
    switch (status) {
    case StatusUnknownMacro:
        return UnknownMacro(refusedCall);
    case StatusTooManyArguments:
        return TooManyArguments(refusedCall);
    default:
        return IllegalEquation(status);
    }
}

void ReportCompileError(REquationEval& evaluator, const QString& listingText,
                        const QString& message) {
    evaluator.AddMessage(listingText);
    ReportCompileError(evaluator, message);
}

void ReportCompileError(REquationEval& evaluator, const QString& message) {
    CountCompileError(evaluator);
    evaluator.AddMessage(message);
}

// The macro and line go with the message alone; the statement's text is added without them.
void ReportCompileError(REquationEval& evaluator, const QString& listingText,
                        const QString& message, const QString& macro, int lineIndex) {
    evaluator.AddMessage(listingText);
    ReportCompileError(evaluator, message, macro, lineIndex);
}

void ReportCompileError(REquationEval& evaluator, const QString& message, const QString& macro,
                        int lineIndex) {
    CountCompileError(evaluator);
    evaluator.AddMessage(message, macro, lineIndex);
}

QString TrimTrailingBlanksAndControls(const QString& text) {
    qsizetype end = text.size();
    // Testing end first keeps an empty or all-blank text from being read before its start; the
    // result is then empty. A no-break space (U+00A0) lies above the limit and stays.
    while (end > 0 && IsBlankOrControl(text.at(end - 1))) {
        --end;
    }
    return text.left(end);
}

QString TrimBlanksAndControls(const QString& text) {
    qsizetype begin = 0;
    while (begin < text.size() && IsBlankOrControl(text.at(begin))) {
        ++begin;
    }
    return TrimTrailingBlanksAndControls(text.mid(begin));
}

void WriteListingLine(const REquationEval& evaluator, const QString& line) {
    if (evaluator.ListingSink) {
        evaluator.ListingSink(line);
    }
}

void WriteListingEntry(const REquationEval& evaluator, int lineIndex, int codePosition,
                       const QString& listingText) {
    if (!evaluator.ListingSink) {
        return;
    }
    // Splitting an empty text gives one empty line, so a blank statement still gets its numbered
    // entry.
    const QStringList lines = listingText.split(QLatin1Char('\n'));
    // Widened before adding 1, so that the largest int does not overflow.
    const qint64 firstNumber = static_cast<qint64>(lineIndex) + 1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Only the first physical line shows the code position. With lineIndex 4, codePosition 11
        // and two lines, the prefixes are "     5@000012:  " and "     6@      :  ".
        const QString prefix =
            i == 0 ? CFormat("%6lld@%06lld:  ", firstNumber, static_cast<qint64>(codePosition) + 1)
                   : CFormat("%6lld@      :  ", firstNumber + i);
        evaluator.ListingSink(prefix + lines.at(i));
    }
}
