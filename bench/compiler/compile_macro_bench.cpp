// Compile time of large macros with nested blocks. The statement compiler inserts jump
// operands in front of whole block bodies; this shows that the cost stays linear in the size
// of the macro however much code sits inside the outer blocks.

#include "compiler/statement_compiler.h"
#include "engine/equation_eval.h"

#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

// Outer %IF blocks that enclose the whole macro, so every fix-up at their %ENDIF lies in
// front of all the code compiled before it.
constexpr int OuterIfDepth = 40;
// Per chunk: a loop holding a cascade of %IF/%ELSEIF/%ELSE blocks nested this deep. Each level
// holds three IF entries at most (its %IF, the %ELSEIF jump and condition), so the deepest
// point stays within the limit of 100 together with the outer blocks.
constexpr int ChunkDepth = 18;

void AddChunk(QStringList& lines, int chunk) {
    const QString counter = QStringLiteral("I%1").arg(chunk % 50);
    lines << counter + QStringLiteral("=0");
    lines << QStringLiteral("%WHILE:") + counter + QStringLiteral("<3");
    for (int level = 0; level < ChunkDepth; ++level) {
        lines << QStringLiteral("%IF:MOD(") + counter + QStringLiteral(",2)=0 & S>%1").arg(level);
        lines << QStringLiteral("  S = S + %1 * ").arg(level) + counter;
        lines << QStringLiteral("%ELSEIF:") + counter + QStringLiteral("~%1").arg(level);
        lines << QStringLiteral("  T = MAX(T, S) - 1.5E-3 # keep T bounded");
    }
    for (int level = 0; level < ChunkDepth; ++level) {
        lines << QStringLiteral("%ELSE");
        lines << QStringLiteral("  A(1+") + counter + QStringLiteral(") = S / 2 + &");
        lines << QStringLiteral("      SQRT(ABS(T))");
        lines << QStringLiteral("%ENDIF");
    }
    lines << counter + QStringLiteral("=") + counter + QStringLiteral("+1");
    lines << QStringLiteral("%WEND");
}

QStringList BuildMacro(int lineCount) {
    QStringList lines;
    for (int i = 0; i < OuterIfDepth; ++i) {
        lines << QStringLiteral("%IF:S+%1>=0").arg(i);
    }
    const int chunkLines = 4 + 8 * ChunkDepth;
    for (int chunk = 0; lines.size() + chunkLines + OuterIfDepth <= lineCount; ++chunk) {
        AddChunk(lines, chunk);
    }
    while (lines.size() + OuterIfDepth < lineCount) {
        lines << QStringLiteral("S=S+1");
    }
    for (int i = 0; i < OuterIfDepth; ++i) {
        lines << QStringLiteral("%ENDIF");
    }
    return lines;
}

void BM_CompileMacro(benchmark::State& state) {
    const QStringList lines = BuildMacro(static_cast<int>(state.range(0)));
    std::size_t codeBytes = 0;
    for (auto _ : state) {
        REquationEval evaluator(1);
        evaluator.DefineArray(QStringLiteral("A"), 10, nullptr);
        CompileMacro(evaluator, lines);
        if (evaluator.ErrorCount != 0) {
            state.SkipWithError(
                evaluator.Messages.join(QLatin1Char(';')).left(300).toUtf8().constData());
            break;
        }
        codeBytes = evaluator.Groups[0].Code.size();
        benchmark::DoNotOptimize(codeBytes);
    }
    state.counters["lines"] = static_cast<double>(lines.size());
    state.counters["code_bytes"] = static_cast<double>(codeBytes);
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_CompileMacro)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
