// How long one checkpoint holds up the user interface thread: the keeper's save of a changed
// count into "work.ini" beside this executable, on the build folder's file system, flushed to
// disk as every save is.

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

#include "ProgressFile.h"
#include "ProgressKeeper.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCheckpoints = 200;

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    pyramona::SaveCount(1'000'000'000'000);
    std::atomic<std::int64_t> count{0};
    pyramona::TProgressKeeper keeper(count);
    count = keeper.Load();

    std::vector<double> taken;
    for (int i = 0; i < kCheckpoints; ++i) {
        ++count;  // a changed count, so that every checkpoint writes
        const Clock::time_point started = Clock::now();
        keeper.Checkpoint();
        taken.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    }
    std::sort(taken.begin(), taken.end());
    std::printf("one checkpoint on the user interface thread, %d of them (%s):\n", kCheckpoints,
                pyramona::ProgressFilePath().value().c_str());
    std::printf("  median %.2f ms, min %.2f ms, max %.2f ms\n", taken[taken.size() / 2],
                taken.front(), taken.back());
    return pyramona::LoadCount() == count ? 0 : 1;
}
