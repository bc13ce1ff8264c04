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
    : Evaluator(evaluator), Macros(macros) {}

int RCalculationRun::FindMacroCall(const QString& compactLine) {
    const QString name = MacroNameOfLine(compactLine);
    if (name.isEmpty())
        return -1;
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

    if (macro < 0) {
        Evaluator.ListingSink = [this](const QString& entry) { Log(entry); };
        Log(LogImmediateLine);
        Log(LogListingHeader);
        const int result = CalculateImmediate(Evaluator, compact);
        QString answer;
        if (result != 0) {
            answer = QStringLiteral("ERROR %1").arg(result);
        } else if (Evaluator.WarningCount != 0) {
            answer = QStringLiteral("ERROR F");
        } else {
            LastAnswer = Evaluator.Stack[0];
            answer = AnswerText(LastAnswer, FormatString);
        }
        Log(LogAnswerPrefix + answer);
        return {Step::Answer, answer};
    }

    if (macro >= Macros.size())
        return {Step::Answer, QStringLiteral("ERROR 81")};

    Evaluator.ErrorCount = 0;
    Evaluator.WarningCount = 0;
    Evaluator.ListingSink = [this](const QString& entry) { Log(entry); };
    Log(LogCompilingPrefix + Macros[macro].Name);
    Log(LogListingHeader);
    CompileMacro(Evaluator, Macros[macro].Lines);
    if (Evaluator.ErrorCount != 0) {
        const QString answer = QStringLiteral("ERROR 82");
        Log(LogAnswerPrefix + answer);
        return {Step::Answer, answer};
    }
    return {Step::RunMacro, QString()};
}

QString RCalculationRun::FinishMacro(int runResult, const QString& fault) {
    if (runResult != 0)
        return QStringLiteral("BREAK");
    if (!fault.isEmpty()) {
        Evaluator.AddMessage(CFormat("? FAULT     Group:%2d ", Evaluator.CurrentGroup) + fault);
        return QStringLiteral("ERROR F");
    }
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
