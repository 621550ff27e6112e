// What a save of the count costs the thread that asks for it. Checkpoints and the end's save
// are written by the progress writer's own thread; the one call that waits for a write on the
// window's thread is the save before a reconnect to a compositor, bounded at
// TProgressKeeper::kReconnectWait. Measured: the writer's write of a changed count into
// "work.ini" beside this executable, on the build folder's file system, flushed to disk as every
// save is; and how long the save before a reconnect holds its caller, as it is, and with every
// fsync held up 10 s, as a hung network file system holds it.

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "ProgressFile.h"
#include "ProgressKeeper.h"
#include "SystemCalls.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSaves = 200;

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

void Print(const char* what, std::vector<double> taken) {
    std::sort(taken.begin(), taken.end());
    std::printf("  %s: median %.2f ms, min %.2f ms, max %.2f ms\n", what, taken[taken.size() / 2],
                taken.front(), taken.back());
}

// Holds up every fsync 10 s.
class THungDisk : public pyramona::TSystemCalls {
  public:
    THungDisk() { pyramona::UseSystemCalls(this); }
    ~THungDisk() override { pyramona::UseSystemCalls(nullptr); }
    int Before(pyramona::TSystemCall call) override {
        if (call == pyramona::TSystemCall::FSync) {
            std::this_thread::sleep_for(std::chrono::seconds(10));
        }
        return 0;
    }
};

// The time each of `saves` saves before a reconnect holds its caller, each of a changed count.
std::vector<double> SavesBeforeReconnect(std::atomic<std::int64_t>& count, int saves) {
    std::vector<double> held;
    for (int i = 0; i < saves; ++i) {
        ++count;
        const Clock::time_point called = Clock::now();
        pyramona::TProgressKeeper::SaveBeforeReconnect();
        held.push_back(Milliseconds(Clock::now() - called));
    }
    return held;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    pyramona::SaveCount(1'000'000'000'000);
    std::atomic<std::int64_t> count{0};
    {
        pyramona::TProgressKeeper keeper(
            count, pyramona::TProgressKeeper::kCheckpointInterval, [](const std::exception&) {},
            [](std::chrono::milliseconds) {});
        count = keeper.Load();
        std::printf("%d saves before a reconnect (%s):\n", kSaves,
                    pyramona::ProgressFilePath().value().c_str());
        Print("the caller held up, the write included", SavesBeforeReconnect(count, kSaves));
        const THungDisk hung;
        Print("the caller held up, every fsync held up 10 s", SavesBeforeReconnect(count, 5));
        keeper.SaveAtEnd(pyramona::TEnd::DisplayGone);
    }
    return 0;
}
