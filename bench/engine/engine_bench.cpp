// Throughput of Run on hand-assembled loops, as time per executed instruction, and the
// arithmetic loop written directly in C++ as the baseline of the same run (its figure is the
// loop's time divided by the 19 instructions the engine needs for one iteration).

#include "engine_workloads.h"

#include <benchmark/benchmark.h>

namespace {

constexpr double Iterations = 10000;

void RunWorkload(benchmark::State& state, const REngineWorkload& workload) {
    REquationEval e(1);
    workload.Build(e, Iterations);
    for (auto _ : state) {
        benchmark::DoNotOptimize(e.Run());
        benchmark::DoNotOptimize(e.Stack[0]);
    }
    const double perRun = workload.Fixed + workload.PerIteration * Iterations;
    state.counters["per_instruction"] = benchmark::Counter(
        perRun, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_NativeArithmeticLoop(benchmark::State& state) {
    // Keeps the count opaque so that the loop is not folded away.
    volatile double limit = Iterations;
    for (auto _ : state) {
        const double n = limit;
        double i = 0.0;
        double s = 0.0;
        while (i < n) {
            s = s + i * 0.5 - i / 3;
            i = i + 1;
        }
        benchmark::DoNotOptimize(s);
    }
    state.counters["per_instruction"] =
        benchmark::Counter(19 * Iterations, benchmark::Counter::kIsIterationInvariantRate |
                                                benchmark::Counter::kInvert);
}
BENCHMARK(BM_NativeArithmeticLoop);

const int Registered = [] {
    for (const REngineWorkload& w : EngineWorkloads::All) {
        benchmark::RegisterBenchmark((std::string("BM_Run/") + w.Name).c_str(),
                                     [&w](benchmark::State& s) { RunWorkload(s, w); });
    }
    return 0;
}();

} // namespace

BENCHMARK_MAIN();
