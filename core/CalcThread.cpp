#include "CalcThread.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "NumberTests.h"
#include "ThreadPriority.h"

namespace pyramona {

// The count is read and written whole: lock-free wherever the target has 64-bit atomic
// instructions, and under libatomic's own lock where it has not (armel). No signal handler
// touches it, so that lock is never taken inside one; the stop and the hand-over use flags and
// locks of their own.
// What the body uses, shared by the owner's handle and the running body so that it lives as
// long as either of them.
struct TCalcThread::TState {
    std::atomic<std::int64_t> FCount{0};
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    // True from the start until the body no longer changes the count, told through FStopped.
    std::mutex FMutex;
    std::condition_variable FStopped;
    bool FSearching = false;
    TThreadPriority FPriority = TThreadPriority::Normal;
    std::function<void()> FShowDialog;
    std::shared_ptr<THandOver> FHandOver;

    void SearchStopped() {
        {
            const std::lock_guard<std::mutex> lock(FMutex);
            FSearching = false;
        }
        FStopped.notify_all();
    }
};

void RunSearch(std::atomic<std::int64_t>& count, const std::atomic<bool>& stop,
               const std::function<void()>& onSolution, std::int64_t last) {
    for (;;) {
        const std::int64_t value = count.load(std::memory_order_relaxed);
        if (IsSquarePyramidal(value) && IsTetrahedral(value)) {
            onSolution();
            return;
        }
        if (stop.load(std::memory_order_relaxed) || value >= last) {
            return;
        }
        count.store(value + 1, std::memory_order_relaxed);
    }
}

TCalcThread::TCalcThread(THandOver::TWake wake, std::function<void()> showDialog)
    : FState(std::make_shared<TState>()), FCount(FState->FCount) {
    FState->FShowDialog = std::move(showDialog);
    FState->FHandOver = THandOver::Make(std::move(wake));
}

TCalcThread::~TCalcThread() {
    Terminate();
    FState->FHandOver->Release();
}

void TCalcThread::SetPriority(TThreadPriority priority) {
    FState->FPriority = priority;
}

void TCalcThread::Start() {
    if (FStarted) {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(FState->FMutex);
        FState->FSearching = true;
    }
    try {
        std::thread([state = FState] {
            if (state->FPriority == TThreadPriority::Lower) {
                LowerOwnPriority();
            }
            RunSearch(state->FCount, state->FTerminated, [&state] {
                state->SearchStopped();
                state->FHandOver->Synchronize([&state] { state->FShowDialog(); });
            });
            state->SearchStopped();
            state->FFinished.store(true, std::memory_order_release);
        }).detach();
    } catch (...) {
        FState->SearchStopped();
        throw;
    }
    FStarted = true;
}

void TCalcThread::Terminate() {
    FState->FTerminated.store(true, std::memory_order_relaxed);
}

bool TCalcThread::TerminateAndWait(std::chrono::milliseconds wait) {
    Terminate();
    std::unique_lock<std::mutex> lock(FState->FMutex);
    return FState->FStopped.wait_for(lock, wait, [this] { return !FState->FSearching; });
}

void TCalcThread::RunHandedOver() {
    FState->FHandOver->RunPending();
}

bool TCalcThread::Finished() const {
    return FState->FFinished.load(std::memory_order_acquire);
}

}  // namespace pyramona
