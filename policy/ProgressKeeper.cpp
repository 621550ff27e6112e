#include "ProgressKeeper.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <utility>

#include "Errors.h"
#include "ProgressFile.h"

namespace pyramona {
namespace {

// The keeper that the static functions save, and the lock they save it under: a keeper being
// destroyed waits on it, so that no save runs in a keeper that is gone. Recursive, for an end
// that the toolkit makes on a thread already inside one of them.
std::recursive_mutex gNewestMutex;
TProgressKeeper* gNewest = nullptr;

// A failure where nobody may be there to answer a box: "pyramona: <message>".
void SayOnStandardError(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& failed) {
        std::fprintf(stderr, "pyramona: %s\n", failed.what());
    }
}

}  // namespace

TProgressKeeper::TProgressKeeper(const std::atomic<std::int64_t>& count,
                                 std::chrono::milliseconds interval, TShowFailure showFailure,
                                 TStopSearch stopSearch, TKeeperMechanisms mechanisms)
    : FCount(count),
      FInterval(interval),
      FShowFailure(std::move(showFailure)),
      FStopSearch(std::move(stopSearch)),
      FMechanisms(std::move(mechanisms)) {
    const std::lock_guard<std::recursive_mutex> newest(gNewestMutex);
    gNewest = this;
}

TProgressKeeper::~TProgressKeeper() {
    const std::lock_guard<std::recursive_mutex> newest(gNewestMutex);
    if (gNewest == this) {
        gNewest = nullptr;
    }
    FWriter.reset();
}

bool TProgressKeeper::SessionEnded() const {
    return FSessionEnded || (FMechanisms.sessionEnded && FMechanisms.sessionEnded());
}

void TProgressKeeper::CheckpointFailed(std::exception_ptr failure) {
    if (SessionEnded() || !FMechanisms.wake) {
        SayOnStandardError(failure);
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(FFailedMutex);
        FFailedCheckpoint = std::move(failure);
    }
    FMechanisms.wake();
}

std::int64_t TProgressKeeper::Load() {
    auto [onDisk, unreadFile, failure] = LoadAtStart(kLoadRetry);
    {
        const std::lock_guard<std::recursive_mutex> newest(gNewestMutex);
        FWriter = std::make_unique<TProgressWriter>(
            FCount, onDisk, std::move(unreadFile),
            [this](std::exception_ptr failed) { CheckpointFailed(std::move(failed)); },
            FMechanisms.sessionSignalFd, [this] { FStopSearch(kSearchStopWait); },
            FMechanisms.save);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return *onDisk;
}

void TProgressKeeper::StartCheckpoints() {
    if (FWriter) {
        FWriter->StartCheckpoints(FInterval);
    }
}

void TProgressKeeper::SaveAtEnd(TEnd end, std::chrono::steady_clock::time_point endBegan) {
    if (end == TEnd::SessionEnd) {
        FSessionEnded = true;
        try {
            FStopSearch(kSearchStopWait);
        } catch (...) {
            // The count is saved all the same, as far as the search got.
        }
    }
    if (!FWriter) {
        return;
    }
    const std::exception_ptr failure = FWriter->SaveAtEnd(EndSaveRetryUntil(endBegan));
    if (failure == nullptr) {
        return;
    }
    if (end == TEnd::WindowGone && !SessionEnded()) {
        std::rethrow_exception(failure);
    }
    SayOnStandardError(failure);
}

void TProgressKeeper::ShowFailedCheckpoint() {
    std::exception_ptr failed;
    {
        const std::lock_guard<std::mutex> lock(FFailedMutex);
        failed = std::exchange(FFailedCheckpoint, nullptr);
    }
    if (failed == nullptr) {
        return;
    }
    if (SessionEnded()) {
        SayOnStandardError(failed);
        return;
    }
    try {
        std::rethrow_exception(failed);
    } catch (const std::exception& failure) {
        FShowFailure(failure);
    }
}

void TProgressKeeper::SaveAtAbnormalEnd() {
    const std::lock_guard<std::recursive_mutex> newest(gNewestMutex);
    if (gNewest != nullptr) {
        gNewest->SaveAtEnd(TEnd::DisplayGone);
    }
}

void TProgressKeeper::SaveBeforeReconnect() {
    const std::lock_guard<std::recursive_mutex> newest(gNewestMutex);
    if (gNewest != nullptr && gNewest->FWriter) {
        gNewest->FWriter->CheckpointNow(kReconnectWait);
    }
}

}  // namespace pyramona
