#pragma once

#include "compiler/macro_calls.h"
#include "frontend/core/macro_store.h"

#include <QString>

class REquationEval;

// The value behind the reserved name "PAI".
inline constexpr double PiValue = 3.141592653589793;

// Sets up a new evaluator as the calculator uses it: group 0 current, "PAI" registered and bound
// to piCell, no reserved name writable. piCell must outlive the evaluator.
void PrepareEvaluator(REquationEval& evaluator, double* piCell);

// What happens when the user presses enter outside DEF mode: the line is calculated at once or
// names a stored macro, which is compiled here and then run by the caller (the window on its
// calculation thread, zt9-calc on its own thread). A line that calls macros is compiled with
// them and run by the caller like a macro. Both paths produce the answer text by the same
// rules, so the window and the command show the same answers.
class RCalculationRun {
public:
    enum class Step {
        Nothing,  // the line was empty or blanks only
        Answer,   // AnswerText holds what to show
        RunMacro, // the macro, or a line that calls macros, compiled cleanly: run the evaluator,
                  // then call FinishMacro
    };

    struct Outcome {
        Step Next = Step::Nothing;
        // The answer or error code as the log receives it; the display shows DisplayAnswer of it.
        QString AnswerText;
    };

    RCalculationRun(REquationEval& evaluator, const RMacroList& macros);

    // Format of answers; empty means the general format.
    QString FormatString;
    // Value of the last successful calculation.
    double LastAnswer = 0.0;
    // The log file, also the compiler's listing file; empty writes no log at all.
    QString LogPath;
    // Index of the macro named by the last macro-call test, or -1.
    int CurrentMacro = -1;

    // For a line with its blanks removed: -1 when it is no macro call, else the index of the
    // named macro, or the number of macros when no macro bears the name.
    int FindMacroCall(const QString& compactLine);

    // Starts the run of a line. Throws RNumberConversionError for a literal that does not
    // convert and RFloatingPointFault for a fault of a line calculated at once; the run then
    // ends there, with no answer and nothing logged after the listing.
    Outcome Begin(const QString& line);

    // The answer text after the macro's run: "BREAK" when runResult says it was stopped,
    // "ERROR 83" when a call was nested too deep, "ERROR F" when it warned or was ended by an
    // exception, else the answer, which becomes LastAnswer. An exception's message (fault) is
    // added to the messages, so that the error detail explains the "ERROR F"; the stack then
    // holds no answer, and LastAnswer stays. The answer of a line is logged, as a line's is.
    QString FinishMacro(int runResult, const QString& fault = QString());

    // What a display of cells characters shows of a text that Begin or FinishMacro gave: an
    // error code as it is, and an answer, which is LastAnswer's, as FittedAnswer fits it; both
    // as DisplayAnswer shows them.
    QString ShownAnswer(const QString& answerText, int cells) const;

    // Whether the evaluator's messages hold anything for the error detail window.
    bool HasMessages() const;

private:
    // The stored macros as the compiler finds those a program calls.
    class RStoredMacros : public RMacroSource {
    public:
        explicit RStoredMacros(const RMacroList& macros) : Macros(macros) {}
        const QStringList* FindMacroLines(const QString& name) const override;

    private:
        const RMacroList& Macros;
    };

    Outcome CalculateAtOnce(const QString& compactLine);
    QString AnswerOfRun(int runResult);
    void Log(const QString& text) const;

    REquationEval& Evaluator;
    const RMacroList& Macros;
    RStoredMacros Library;
    // The program the caller runs is a typed line, whose answer is logged.
    bool RunningLine = false;
};
