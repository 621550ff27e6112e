// How fast the search runs, on each path IsSquarePyramidal can take, measured against the
// machine's own limits for its inner loop.
//
// The running sum needs every term added once. Added one after another, each addition waits
// for the one before it: one add per clock cycle, the limit AddChain measures with a chain of
// dependent register adds. Spread over vector lanes, the additions run side by side: the
// limit of the path's own vector adds, with every lane of several registers independent, is
// what IndependentAdds measures. The search's rates are measured side by side with both in
// each iteration, and with the one-by-one loop (the search as it was before the vector paths),
// so that the ratios hold whatever the machine is doing at the time.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "CalcThread.h"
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

// `terms` 64-bit additions as SSE2 adds into eight independent registers of two lanes each
// (`terms` a multiple of 16).
void IndependentSse2Adds(std::uint64_t terms) {
    asm volatile(
        "pcmpeqd %%xmm8, %%xmm8\n\t"
        "1:\n\t"
        "paddq %%xmm8, %%xmm0\n\tpaddq %%xmm8, %%xmm1\n\tpaddq %%xmm8, %%xmm2\n\t"
        "paddq %%xmm8, %%xmm3\n\tpaddq %%xmm8, %%xmm4\n\tpaddq %%xmm8, %%xmm5\n\t"
        "paddq %%xmm8, %%xmm6\n\tpaddq %%xmm8, %%xmm7\n\t"
        "sub $16, %[terms]\n\t"
        "jnz 1b"
        : [terms] "+r"(terms)
        :
        : "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8");
}

// The same with AVX2 adds into eight registers of four lanes each (`terms` a multiple of 32).
// Only on a processor with AVX2.
void IndependentAvx2Adds(std::uint64_t terms) {
    asm volatile(
        "vpcmpeqd %%ymm8, %%ymm8, %%ymm8\n\t"
        "1:\n\t"
        "vpaddq %%ymm8, %%ymm0, %%ymm0\n\tvpaddq %%ymm8, %%ymm1, %%ymm1\n\t"
        "vpaddq %%ymm8, %%ymm2, %%ymm2\n\tvpaddq %%ymm8, %%ymm3, %%ymm3\n\t"
        "vpaddq %%ymm8, %%ymm4, %%ymm4\n\tvpaddq %%ymm8, %%ymm5, %%ymm5\n\t"
        "vpaddq %%ymm8, %%ymm6, %%ymm6\n\tvpaddq %%ymm8, %%ymm7, %%ymm7\n\t"
        "sub $32, %[terms]\n\t"
        "jnz 1b\n\t"
        "vzeroupper"
        : [terms] "+r"(terms)
        :
        : "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8");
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

// One path's search from 10^exponent, side by side in each iteration with the one-by-one
// loop over the same values, the chain of as many dependent adds, and as many adds spread
// over the path's own independent lanes (the one-by-one path has no lanes: SSE2's stand in).
void SearchOnPath(benchmark::State& state, TSquarePyramidalPath path) {
    const std::int64_t start = PowerOfTen(state.range(0));
    const std::int64_t values = ValuesPerIteration(start);
    const std::int64_t terms = SquarePyramidalTerms(start);
    const auto calibrationTerms = static_cast<std::uint64_t>(values * terms + 31) / 32 * 32;
    const auto independentAdds =
        std::strcmp(path.FName, "avx2") == 0 ? IndependentAvx2Adds : IndependentSse2Adds;
    double pathSeconds = 0;
    double oneByOneSeconds = 0;
    double chainSeconds = 0;
    double independentSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        SearchWith(path.FIsSquarePyramidal, start, values);
        const auto t1 = Clock::now();
        SearchWith(IsSquarePyramidalOneByOne, start, values);
        const auto t2 = Clock::now();
        AddChain(calibrationTerms);
        const auto t3 = Clock::now();
        independentAdds(calibrationTerms);
        const auto t4 = Clock::now();
        pathSeconds += Seconds(t1 - t0);
        oneByOneSeconds += Seconds(t2 - t1);
        chainSeconds += Seconds(t3 - t2);
        independentSeconds += Seconds(t4 - t3);
        state.SetIterationTime(Seconds(t1 - t0));
    }
    const auto iterations = static_cast<double>(state.iterations());
    const double termsPerSecond = static_cast<double>(values * terms) * iterations / pathSeconds;
    const double addsDone = static_cast<double>(calibrationTerms) * iterations;
    state.counters["values/s"] = static_cast<double>(values) * iterations / pathSeconds;
    state.counters["terms/s"] = termsPerSecond;
    state.counters["chain adds/s"] = addsDone / chainSeconds;
    state.counters["lane adds/s"] = addsDone / independentSeconds;
    state.counters["/chain"] = termsPerSecond / (addsDone / chainSeconds);
    state.counters["/lanes"] = termsPerSecond / (addsDone / independentSeconds);
    state.counters["x one-by-one"] = oneByOneSeconds / pathSeconds;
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

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (const pyramona::TSquarePyramidalPath& path :
         pyramona::SquarePyramidalPathsOfThisProcessor()) {
        benchmark::RegisterBenchmark((std::string("SearchOnPath/") + path.FName).c_str(),
                                     pyramona::SearchOnPath, path)
            ->DenseRange(6, 15, 3)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
