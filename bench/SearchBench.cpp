// How fast the search runs, measured against the machine's own limit for its inner loop.
//
// Every pass of IsSquarePyramidal adds one term to a running 64-bit sum, and each addition
// must wait for the one before it: one add per clock cycle is the least that plain
// accumulation can cost. AddChain runs exactly such a chain of register adds, so the ratio
// of the two rates, measured side by side in each iteration, tells how close the search comes
// to that limit whatever the machine is doing at the time.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

#include "CalcThread.h"
#include "NumberTests.h"

namespace pyramona {
namespace {

using Clock = std::chrono::steady_clock;

std::int64_t PowerOfTen(std::int64_t exponent) {
    std::int64_t value = 1;
    while (exponent-- > 0) {
        value *= 10;
    }
    return value;
}

// The passes IsSquarePyramidal makes for `candidate`: the least k with 1² + … + k² ≥ candidate.
std::int64_t SquarePyramidalTerms(std::int64_t candidate) {
    auto k = static_cast<std::int64_t>(std::cbrt(3.0 * static_cast<double>(candidate)));
    const auto sum = [](std::int64_t m) {
        return static_cast<long double>(m) * (m + 1) * (2 * m + 1) / 6;
    };
    while (k > 1 && sum(k - 1) >= candidate) {
        --k;
    }
    while (sum(k) < candidate) {
        ++k;
    }
    return k;
}

// `terms` additions as one chain of dependent register adds (`terms` a multiple of 8), which
// the compiler can neither fold nor vectorise.
void AddChain(std::uint64_t terms) {
    std::uint64_t sum = 0;
    const std::uint64_t term = 1;
    asm volatile(
        "1:\n\t"
        "add %[term], %[sum]\n\tadd %[term], %[sum]\n\tadd %[term], %[sum]\n\t"
        "add %[term], %[sum]\n\tadd %[term], %[sum]\n\tadd %[term], %[sum]\n\t"
        "add %[term], %[sum]\n\tadd %[term], %[sum]\n\t"
        "sub $8, %[terms]\n\t"
        "jnz 1b"
        : [sum] "+r"(sum), [terms] "+r"(terms)
        : [term] "r"(term)
        : "cc");
    benchmark::DoNotOptimize(sum);
}

// The number of values one iteration tests from `start`: about 20 ms of work.
std::int64_t ValuesPerIteration(std::int64_t start) {
    return std::max<std::int64_t>(1, 40'000'000 / SquarePyramidalTerms(start));
}

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// The search loop exactly as the worker runs it, on this thread, from 10^exponent, with the
// calibration chain of as many terms run right after it.
void SearchAgainstAddChain(benchmark::State& state) {
    const std::int64_t start = PowerOfTen(state.range(0));
    const std::int64_t values = ValuesPerIteration(start);
    const std::int64_t terms = SquarePyramidalTerms(start);
    const auto chainTerms = static_cast<std::uint64_t>(values * terms + 7) / 8 * 8;
    const std::atomic<bool> stop{false};
    double searchSeconds = 0;
    double chainSeconds = 0;
    for (auto _ : state) {
        std::atomic<std::int64_t> count{start};
        const auto begin = Clock::now();
        RunSearch(
            count, stop, [] {}, start + values - 1);
        const auto between = Clock::now();
        AddChain(chainTerms);
        const auto end = Clock::now();
        searchSeconds += Seconds(between - begin);
        chainSeconds += Seconds(end - between);
        state.SetIterationTime(Seconds(end - begin));
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["values/s"] = static_cast<double>(values) * iterations / searchSeconds;
    state.counters["terms/s"] = static_cast<double>(values * terms) * iterations / searchSeconds;
    state.counters["chain terms/s"] = static_cast<double>(chainTerms) * iterations / chainSeconds;
    state.counters["ratio"] = (static_cast<double>(values * terms) / searchSeconds) /
                              (static_cast<double>(chainTerms) / chainSeconds);
}
BENCHMARK(SearchAgainstAddChain)
    ->DenseRange(6, 18, 3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

// One IsTetrahedral call at 10^exponent: it runs only for the values that pass the cheap test.
void Tetrahedral(benchmark::State& state) {
    const std::int64_t candidate = PowerOfTen(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(IsTetrahedral(candidate));
    }
}
// At 10^18 one call takes several minutes (the cost grows as candidate^(2/3): a hundred times
// that at 10^15), so the figures stop at 10^15.
BENCHMARK(Tetrahedral)->DenseRange(6, 15, 3)->Unit(benchmark::kMillisecond)->MinTime(0.2);

// The real worker on its own thread for a fixed time against the same loop on this thread
// for as many values: what the worker adds on top of the loop.
void WorkerAgainstBareLoop(benchmark::State& state) {
    const std::int64_t start = PowerOfTen(state.range(0));
    const std::atomic<bool> stop{false};
    double workerValuesPerSecond = 0;
    double bareValuesPerSecond = 0;
    for (auto _ : state) {
        TCalcThread worker([] {}, [] {});
        worker.FCount = start;
        const auto begin = Clock::now();
        worker.Start();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::int64_t values = worker.FCount - start;
        const auto workerEnd = Clock::now();
        worker.Terminate();
        while (!worker.Finished()) {
            std::this_thread::yield();
        }

        std::atomic<std::int64_t> count{start};
        const auto bareBegin = Clock::now();
        RunSearch(
            count, stop, [] {}, start + values - 1);
        const auto bareEnd = Clock::now();
        workerValuesPerSecond += static_cast<double>(values) / Seconds(workerEnd - begin);
        bareValuesPerSecond += static_cast<double>(values) / Seconds(bareEnd - bareBegin);
        state.SetIterationTime(Seconds(bareEnd - begin));
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["worker values/s"] = workerValuesPerSecond / iterations;
    state.counters["bare values/s"] = bareValuesPerSecond / iterations;
    state.counters["ratio"] = workerValuesPerSecond / bareValuesPerSecond;
}
BENCHMARK(WorkerAgainstBareLoop)
    ->Arg(12)
    ->Arg(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace pyramona

BENCHMARK_MAIN();
