#include "HandOver.h"

#include <utility>

namespace pyramona {

std::shared_ptr<THandOver> THandOver::Make(TWake wake) {
    return std::make_shared<THandOver>(TMakeKey(), std::move(wake));
}

THandOver::THandOver(TMakeKey, TWake wake) : FWake(std::move(wake)) {}

bool THandOver::Synchronize(std::function<void()> fn) {
    std::unique_lock lock(FMutex);
    if (FReleased) {
        return false;
    }
    FPending = std::move(fn);
    FState = TState::Posted;
    // Waking under the lock keeps it from racing Release: once Release holds the lock, the
    // owner's receiver may go away and nothing will be posted to it any more.
    FWake();
    FChanged.wait(lock, [this] {
        return FState == TState::Done || (FReleased && FState != TState::Running);
    });
    const bool ran = FState == TState::Done;
    FState = TState::Idle;
    FPending = nullptr;
    return ran;
}

void THandOver::RunPending() {
    std::unique_lock lock(FMutex);
    if (FState != TState::Posted || FReleased) {
        return;
    }
    FState = TState::Running;
    std::function<void()> fn = std::move(FPending);
    lock.unlock();
    // Marks the hand-over done also when `fn` throws, so that the worker never waits forever.
    struct TMarkDone {
        THandOver& self;
        ~TMarkDone() {
            std::lock_guard relock(self.FMutex);
            self.FState = TState::Done;
            self.FChanged.notify_all();
        }
    } markDone{*this};
    fn();
}

void THandOver::Release() {
    std::lock_guard lock(FMutex);
    FReleased = true;
    FChanged.notify_all();
}

}  // namespace pyramona
