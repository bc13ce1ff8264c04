// Random lines and macros through the compiler and the virtual machine. A literal that does
// not convert and a floating-point fault are the two failures a user may meet; anything else
// that escapes is a fault of the compiler and ends the run. Above all, whatever compiles
// without errors must decode: the machine trusts the decoder's proof, so code the compiler
// writes and the decoder refuses is a compiler fault.

#include "compiler/immediate.h"
#include "compiler/number_literal.h"
#include "compiler/statement_compiler.h"
#include "engine/decoded_program.h"
#include "engine/disassembler.h"
#include "engine/engine_errors.h"
#include "engine/equation_eval.h"
#include "frontend/calculation_run.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// Sets the break request when a run takes longer than its budget, as the OFF key would.
class RWatchdog {
public:
    RWatchdog(std::atomic<std::int32_t>& breakRequest, std::chrono::milliseconds budget)
        : Thread([this, &breakRequest, budget] {
              std::unique_lock lock(Mutex);
              if (!Done.wait_for(lock, budget, [this] { return Finished; }))
                  breakRequest.store(1, std::memory_order_relaxed);
          }) {}

    ~RWatchdog() {
        {
            std::lock_guard lock(Mutex);
            Finished = true;
        }
        Done.notify_one();
        Thread.join();
    }

private:
    std::mutex Mutex;
    std::condition_variable Done;
    bool Finished = false;
    std::thread Thread;
};

// Ends the run when the compiled code of the current group does not decode, or does not read
// back as text to its end.
void RequireDecodable(REquationEval& evaluator) {
    const ByteCode& code = evaluator.Groups.at(0).Code;
    try {
        RDecodedProgram().Decode(evaluator, code);
    } catch (const RMalformedCode& error) {
        std::fprintf(stderr, "compiled code refused: %s\n", error.what());
        std::abort();
    }
    const QStringList text = Disassemble(evaluator, code);
    if (!text.isEmpty() && text.last().contains(QStringLiteral(" ?? ")))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool asMacro = (data[0] & 1) != 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1),
                                           static_cast<qsizetype>(size - 1));

    REquationEval evaluator(1);
    double pi = PiValue;
    PrepareEvaluator(evaluator, &pi);
    const double values[] = {1, 2, 3, 4, 5};
    evaluator.DefineArray(QStringLiteral("A"), 5, values);

    try {
        if (asMacro) {
            CompileMacro(evaluator, text.split(u'\n'));
            if (evaluator.ErrorCount == 0) {
                RequireDecodable(evaluator);
                RWatchdog watchdog(evaluator.BreakRequest, std::chrono::milliseconds(50));
                evaluator.Run();
            }
        } else {
            QString line = text;
            line.remove(u' ');
            if (!line.isEmpty()) {
                RWatchdog watchdog(evaluator.BreakRequest, std::chrono::milliseconds(50));
                CalculateImmediate(evaluator, line);
            }
        }
    } catch (const RNumberConversionError&) {
    } catch (const RFloatingPointFault&) {
    } catch (const RMalformedCode& error) {
        std::fprintf(stderr, "compiled code refused: %s\n", error.what());
        std::abort();
    }
    return 0;
}
