// How far the search gives way to other programs, on one core: the share of it the search and
// an ordinary busy program each get when they run side by side, and the search's own rate at
// its lower priority against the rate at normal priority when it has the core to itself.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "BusyLoad.h"
#include "CalcThread.h"
#include "TaskStat.h"
#include "WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using pyramona::TCalcThread;
using pyramona::TThreadPriority;
using pyramona::test_support::CpuTime;
using pyramona::test_support::IdleTask;
using pyramona::test_support::TaskFolder;

constexpr std::int64_t kStart = 1'000'000'000'000;  // far from any solution

// The body takes its priority as it starts, and the owner may write the count only before Start,
// so both are set first. The empty wake never leads to RunHandedOver: a body that found a solution
// would stay waiting in the hand-over.
std::unique_ptr<TCalcThread> StartSearch(TThreadPriority priority) {
    auto worker = std::make_unique<TCalcThread>([] {}, [] {});
    worker->SetPriority(priority);
    worker->FCount = kStart;
    worker->Start();
    return worker;
}

// The destructor requests the stop without waiting, so Finished is awaited first; otherwise the
// detached thread could still take time on the core during the next measurement.
void StopSearch(std::unique_ptr<TCalcThread>& worker) {
    worker->Terminate();
    pyramona::test_support::WaitUntil([&] { return worker->Finished(); });
    worker.reset();
}

double Seconds(std::chrono::nanoseconds duration) {
    return std::chrono::duration<double>(duration).count();
}

void MeasureShares() {
    auto search = StartSearch(TThreadPriority::Lower);
    const pid_t self = ::getpid();
    std::optional<std::filesystem::path> searchTask;
    // The thread lowers its own priority some time after Start, so its task is looked for until it
    // shows up under the idle policy.
    pyramona::test_support::WaitUntil([&] { return (searchTask = IdleTask(self)).has_value(); });
    if (!searchTask) {
        std::printf("the search thread is not under the idle policy\n");
        return;
    }
    const pyramona::bench::TBusyProgram busy;
    std::this_thread::sleep_for(100ms);  // let the busy program start spinning

    const auto searchBefore = CpuTime(*searchTask);
    const auto busyBefore = CpuTime(TaskFolder(busy.Pid(), busy.Pid()));
    const auto begin = Clock::now();
    std::this_thread::sleep_for(5s);
    const auto searchAfter = CpuTime(*searchTask);
    const auto busyAfter = CpuTime(TaskFolder(busy.Pid(), busy.Pid()));
    const double wall = Seconds(Clock::now() - begin);
    // Stopped only after the last readings, yet ahead of the check below, so that its early return
    // leaves no search running.
    StopSearch(search);
    if (!searchBefore || !searchAfter || !busyBefore || !busyAfter) {
        std::printf("processor times could not be read\n");
        return;
    }
    std::printf("one core for %.1f s: busy program %.1f %%, search %.1f %%\n", wall,
                100 * Seconds(*busyAfter - *busyBefore) / wall,
                100 * Seconds(*searchAfter - *searchBefore) / wall);
}

// Values the search tests per second, alone on the core, over `duration`.
double SearchRate(TThreadPriority priority, std::chrono::milliseconds duration) {
    auto search = StartSearch(priority);
    std::this_thread::sleep_for(50ms);
    // Counting begins after 50 ms to keep the thread's start out of the rate. The count rises by
    // one per value tested, so 3'000'000 more in 1.5 s gives 2'000'000 values/s.
    const std::int64_t first = search->FCount;
    const auto begin = Clock::now();
    std::this_thread::sleep_for(duration);
    const std::int64_t last = search->FCount;
    const double seconds = Seconds(Clock::now() - begin);
    StopSearch(search);
    return static_cast<double>(last - first) / seconds;
}

void MeasureRateAlone() {
    constexpr int kRounds = 7;
    std::vector<double> lower;
    std::vector<double> normal;
    std::vector<double> ratios;
    // Each round measures both priorities back to back, so a slow drift in processor speed largely
    // cancels in that round's ratio.
    for (int round = 0; round < kRounds; ++round) {
        lower.push_back(SearchRate(TThreadPriority::Lower, 1000ms));
        normal.push_back(SearchRate(TThreadPriority::Normal, 1000ms));
        ratios.push_back(lower.back() / normal.back());
    }
    // Takes a copy, so sorting leaves the caller's order alone; of 7 values it returns index 3,
    // the fourth smallest.
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    double mean = 0;
    for (const double ratio : ratios) {
        mean += ratio / kRounds;
    }
    // Sample variance of the ratios: it needs the finished mean and, for its divisor, at least two
    // rounds.
    double variance = 0;
    for (const double ratio : ratios) {
        variance += (ratio - mean) * (ratio - mean) / (kRounds - 1);
    }
    std::printf(
        "alone on the core at 10^12: idle policy %.0f values/s, normal %.0f values/s, "
        "ratio %.3f ± %.3f (median ± sd of %d rounds)\n",
        median(lower), median(normal), median(ratios), std::sqrt(variance), kRounds);
}

}  // namespace

// Pinning comes before any search starts, because a new thread inherits the affinity of its
// creator.
int main() {
    if (!pyramona::bench::PinToFirstCore()) {
        std::printf("cannot keep the benchmark on one core\n");
        return 1;
    }
    MeasureShares();
    MeasureRateAlone();
    return 0;
}
