#pragma once
// Synchronous hand-over of a function from a worker thread to its owner's thread, the way a
// worker has the user interface show a message and waits until the user has closed it. The
// function waits here, behind a lock; the owner is only woken to come and run it, so the
// message queue that carries the wake-up carries no data and need order nothing.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace pyramona {

// Shared by the worker and the owner, and only ever held by a shared_ptr (see Make), so that
// it lives as long as either of them.
class THandOver {
    // Keeps the constructor to Make, which alone may create a hand-over.
    struct TMakeKey {
        explicit TMakeKey() = default;
    };

  public:
    // Asks the owner's thread to call RunPending soon, without waiting for it.
    using TWake = std::function<void()>;

    // A new hand-over. `wake` is called on the worker's thread, at most once per Synchronize,
    // never after Release has returned.
    static std::shared_ptr<THandOver> Make(TWake wake);

    THandOver(TMakeKey, TWake wake);

    THandOver(const THandOver&) = delete;
    THandOver& operator=(const THandOver&) = delete;

    // Worker side: has `fn` run on the owner's thread and returns once it has run there.
    // Returns false without running it when the hand-over is released, before or while waiting.
    bool Synchronize(std::function<void()> fn);

    // Owner side: refuses every later hand-over and lets a waiting worker go on without its
    // function having run. A function already running finishes first. Idempotent.
    void Release();

    // Owner side, on the owner's thread when woken: runs the pending function, if any, and then
    // lets the waiting worker go on. Does nothing when none waits or after Release. What the
    // function throws comes out here, and the worker goes on all the same.
    void RunPending();

  private:
    enum class TState { Idle, Posted, Running, Done };

    TWake FWake;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::function<void()> FPending;
    TState FState = TState::Idle;
    bool FReleased = false;
};

}  // namespace pyramona
