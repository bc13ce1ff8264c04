#pragma once

#include <QString>
#include <QThread>
#include <cstdint>

class REquationEval;
class TEquCalc;

// What the calculation thread reports to, on the thread that created it. The window
// implements it; the engine knows nothing else of the window.
class RCalculationHost {
public:
    virtual void CalculationFinished(TEquCalc& run) = 0;

protected:
    ~RCalculationHost() = default;
};

// One run of a compiled macro on a thread of its own, so that the window keeps painting and
// its OFF key can set the evaluator's BreakRequest. While the thread runs it is the only one
// that touches the evaluator apart from that break word.
//
// Execute may also be called directly, which runs the macro on the calling thread the same way.
class TEquCalc : public QThread {
    Q_OBJECT

public:
    // The host hears of the end through CalculationFinished, called on this object's thread
    // (the creator's) after Execute has returned.
    TEquCalc(REquationEval& evaluator, RCalculationHost* host, QObject* owner = nullptr);
    ~TEquCalc() override;

    // Clears WarningCount and runs the evaluator's current code. BreakRequest is left as the
    // caller set it, so that a break requested just after the start is not lost.
    void Execute();

    // Run's result: 1 when the run was stopped by BreakRequest, 2 when a call was nested too
    // deep, 0 when it ran to its end or was ended by an exception.
    std::int32_t RunResult = 0;
    // The message of an exception that ended the run (a floating-point fault), else empty.
    QString Fault;

protected:
    void run() override;

private:
    void CalculationFinished();

    REquationEval& Evaluator;
    RCalculationHost* Host;
};
