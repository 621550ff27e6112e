// How late the window's two-second refresh comes while the worker searches: the real main
// window, on the offscreen platform. Once with a second load keeping the other core busy, once
// more so with a checkpoint of the count every 100 ms (600 times as often as the program makes
// them), once more with every fsync of those checkpoints held up 2 s, as a slow network file
// system or a sleeping disk holds it, once with every fsync held up 10 s while the window's
// thread makes the save before a reconnect to a compositor every 3 s (as Qt 6.8 says the
// connection broke on that thread), and once with the window, the search and an ordinary busy
// program all on one core.

#include <QApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "BusyLoad.h"
#include "Dispatch.h"
#include "ProgressFile.h"
#include "SystemCalls.h"
#include "uMain.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTicks = 10;
constexpr double kIntervalMs = 2000;

// Holds up every fsync `delay`.
class TSlowFSync : public pyramona::TSystemCalls {
  public:
    explicit TSlowFSync(std::chrono::milliseconds delay) : FDelay(delay) {
        pyramona::UseSystemCalls(this);
    }
    ~TSlowFSync() override { pyramona::UseSystemCalls(nullptr); }
    int Before(pyramona::TSystemCall call) override {
        if (call == pyramona::TSystemCall::FSync) {
            std::this_thread::sleep_for(FDelay);
        }
        return 0;
    }

  private:
    std::chrono::milliseconds FDelay;
};

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Opens the window, starts the search and prints how late each of kTicks refreshes came.
void MeasureLateness(
    const char* setting,
    std::chrono::milliseconds checkpointInterval = pyramona::TProgressKeeper::kCheckpointInterval,
    bool reconnects = false) {
    std::vector<double> lateness;
    Clock::time_point started;
    {
        pyramona::TMainForm form(checkpointInterval);
        pyramona::MainForm = &form;
        form.show();
        QObject::connect(form.Timer, &QTimer::timeout, [&] {
            const double expected = kIntervalMs * static_cast<double>(lateness.size() + 1);
            lateness.push_back(Milliseconds(Clock::now() - started) - expected);
            if (lateness.size() == kTicks) {
                QApplication::quit();
            }
        });
        QTimer reconnect;
        reconnect.setInterval(3000);
        QObject::connect(&reconnect, &QTimer::timeout,
                         [] { pyramona::TProgressKeeper::SaveBeforeReconnect(); });
        if (reconnects) {
            reconnect.start();
        }
        started = Clock::now();
        form.Button->click();
        QApplication::exec();
        pyramona::MainForm = nullptr;
    }
    std::sort(lateness.begin(), lateness.end());
    std::printf("refresh lateness over %d ticks of %.0f ms (%s):\n", kTicks, kIntervalMs, setting);
    std::printf("  median %.2f ms, min %.2f ms, max %.2f ms\n", lateness[lateness.size() / 2],
                lateness.front(), lateness.back());
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    pyramona::TApplication application(argc, argv);
    pyramona::TApplication::setApplicationDisplayName(pyramona::kProgramTitle);
    pyramona::SaveCount(1'000'000'000'000);  // far from any solution: the worker stays busy

    {
        std::atomic<bool> done{false};
        std::thread load([&] {
            volatile std::uint64_t spin = 0;
            while (!done.load(std::memory_order_relaxed)) {
                spin = spin + 1;
            }
        });
        MeasureLateness("worker searching, other core busy");
        MeasureLateness("worker searching, other core busy, a checkpoint every 100 ms",
                        std::chrono::milliseconds(100));
        {
            const TSlowFSync slowDisk(std::chrono::seconds(2));
            MeasureLateness(
                "worker searching, other core busy, a checkpoint every 100 ms, every fsync 2 s",
                std::chrono::milliseconds(100));
        }
        {
            const TSlowFSync hungDisk(std::chrono::seconds(10));
            MeasureLateness(
                "worker searching, other core busy, every fsync 10 s, a save before "
                "a reconnect every 3 s",
                pyramona::TProgressKeeper::kCheckpointInterval, true);
        }
        done = true;
        load.join();
    }

    if (!pyramona::bench::PinToFirstCore()) {
        std::printf("cannot keep the window on one core\n");
        return 1;
    }
    const pyramona::bench::TBusyProgram busy;
    MeasureLateness("window, worker and a busy program on one core");
    return 0;
}
