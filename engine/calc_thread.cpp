#include "engine/calc_thread.h"

#include "engine/equation_eval.h"

#include <exception>

TEquCalc::TEquCalc(REquationEval& evaluator, RCalculationHost* host, QObject* owner)
    : QThread(owner), Evaluator(evaluator), Host(host) {
    // finished is emitted on the ending thread; the queued connection delivers it to the
    // creator's event loop, where the host may touch widgets.
    connect(this, &QThread::finished, this, &TEquCalc::CalculationFinished, Qt::QueuedConnection);
}

TEquCalc::~TEquCalc() {
    wait();
}

void TEquCalc::Execute() {
    Evaluator.WarningCount = 0;
    try {
        RunResult = Evaluator.Run();
    } catch (const std::exception& error) {
        // An exception must not leave a thread's run; the host decides what the user sees.
        RunResult = 0;
        Fault = QString::fromUtf8(error.what());
    }
}

void TEquCalc::run() {
    Execute();
}

void TEquCalc::CalculationFinished() {
    if (Host != nullptr)
        Host->CalculationFinished(*this);
}
