#include "ProgressKeeper.h"

#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#include "Errors.h"
#include "ProgressFile.h"
#include "SessionEnd.h"

namespace pyramona {
namespace {

// The keeper that the static functions save, and the lock they save it under: a keeper being
// destroyed waits on it, so that no save runs in a keeper that is gone. Recursive, for an end
// that Qt makes on a thread already inside one of them.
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
                                 TStopSearch stopSearch)
    : FCount(count),
      FInterval(interval),
      FShowFailure(std::move(showFailure)),
      FStopSearch(std::move(stopSearch)) {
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

std::int64_t TProgressKeeper::Load() {
    auto [onDisk, unreadFile, failure] = LoadAtStart();
    // The writer's thread queues a failed checkpoint's box to this thread, unless the session has
    // ended: then nobody may be there to answer it.
    auto checkpointFailed = [this](std::exception_ptr failed) {
        if (SessionEnded()) {
            SayOnStandardError(failed);
            return;
        }
        QMetaObject::invokeMethod(
            &FBoxes,
            [this, failed] {
                try {
                    std::rethrow_exception(failed);
                } catch (const std::exception& failure) {
                    FShowFailure(failure);
                }
            },
            Qt::QueuedConnection);
    };
    {
        const std::lock_guard<std::recursive_mutex> newest(gNewestMutex);
        FWriter = std::make_unique<TProgressWriter>(FCount, onDisk, std::move(unreadFile),
                                                    checkpointFailed, SessionSignalFd(),
                                                    [this] { FStopSearch(kSearchStopWait); });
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

void TProgressKeeper::SaveAtEnd(TEnd end) {
    if (!FWriter) {
        return;
    }
    const std::exception_ptr failure =
        FWriter->SaveAtEnd(std::chrono::steady_clock::now() + TProgressWriter::kEndRetryFor);
    if (failure == nullptr) {
        return;
    }
    if (end == TEnd::WindowGone && !SessionEnded()) {
        std::rethrow_exception(failure);
    }
    SayOnStandardError(failure);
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
