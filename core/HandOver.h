#pragma once
// Synchronous hand-over of a function from a worker thread to its owner's thread, the way a
// worker has the user interface show a message and waits until the user has closed it.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace pyramona {

// Shared by the worker and the owner, and only ever held by a shared_ptr (see Make), so that
// what is posted can tell whether the hand-over still exists when it runs.
class THandOver : public std::enable_shared_from_this<THandOver> {
    // Keeps the constructor to Make, which alone may create a hand-over.
    struct TMakeKey {
        explicit TMakeKey() = default;
    };

  public:
    // Queues a function to run on the owner's thread soon, without waiting for it.
    using TPost = std::function<void(std::function<void()>)>;

    // A new hand-over. `post` is called on the worker's thread, at most once per Synchronize,
    // never after Release has returned.
    static std::shared_ptr<THandOver> Make(TPost post);

    THandOver(TMakeKey, TPost post);

    THandOver(const THandOver&) = delete;
    THandOver& operator=(const THandOver&) = delete;

    // Worker side: has `fn` run on the owner's thread and returns once it has run there.
    // Returns false without running it when the hand-over is released, before or while waiting.
    bool Synchronize(std::function<void()> fn);

    // Owner side: refuses every later hand-over and lets a waiting worker go on without its
    // function having run. A function already running finishes first. Idempotent.
    void Release();

  private:
    // Runs the pending function, if any, on the calling (owner's) thread and then lets the
    // waiting worker go on. This is what Synchronize posts.
    void RunPending();

    enum class TState { Idle, Posted, Running, Done };

    TPost FPost;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::function<void()> FPending;
    TState FState = TState::Idle;
    bool FReleased = false;
};

}  // namespace pyramona
