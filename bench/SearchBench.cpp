// How fast the search runs, on each path IsSquarePyramidal can take, measured against the
// machine's own limits for its inner loop.
//
// The running sum needs every term added once. Added one after another, each addition waits
// for the one before it: one add per clock cycle, the limit AddChain measures with a chain of
// dependent register adds. Spread over vector lanes, the additions run side by side: the
// limit of a path is its own formulation (the instructions it runs for each term) with every
// lane of many registers independent, which LaneLimits.h measures, beside the instruction
// set's bare lane adds and multiplies. Each path's search is measured side by side, in each
// iteration, with its limit, the one-by-one loop (the search as it was before the vector
// paths), the path it improves on (the same lanes formed by adds alone; for avx512, the AVX2
// path as it was) and the path itself in its former shape (FormerLanes.h), so that the ratios
// hold whatever the machine is doing at the time.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "CalcThread.h"
#include "FormerPaths.h"
#include "LaneLimits.h"
#include "NumberTests.h"
#include "SquarePyramidalPaths.h"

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

// The terms the square pyramidal test needs for `candidate`: the least k with
// 1² + … + k² ≥ candidate.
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

// The number of values one iteration tests from `start`: about 20 ms of work.
std::int64_t ValuesPerIteration(std::int64_t start) {
    return std::max<std::int64_t>(1, 40'000'000 / SquarePyramidalTerms(start));
}

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// The search loop as the worker runs it, with `isSquarePyramidal` for its first test, over
// `values` values from `start`.
void SearchWith(bool (*isSquarePyramidal)(std::int64_t), std::int64_t start, std::int64_t values) {
    for (std::int64_t value = start; value < start + values; ++value) {
        if (isSquarePyramidal(value) && IsTetrahedral(value)) {
            break;
        }
    }
}

// What a path is measured against: its limit, as its formulation's instructions into
// independent registers, the path it improves on, and itself in its former shape.
struct TPathReference {
    const bench::TLaneLoop& FLimit;
    bool (*FBefore)(std::int64_t candidate);
    bool (*FFormer)(std::int64_t candidate);
};

TPathReference ReferenceOf(const TSquarePyramidalPath& path) {
    const std::string name = path.FName;
    if (name == "avx512") {
        return {bench::kAvx512MultiplyAddedSquares, bench::IsSquarePyramidalAddedAvx2,
                bench::IsSquarePyramidalFormerAvx512};
    }
    if (name == "avx2") {
        return {bench::kAvx2MultipliedSquares, bench::IsSquarePyramidalAddedAvx2,
                bench::IsSquarePyramidalFormerAvx2};
    }
    if (name == "sse2") {
        return {bench::kSse2MultipliedSquares, bench::IsSquarePyramidalAddedSse2,
                bench::IsSquarePyramidalFormerSse2};
    }
    return {bench::kAddChain, IsSquarePyramidalOneByOne, IsSquarePyramidalOneByOne};
}

// One path's search from 10^exponent, side by side in each iteration with the one-by-one
// loop over the same values, the path it improves on, its former shape, and its limit for as
// many terms.
void SearchOnPath(benchmark::State& state, TSquarePyramidalPath path) {
    const std::int64_t start = PowerOfTen(state.range(0));
    const std::int64_t values = ValuesPerIteration(start);
    const std::int64_t terms = SquarePyramidalTerms(start);
    const TPathReference reference = ReferenceOf(path);
    double pathSeconds = 0;
    double oneByOneSeconds = 0;
    double beforeSeconds = 0;
    double formerSeconds = 0;
    double limitSeconds = 0;
    double limitTerms = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        SearchWith(path.FIsSquarePyramidal, start, values);
        const auto t1 = Clock::now();
        SearchWith(IsSquarePyramidalOneByOne, start, values);
        const auto t2 = Clock::now();
        SearchWith(reference.FBefore, start, values);
        const auto t3 = Clock::now();
        SearchWith(reference.FFormer, start, values);
        const auto t4 = Clock::now();
        limitTerms += static_cast<double>(
            bench::RunFor(reference.FLimit, static_cast<std::uint64_t>(values * terms)));
        const auto t5 = Clock::now();
        pathSeconds += Seconds(t1 - t0);
        oneByOneSeconds += Seconds(t2 - t1);
        beforeSeconds += Seconds(t3 - t2);
        formerSeconds += Seconds(t4 - t3);
        limitSeconds += Seconds(t5 - t4);
        state.SetIterationTime(Seconds(t1 - t0));
    }
    const auto iterations = static_cast<double>(state.iterations());
    const double termsPerSecond = static_cast<double>(values * terms) * iterations / pathSeconds;
    state.counters["values/s"] = static_cast<double>(values) * iterations / pathSeconds;
    state.counters["terms/s"] = termsPerSecond;
    state.counters["limit terms/s"] = limitTerms / limitSeconds;
    state.counters["/limit"] = termsPerSecond / (limitTerms / limitSeconds);
    state.counters["x one-by-one"] = oneByOneSeconds / pathSeconds;
    state.counters["x before"] = beforeSeconds / pathSeconds;
    state.counters["x former"] = formerSeconds / pathSeconds;
    state.counters["ns/value"] = pathSeconds * 1e9 / (static_cast<double>(values) * iterations);
}

// An instruction set's limits: its bare lane adds and multiplies, and the formulation of the
// path named FPath.
struct TLaneLimits {
    const char* FPath;
    const bench::TLaneLoop& FAdds;
    const bench::TLaneLoop& FMultiplies;
    const bench::TLaneLoop& FFormulation;
};

const TLaneLimits kLaneLimits[] = {
    {"sse2", bench::kIndependentSse2Adds, bench::kIndependentSse2Multiplies,
     bench::kSse2MultipliedSquares},
    {"avx2", bench::kIndependentAvx2Adds, bench::kIndependentAvx2Multiplies,
     bench::kAvx2MultipliedSquares},
    {"avx512", bench::kIndependentAvx512Adds, bench::kIndependentAvx512MultiplyAdds,
     bench::kAvx512MultiplyAddedSquares},
};

// One instruction set's limits, in lane operations (terms, for the formulation) per second.
void LaneLimitsOf(benchmark::State& state, const TLaneLimits& limits) {
    constexpr std::uint64_t kTerms = 20'000'000;
    double seconds[3] = {};
    double done[3] = {};
    for (auto _ : state) {
        int index = 0;
        for (const bench::TLaneLoop* loop :
             {&limits.FAdds, &limits.FMultiplies, &limits.FFormulation}) {
            const auto begin = Clock::now();
            done[index] += static_cast<double>(bench::RunFor(*loop, kTerms));
            seconds[index++] += Seconds(Clock::now() - begin);
        }
    }
    state.counters["lane adds/s"] = done[0] / seconds[0];
    state.counters["lane multiplies/s"] = done[1] / seconds[1];
    state.counters["formulation terms/s"] = done[2] / seconds[2];
}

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

// The real worker on its own thread for about 200 ms against the same loop on this thread for
// the same values: what the worker adds on top of the loop. The worker is stopped, and timed
// until it tells that it has, so that both have tested the same values to their end: read while
// the worker is still testing a value, the count leaves that value out, and the time of its
// test in (at 10^12, the tetrahedral test of 1,000,000,892,595, 37 ms, fell within the 200 ms).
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
        if (!worker.TerminateAndWait(std::chrono::seconds(60))) {
            state.SkipWithError("the worker did not stop");
            return;
        }
        const auto workerEnd = Clock::now();
        // The worker has stopped at the value it was testing, which it has tested.
        const std::int64_t last = worker.FCount;
        const auto values = static_cast<double>(last - start + 1);

        std::atomic<std::int64_t> count{start};
        const auto bareBegin = Clock::now();
        RunSearch(
            count, stop, [] {}, last);
        const auto bareEnd = Clock::now();
        workerValuesPerSecond += values / Seconds(workerEnd - begin);
        bareValuesPerSecond += values / Seconds(bareEnd - bareBegin);
        state.SetIterationTime(Seconds(bareEnd - begin));
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["worker values/s"] = workerValuesPerSecond / iterations;
    state.counters["bare values/s"] = bareValuesPerSecond / iterations;
    state.counters["ratio"] = workerValuesPerSecond / bareValuesPerSecond;
}
BENCHMARK(WorkerAgainstBareLoop)
    ->Arg(9)
    ->Arg(12)
    ->Arg(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace pyramona

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (const pyramona::TSquarePyramidalPath& path :
         pyramona::SquarePyramidalPathsOfThisProcessor()) {
        for (const pyramona::TLaneLimits& limits : pyramona::kLaneLimits) {
            if (std::strcmp(path.FName, limits.FPath) == 0) {
                benchmark::RegisterBenchmark((std::string("LaneLimits/") + path.FName).c_str(),
                                             pyramona::LaneLimitsOf, limits);
            }
        }
    }
    for (const pyramona::TSquarePyramidalPath& path :
         pyramona::SquarePyramidalPathsOfThisProcessor()) {
        benchmark::RegisterBenchmark((std::string("SearchOnPath/") + path.FName).c_str(),
                                     pyramona::SearchOnPath, path)
            ->DenseRange(6, 15, 3)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.25);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
