// The worker as the program runs it: TCalcThread at its lower priority, from 10^12, for a
// fixed time, for a benchmark that watches its thread from outside (how much of a core it
// gets beside other programs, and what the system made of its priority). The same source is
// built for Linux and for Windows.
//
//     idle_search SECONDS
//
// Prints the values the worker tested per second over that time.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "CalcThread.h"

int main(int argc, char** argv) {
    const double seconds = argc == 2 ? std::atof(argv[1]) : 0;
    if (!(seconds > 0)) {
        std::fprintf(stderr, "usage: idle_search SECONDS\n");
        return 2;
    }
    constexpr std::int64_t kStart = 1'000'000'000'000;  // far from any solution
    pyramona::TCalcThread worker([] {}, [] {});
    worker.SetPriority(pyramona::TThreadPriority::Lower);
    worker.FCount = kStart;
    const auto begin = std::chrono::steady_clock::now();
    worker.Start();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const std::int64_t values = worker.FCount - kStart;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    worker.TerminateAndWait(std::chrono::seconds(1));
    std::printf("%.0f values/s\n", static_cast<double>(values) / elapsed);
    return 0;
}
