#include "ProgressKeeper.h"

#include <QThread>
#include <cstdio>
#include <exception>
#include <utility>

#include "Dispatch.h"
#include "Errors.h"
#include "ProgressFile.h"
#include "SessionEnd.h"

namespace pyramona {
namespace {

// The keeper SaveAtAbnormalEnd saves, and the lock under which that save runs: a keeper being
// destroyed waits on it, so that the save never runs in a keeper that is gone. Recursive, for an
// end that Qt makes on the thread of a save already under way.
std::recursive_mutex gNewestMutex;
TProgressKeeper* gNewest = nullptr;

}  // namespace

TProgressKeeper::TProgressKeeper(const std::atomic<std::int64_t>& count,
                                 std::chrono::milliseconds interval)
    : FCount(count) {
    FCheckpointTimer.setInterval(interval);
    QObject::connect(&FCheckpointTimer, &QTimer::timeout, [this] { Checkpoint(); });
    const std::lock_guard<std::recursive_mutex> newest(gNewestMutex);
    gNewest = this;
}

TProgressKeeper::~TProgressKeeper() {
    {
        const std::lock_guard<std::recursive_mutex> newest(gNewestMutex);
        if (gNewest == this) {
            gNewest = nullptr;
        }
    }
    if (FCheckpointThread.joinable()) {
        FCheckpointThread.join();
    }
}

std::int64_t TProgressKeeper::Load() {
    try {
        const std::int64_t count = LoadCount();
        const std::lock_guard<std::mutex> state(FStateMutex);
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
    {
        const std::lock_guard<std::mutex> state(FStateMutex);
        if (FUnreadFile || FOnDisk == count || FCheckpointWriting || FEndBegun) {
            return;
        }
        FCheckpointWriting = true;
    }
    // The thread before, if any, has written its count: only its end is left to wait for.
    if (FCheckpointThread.joinable()) {
        FCheckpointThread.join();
    }
    try {
        FCheckpointThread = std::thread([this, count] {
            WriteAsCheckpoint(count);
            const std::lock_guard<std::mutex> state(FStateMutex);
            FCheckpointWriting = false;
        });
    } catch (const std::exception& failure) {
        const std::lock_guard<std::mutex> state(FStateMutex);
        FCheckpointWriting = false;
        if (!std::exchange(FCheckpointFailing, true)) {
            ShowException(failure);
        }
    }
}

void TProgressKeeper::WriteAsCheckpoint(std::int64_t count) {
    const std::lock_guard<std::mutex> write(FWriteMutex);
    {
        // Once the end's save has begun, it writes a later count, before or after this one
        // would have been: an older count must not follow it.
        const std::lock_guard<std::mutex> state(FStateMutex);
        if (FUnreadFile || FEndBegun) {
            return;
        }
    }
    std::exception_ptr failure;
    try {
        SaveCount(count);
    } catch (...) {
        failure = std::current_exception();
    }
    const std::lock_guard<std::mutex> state(FStateMutex);
    if (failure == nullptr) {
        FOnDisk = count;
        FCheckpointFailing = false;
    } else {
        CheckpointFailed(failure);
    }
}

void TProgressKeeper::CheckpointFailed(std::exception_ptr failure) {
    // The box is the user interface thread's; the timer lives there and outlives every thread
    // that writes, so the call is queued to it. Later checkpoints run while the box is up.
    if (!std::exchange(FCheckpointFailing, true)) {
        QMetaObject::invokeMethod(
            &FCheckpointTimer, [failure] { Dispatch([&] { std::rethrow_exception(failure); }); },
            Qt::QueuedConnection);
    }
}

void TProgressKeeper::SaveBeforeReconnect() {
    const std::lock_guard<std::recursive_mutex> newest(gNewestMutex);
    if (gNewest != nullptr) {
        gNewest->WriteAsCheckpoint(gNewest->FCount);
    }
}

void TProgressKeeper::SaveAtEnd(TEnd end) {
    // A later call, from another thread (as when the display connection breaks, Qt's threads
    // may each end the process), waits here until the first call's save is done.
    const std::lock_guard<std::recursive_mutex> endOnce(FEndMutex);
    if (std::exchange(FEndSaved, true)) {
        return;
    }
    {
        const std::lock_guard<std::mutex> state(FStateMutex);
        FEndBegun = true;
    }
    if (QThread::currentThread() == FCheckpointTimer.thread()) {
        FCheckpointTimer.stop();
    }
    const std::lock_guard<std::mutex> write(FWriteMutex);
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

void TProgressKeeper::SaveAtAbnormalEnd() {
    const std::lock_guard<std::recursive_mutex> newest(gNewestMutex);
    if (gNewest != nullptr) {
        gNewest->SaveAtEnd(TEnd::DisplayGone);
    }
}

void TProgressKeeper::Save() {
    if (FUnreadFile) {
        throw EIniFileError("Unable to write to " + FUnreadFile->string());
    }
    const std::int64_t count = FCount;
    SaveCount(count);
    const std::lock_guard<std::mutex> state(FStateMutex);
    FOnDisk = count;
}

}  // namespace pyramona
