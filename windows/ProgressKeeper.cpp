/*
 * Decides when the count goes to disk and carries failures back to the window's thread. Load makes
 * the writer, on which checkpoints and both end saves depend; before it they do nothing. A failed
 * checkpoint crosses threads through FFailedCheckpoint: the writer stores it under FFailedMutex
 * and wakes the window's thread, which takes and shows it.
 */
#include "ProgressKeeper.h"

#include <optional>
#include <utility>

#include "Errors.h"
#include "ProgressFile.h"

namespace pyramona {

TProgressKeeper::TProgressKeeper(const std::atomic<std::int64_t>& count,
                                 std::chrono::milliseconds interval, TShowFailure showFailure,
                                 TWake wake, TStopSearch stopSearch)
    : FCount(count),
      FInterval(interval),
      FShowFailure(std::move(showFailure)),
      FWake(std::move(wake)),
      FStopSearch(std::move(stopSearch)) {}

TProgressKeeper::~TProgressKeeper() {
    FWriter.reset();
}

std::int64_t TProgressKeeper::Load() {
    auto [onDisk, unreadFile, failure] = LoadAtStart();
    FWriter = std::make_unique<TProgressWriter>(
        FCount, onDisk, std::move(unreadFile), [this](std::exception_ptr failed) {
            {
                const std::lock_guard<std::mutex> lock(FFailedMutex);
                FFailedCheckpoint = std::move(failed);
            }
            FWake();
        });
    // Thrown only now, with the writer already made, so that a caller who shows the failure and
    // goes on can still start checkpoints and save at the end.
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

void TProgressKeeper::SaveAtEnd(std::chrono::steady_clock::time_point endBegan) {
    if (!FWriter) {
        return;
    }
    if (const std::exception_ptr failure =
            FWriter->SaveAtEnd(endBegan + TProgressWriter::kEndRetryFor)) {
        std::rethrow_exception(failure);
    }
}

void TProgressKeeper::SaveAtSessionEnd() noexcept {
    // Taken before the search is stopped, so that the wait for it uses up retry time instead of
    // lengthening the end.
    const auto retryUntil = std::chrono::steady_clock::now() + TProgressWriter::kEndRetryFor;
    FSessionEnded = true;
    try {
        FStopSearch(kSearchStopWait);
    } catch (...) {
        // The count is saved all the same, as far as the search got.
    }
    if (FWriter) {
        FWriter->SaveAtEnd(retryUntil);
    }
}

void TProgressKeeper::ShowFailedCheckpoint() {
    std::exception_ptr failed;
    {
        const std::lock_guard<std::mutex> lock(FFailedMutex);
        // Taken out under the lock but shown after it is released: the writer's callback needs the
        // same mutex and must not wait until the user closes a box.
        failed = std::exchange(FFailedCheckpoint, nullptr);
    }
    if (failed == nullptr || FSessionEnded) {
        return;
    }
    try {
        std::rethrow_exception(failed);
    } catch (const std::exception& failure) {
        FShowFailure(failure);
    }
}

}  // namespace pyramona
