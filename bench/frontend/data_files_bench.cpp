/*
 * Times saving and loading an evaluator's snapshot and appending a line to the log. Saving and
 * appending each have a baseline that does the plain file output alone, so the gap between the two
 * figures is the cost of the extra work. Each benchmark works in its own temporary folder, which
 * is removed when it returns.
 */
#include "engine/equation_eval.h"
#include "frontend/core/log_file.h"
#include "frontend/core/snapshot_file.h"
#include "frontend/core/text_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

// An evaluator with 100 variables and one array of the given size.
void Fill(REquationEval& evaluator, int elements) {
    int index = 0;
    for (int i = 0; i < 100; ++i) {
        evaluator.DefineVariable(QStringLiteral("V%1").arg(i), 1.0 / (i + 1), index);
    }
    std::vector<double> values(static_cast<std::size_t>(elements));
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Gives the elements many digits, so that turning them into text is realistic work:
        // element 3 is 0.003000003.
        values[i] = static_cast<double>(i) * 1.000001e-3;
    }
    evaluator.DefineArray(QStringLiteral("DATA"), elements, values.data());
}

void BM_SaveSnapshot(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("SNAPSHOT.DAT"));
    REquationEval evaluator(1);
    Fill(evaluator, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        SaveSnapshot(path, evaluator);
    }
    // Counts array elements only; the 100 variables are saved too but not counted.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SaveSnapshot)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The baseline of BM_SaveSnapshot: the same lines, formatted once, only written.
void BM_WriteFormattedLines(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("SNAPSHOT.DAT"));
    REquationEval evaluator(1);
    Fill(evaluator, static_cast<int>(state.range(0)));
    const QStringList lines = SnapshotLines(evaluator);
    for (auto _ : state) {
        WriteTextFile(path, lines);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteFormattedLines)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LoadSnapshot(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("SNAPSHOT.DAT"));
    {
        // This evaluator only produces the file and is gone before the timing starts.
        REquationEval evaluator(1);
        Fill(evaluator, static_cast<int>(state.range(0)));
        SaveSnapshot(path, evaluator);
    }
    for (auto _ : state) {
        // A new evaluator for each pass, so that no load meets the data of the one before. Its
        // construction and destruction are therefore part of the measured time.
        REquationEval evaluator(1);
        LoadSnapshot(path, evaluator);
        benchmark::DoNotOptimize(evaluator.Arrays.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadSnapshot)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_AppendLogLine(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ZT.LOG"));
    const QString line = QStringLiteral("     1@     1:  X=2*PAI");
    for (auto _ : state) {
        AppendLogLine(path, line);
    }
}
BENCHMARK(BM_AppendLogLine);

// The baseline of BM_AppendLogLine: the same bytes into a file that stays open.
void BM_LogKeptOpen(benchmark::State& state) {
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("ZT.LOG")));
    // Unbuffered, so that each write reaches the system; otherwise QFile would collect lines in
    // memory and the baseline would look too cheap.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        state.SkipWithError("cannot open the log");
        return;
    }
    // The line ending is spelled out because a file opened without the Text flag writes the bytes
    // as they are.
    const QByteArray line = QStringLiteral("     1@     1:  X=2*PAI\r\n").toUtf8();
    for (auto _ : state) {
        file.write(line);
    }
}
BENCHMARK(BM_LogKeptOpen);

} // namespace

BENCHMARK_MAIN();
