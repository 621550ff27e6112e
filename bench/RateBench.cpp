// How fast the search loop runs on this build, for the system it is built for: RunSearch, as
// the worker runs it, on this thread from 10^9 and from 10^12, each for a fixed time. The same
// source is built for Linux and for Windows, so that the two builds can be measured side by
// side on one machine (the Windows one under Wine).
//
//     rate_bench [SECONDS]   # each start measured for SECONDS (0.5 when not given)
//
// Prints the path the square pyramidal test takes, then one line per start: its exponent and
// the values tested per second.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "CalcThread.h"
#include "SquarePyramidalPaths.h"

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t PowerOfTen(int exponent) {
    std::int64_t value = 1;
    while (exponent-- > 0) {
        value *= 10;
    }
    return value;
}

// Values between two readings of the clock from `start`: each costs about (3·start)^⅓ terms,
// so a chunk is a few milliseconds of work on any path, and the clock is read too rarely to
// count.
std::int64_t ValuesPerChunk(std::int64_t start) {
    const double termsPerValue = std::cbrt(3.0 * static_cast<double>(start));
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(4e8 / termsPerValue));
}

// Values RunSearch tests per second from `start`, over at least `seconds`. There is no solution
// anywhere near the starts measured, so each chunk runs to its last value.
double SearchRate(std::int64_t start, double seconds) {
    const std::int64_t chunk = ValuesPerChunk(start);
    const std::atomic<bool> stop{false};
    std::atomic<std::int64_t> count{start - 1};
    const auto searchChunk = [&] {
        const std::int64_t first = count.load() + 1;
        count.store(first);
        pyramona::RunSearch(
            count, stop, [] {}, first + chunk - 1);
    };
    searchChunk();  // the path is chosen, and the code and data brought in, before the clock
    const std::int64_t first = count.load();
    const auto begin = Clock::now();
    const auto end = begin + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        searchChunk();
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    return static_cast<double>(count.load() - first) / elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 0.5;
    if (argc > 2 || !(seconds > 0)) {
        std::fprintf(stderr, "usage: rate_bench [SECONDS]\n");
        return 2;
    }
    std::printf("path %s\n", pyramona::ChosenSquarePyramidalPath().FName);
    for (const int exponent : {9, 12}) {
        std::printf("10^%d %.0f\n", exponent, SearchRate(PowerOfTen(exponent), seconds));
    }
    return 0;
}
