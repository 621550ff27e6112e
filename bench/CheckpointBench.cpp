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
        const Clock::time_point started = Clock::now();
        keeper.Checkpoint();
        const Clock::time_point returned = Clock::now();
        while (pyramona::LoadCount() != count) {
            std::this_thread::yield();
        }
        held.push_back(Milliseconds(returned - started));
        written.push_back(Milliseconds(Clock::now() - started));
        // The checkpoint's thread ends just after its write shows: the next checkpoint would
        // be skipped while it has not.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::printf("%d checkpoints (%s):\n", kCheckpoints,
                pyramona::ProgressFilePath().value().c_str());
    Print("the user interface thread held up", held);
    Print("written, from the start", written);
    return 0;
}
