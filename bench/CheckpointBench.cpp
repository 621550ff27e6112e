// How long one checkpoint holds up the user interface thread (it only starts the checkpoint's
// own thread), and how long that thread takes to write a changed count into "work.ini" beside
// this executable, on the build folder's file system, flushed to disk as every save is.

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "ProgressFile.h"
#include "ProgressKeeper.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCheckpoints = 200;

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

void Print(const char* what, std::vector<double> taken) {
    std::sort(taken.begin(), taken.end());
    std::printf("  %s: median %.2f ms, min %.2f ms, max %.2f ms\n", what, taken[taken.size() / 2],
                taken.front(), taken.back());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    pyramona::SaveCount(1'000'000'000'000);
    std::atomic<std::int64_t> count{0};
    pyramona::TProgressKeeper keeper(count);
    count = keeper.Load();

    std::vector<double> held;
    std::vector<double> written;
    for (int i = 0; i < kCheckpoints; ++i) {
        ++count;  // a changed count, so that every checkpoint writes
        // A checkpoint is skipped while the one before is still being written (its folder's
        // flush follows the rename that shows its count), so the call is made again until the
        // file holds the count; each call is one time the user interface thread is held up.
        const Clock::time_point started = Clock::now();
        while (pyramona::LoadCount() != count) {
            const Clock::time_point called = Clock::now();
            keeper.Checkpoint();
            held.push_back(Milliseconds(Clock::now() - called));
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        written.push_back(Milliseconds(Clock::now() - started));
    }
    std::printf("%d checkpoints, %zu calls (%s):\n", kCheckpoints, held.size(),
                pyramona::ProgressFilePath().value().c_str());
    Print("the user interface thread held up", held);
    Print("written, from the first call", written);
    return 0;
}
