#include "ProgressKeeper.h"

#include <QThread>
#include <cstdio>
#include <utility>

#include "Dispatch.h"
#include "Errors.h"
#include "ProgressFile.h"
#include "SessionEnd.h"

namespace pyramona {

TProgressKeeper::TProgressKeeper(const std::atomic<std::int64_t>& count,
                                 std::chrono::milliseconds interval)
    : FCount(count) {
    FCheckpointTimer.setInterval(interval);
    QObject::connect(&FCheckpointTimer, &QTimer::timeout, [this] { Checkpoint(); });
}

std::int64_t TProgressKeeper::Load() {
    try {
        const std::int64_t count = LoadCount();
        FOnDisk = count;
        return count;
    } catch (const EIniFileError&) {
        // Unknown when the executable's folder is; SaveCount then refuses by itself.
        FUnreadFile = ProgressFilePath();
        throw;
    }
}

void TProgressKeeper::StartCheckpoints() {
    FCheckpointTimer.start();
}

void TProgressKeeper::Checkpoint() {
    const std::int64_t count = FCount;
    if (FUnreadFile || FOnDisk == count) {
        return;
    }
    try {
        Save();
        FCheckpointFailing = false;
    } catch (const std::exception& failure) {
        // Set before the box is shown: later checkpoints run while it is up.
        if (!std::exchange(FCheckpointFailing, true)) {
            ShowException(failure);
        }
    }
}

void TProgressKeeper::SaveAtEnd(TEnd end) {
    // A later call, from another thread (as when the display connection breaks, Qt's threads
    // may each end the process), waits here until the first call's save is done.
    const std::lock_guard<std::recursive_mutex> endOnce(FEndMutex);
    if (std::exchange(FEndSaved, true)) {
        return;
    }
    if (QThread::currentThread() == FCheckpointTimer.thread()) {
        FCheckpointTimer.stop();
    }
    if (end == TEnd::WindowGone && !SessionEnded()) {
        Save();
        return;
    }
    try {
        Save();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "pyramona: %s\n", failure.what());
    }
}

void TProgressKeeper::Save() {
    if (FUnreadFile) {
        throw EIniFileError("Unable to write to " + FUnreadFile->string());
    }
    const std::int64_t count = FCount;
    SaveCount(count);
    FOnDisk = count;
}

}  // namespace pyramona
