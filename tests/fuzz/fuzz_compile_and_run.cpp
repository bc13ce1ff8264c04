// Random lines and macros through the compiler and the virtual machine. A literal that does
// not convert and a floating-point fault are the two failures a user may meet; anything else
// that escapes is a fault of the compiler and ends the run. Above all, whatever compiles
// without errors must decode: the machine trusts the decoder's proof, so code the compiler
// writes and the decoder refuses is a compiler fault. Every macro also runs unfused, and the
// two runs must leave the same bits behind; the third bit of the first byte traces the unfused
// run, which a trace must not change, and whose every step must name a line of the program.
//
// The first byte's two low bits choose what the rest is: a line or a macro in the language
// without calls, or a line or a macro with a library of macros to call, each of which starts
// at a line "\$NAME" as in MACRO.DAT. So the fuzzer writes call graphs of its own, recursion to
// the depth limit included, and the watchdog breaks runs at any depth.

#include "compiler/immediate.h"
#include "compiler/macro_calls.h"
#include "compiler/number_literal.h"
#include "compiler/statement_compiler.h"
#include "engine/decoded_program.h"
#include "engine/disassembler.h"
#include "engine/engine_errors.h"
#include "engine/equation_eval.h"
#include "frontend/core/calculation_run.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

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

// Ends the run when the compiled program of the current group does not decode, or does not
// read back as text to its end.
void RequireDecodable(REquationEval& evaluator) {
    const CodeGroup& group = evaluator.Groups.at(0);
    try {
        RDecodedProgram().Decode(evaluator, group.Code);
    } catch (const RMalformedCode& error) {
        std::fprintf(stderr, "compiled code refused: %s\n", error.what());
        std::abort();
    }
    std::vector<const ByteCode*> units{&group.Code};
    for (const RCalledMacro& macro : group.Called)
        units.push_back(&macro.Code);
    for (const ByteCode* code : units) {
        const QStringList text = Disassemble(evaluator, *code);
        if (!text.isEmpty() && text.last().contains(QStringLiteral(" ?? ")))
            std::abort();
    }
}

// The macros of a fuzzed library: lines from one "\$NAME" line to the next.
struct RLibrary : RMacroSource {
    QList<QPair<QString, QStringList>> Macros;

    const QStringList* FindMacroLines(const QString& name) const override {
        for (const auto& [macroName, lines] : Macros)
            if (macroName == name)
                return &lines;
        return nullptr;
    }
};

// The program's own text, and the library after it.
QStringList SplitLibrary(const QString& text, RLibrary& library) {
    QStringList program;
    QStringList* into = &program;
    for (const QString& line : text.split(u'\n')) {
        if (line.startsWith(QStringLiteral("\\$"))) {
            library.Macros.append({line.mid(1), {}});
            into = &library.Macros.last().second;
        } else {
            into->append(line);
        }
    }
    return program;
}

// Everything a run of the current group leaves behind.
struct ROutcome {
    int Result = 0;
    int Fault = -1;
    std::vector<double> Stack;
    std::vector<double> Variables;
    std::vector<double> Array;
    QStringList Messages;
};

// A trace that checks each step: a line the compiler's line map names (only the answer of a
// program without a statement has none), a depth of a call that the machine allows, and a
// call's arguments as many as a call may pass.
class RCheckingTrace final : public RTraceSink {
public:
    void Traced(const RTraceStep& step) override {
        const bool lineNamed = step.Line >= 0 || step.Kind == RTraceStep::RKind::Answer;
        if (!lineNamed || step.Depth < 0 || step.Depth > REquationEval::MaxCallDepth ||
            step.Arguments.size() > static_cast<std::size_t>(MacroCall::MaxArguments)) {
            std::fprintf(stderr, "a trace step names no line of the program\n");
            std::abort();
        }
    }
};

ROutcome RunOnce(REquationEval& evaluator, bool fuse, bool trace) {
    RCheckingTrace checking;
    evaluator.Trace = trace ? &checking : nullptr;
    evaluator.FuseInstructions = fuse;
    ROutcome out;
    {
        RWatchdog watchdog(evaluator.BreakRequest, std::chrono::milliseconds(50));
        try {
            out.Result = evaluator.Run();
        } catch (const RFloatingPointFault& fault) {
            out.Fault = static_cast<int>(fault.Kind());
        }
    }
    // The stack as far as it holds values, and slot 0, the answer, even on an empty stack.
    out.Stack.assign(evaluator.Stack.begin(),
                     evaluator.Stack.begin() + std::max(evaluator.StackTop, 1));
    for (const RLocalVar& v : evaluator.Variables)
        out.Variables.push_back(v.Value);
    for (const RLocalArray& a : evaluator.Arrays)
        out.Array.insert(out.Array.end(), a.Data.begin(), a.Data.end());
    out.Messages = evaluator.Messages;
    evaluator.Trace = nullptr;
    return out;
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Runs the same code fused in one evaluator and unfused in another prepared alike; unless a
// break stopped either run (where it lands depends on timing), both must leave the same bits
// behind.
void RequireFusedRunAsUnfused(REquationEval& fusedEvaluator, REquationEval& unfusedEvaluator,
                              bool traceUnfused) {
    const ROutcome unfused = RunOnce(unfusedEvaluator, false, traceUnfused);
    const ROutcome fused = RunOnce(fusedEvaluator, true, false);
    if (unfused.Result == 1 || fused.Result == 1)
        return;
    if (fused.Result != unfused.Result || fused.Fault != unfused.Fault ||
        !SameBits(fused.Stack, unfused.Stack) || !SameBits(fused.Variables, unfused.Variables) ||
        !SameBits(fused.Array, unfused.Array) || fused.Messages != unfused.Messages) {
        std::fprintf(stderr, "fused and unfused runs differ\n");
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool asMacro = (data[0] & 1) != 0;
    const bool withCalls = (data[0] & 2) != 0;
    const bool traced = (data[0] & 4) != 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1),
                                           static_cast<qsizetype>(size - 1));

    REquationEval evaluator(1);
    double pi = PiValue;
    PrepareEvaluator(evaluator, &pi);
    const double values[] = {1, 2, 3, 4, 5};
    evaluator.DefineArray(QStringLiteral("A"), 5, values);
    REquationEval unfusedEvaluator(1);
    double unfusedPi = PiValue;
    PrepareEvaluator(unfusedEvaluator, &unfusedPi);
    unfusedEvaluator.DefineArray(QStringLiteral("A"), 5, values);

    try {
        if (withCalls) {
            RLibrary library;
            const QStringList program = SplitLibrary(text, library);
            const QString name = QStringLiteral("$MAIN");
            auto compile = [&](REquationEval& e) {
                if (asMacro) {
                    CompileMacroProgram(e, name, program, library);
                    return e.ErrorCount;
                }
                QString line = program.join(QString());
                line.remove(u' ');
                return line.isEmpty() ? 1 : CompileLineProgram(e, line, library) + e.ErrorCount;
            };
            if (compile(evaluator) == 0) {
                RequireDecodable(evaluator);
                compile(unfusedEvaluator);
                RequireFusedRunAsUnfused(evaluator, unfusedEvaluator, traced);
            }
        } else if (asMacro) {
            CompileMacro(evaluator, text.split(u'\n'));
            if (evaluator.ErrorCount == 0) {
                RequireDecodable(evaluator);
                CompileMacro(unfusedEvaluator, text.split(u'\n'));
                RequireFusedRunAsUnfused(evaluator, unfusedEvaluator, traced);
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
