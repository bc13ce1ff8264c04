/*
 * Turns a typed line into an answer text, or into a compiled program that the caller must run.
 * Begin either compiles the stored macro the line names or passes the line to CalculateAtOnce.
 * After a RunMacro outcome the caller runs the evaluator and hands its result to FinishMacro,
 * which relies on RunningLine as Begin left it. On both routes AnswerOfRun turns the run's result
 * into text and stores LastAnswer on success, unless a fault ended the run.
 */
#include "frontend/core/calculation_run.h"

#include "compiler/immediate.h"
#include "compiler/statement_compiler.h"
#include "engine/c_format.h"
#include "engine/equation_eval.h"
#include "frontend/core/answer_format.h"
#include "frontend/core/log_file.h"
#include "frontend/core/text_file.h"

namespace {

QString WithoutBlanks(const QString& line) {
    QString compact = line;
    compact.remove(QChar(u' '));
    return compact;
}

} // namespace

void PrepareEvaluator(REquationEval& evaluator, double* piCell) {
    evaluator.CurrentGroup = 0;
    evaluator.RegisterReserved(QStringLiteral("PAI"), 1, 0);
    evaluator.BindReservedCell(1, 0, piCell);
    evaluator.SetWritableKind(0, 0);
}

RCalculationRun::RCalculationRun(REquationEval& evaluator, const RMacroList& macros)
    : Evaluator(evaluator), Macros(macros), Library(macros) {}

// The pointer leads into the caller's macro list, so it holds only while that list is left
// unchanged; null means no macro has the name.
const QStringList* RCalculationRun::RStoredMacros::FindMacroLines(const QString& name) const {
    const int index = FindMacro(Macros, name);
    return index >= 0 ? &Macros[index].Lines : nullptr;
}

int RCalculationRun::FindMacroCall(const QString& compactLine) {
    const QString name = MacroNameOfLine(compactLine);
    if (name.isEmpty())
        return -1;
    // With three stored macros an unknown name returns 3 while CurrentMacro turns negative. A line
    // that is no macro call has already returned, so CurrentMacro then keeps its earlier value.
    CurrentMacro = FindMacro(Macros, name);
    return CurrentMacro >= 0 ? CurrentMacro : static_cast<int>(Macros.size());
}

RCalculationRun::Outcome RCalculationRun::Begin(const QString& line) {
    Evaluator.BreakRequest.store(0, std::memory_order_relaxed);
    Evaluator.Messages.clear();
    if (TrimBlanks(line).isEmpty())
        return {};

    const QString compact = WithoutBlanks(line);
    const int macro = FindMacroCall(compact);
    RunningLine = macro < 0;
    if (macro < 0)
        return CalculateAtOnce(compact);

    // An index equal to the list's size stands for an unknown name, and must be caught before
    // Macros is indexed below.
    if (macro >= Macros.size())
        return {Step::Answer, QStringLiteral("ERROR 81")};

    Evaluator.ErrorCount = 0;
    Evaluator.WarningCount = 0;
    // The sink captures this and stays installed after Begin returns, so this object must outlive
    // any listing the evaluator still sends.
    Evaluator.ListingSink = [this](const QString& entry) { Log(entry); };
    Log(LogCompilingPrefix + Macros[macro].Name);
    Log(LogListingHeader);
    CompileMacroProgram(Evaluator, Macros[macro].Name, Macros[macro].Lines, Library);
    if (Evaluator.ErrorCount != 0) {
        const QString answer = QStringLiteral("ERROR 82");
        Log(LogAnswerPrefix + answer);
        return {Step::Answer, answer};
    }
    return {Step::RunMacro, QString()};
}

RCalculationRun::Outcome RCalculationRun::CalculateAtOnce(const QString& compactLine) {
    Evaluator.ListingSink = [this](const QString& entry) { Log(entry); };
    Log(LogImmediateLine);
    Log(LogListingHeader);
    const int result = CompileLineProgram(Evaluator, compactLine, Library);
    QString answer;
    // The line's own compile code comes first: a result of 12 answers "ERROR 12" whatever
    // ErrorCount holds.
    if (result != 0) {
        answer = QStringLiteral("ERROR %1").arg(result);
    } else if (Evaluator.ErrorCount != 0) {
        // A macro the line calls did not compile.
        answer = QStringLiteral("ERROR 82");
    } else if (!Evaluator.CurrentCodeGroup().Called.empty()) {
        // Calls may run without end: the caller runs the line as it runs a macro.
        return {Step::RunMacro, QString()};
    } else {
        answer = AnswerOfRun(Evaluator.Run());
    }
    Log(LogAnswerPrefix + answer);
    return {Step::Answer, answer};
}

QString RCalculationRun::FinishMacro(int runResult, const QString& fault) {
    QString answer;
    // A fault counts only with RunEnded; a broken run answers "BREAK" even when a fault text came
    // along.
    if (runResult == REquationEval::RunEnded && !fault.isEmpty()) {
        Evaluator.AddMessage(CFormat("? FAULT     Group:%2d ", Evaluator.CurrentGroup) + fault);
        answer = QStringLiteral("ERROR F");
    } else {
        answer = AnswerOfRun(runResult);
    }
    if (RunningLine)
        Log(LogAnswerPrefix + answer);
    return answer;
}

QString RCalculationRun::AnswerOfRun(int runResult) {
    switch (runResult) {
    case REquationEval::RunEnded:
        break;
    case REquationEval::RunBroken:
        return QStringLiteral("BREAK");
    case REquationEval::RunTooDeep:
        return QStringLiteral("ERROR 83");
    default:
        return QStringLiteral("ERROR %1").arg(runResult);
    }
    // Tested before the stack is read, so a run that warned leaves LastAnswer as it was.
    if (Evaluator.WarningCount != 0)
        return QStringLiteral("ERROR F");
    LastAnswer = Evaluator.Stack[0];
    return AnswerText(LastAnswer, FormatString);
}

QString RCalculationRun::ShownAnswer(const QString& answerText, int cells) const {
    // Error codes are a few characters: only an answer can outgrow the display.
    return DisplayAnswer(FittedAnswer(LastAnswer, answerText, cells));
}

bool RCalculationRun::HasMessages() const {
    return !Evaluator.HostMessages().join(u'\n').trimmed().isEmpty();
}

void RCalculationRun::Log(const QString& text) const {
    if (!LogPath.isEmpty())
        AppendLogLine(LogPath, text);
}
