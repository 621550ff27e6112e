#pragma once
// The background worker of the search: tests one count after another, from FCount upward,
// until a count is both square pyramidal and tetrahedral, and then has its owner show the
// success message.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

#include "HandOver.h"

namespace pyramona {

enum class TThreadPriority {
    Normal,  // the priority of the thread that starts the worker
    Lower,   // below every ordinary thread (see LowerOwnPriority)
};

class TCalcThread {
    // Declared first: FCount below refers into it.
    struct TState;
    std::shared_ptr<TState> FState;

  public:
    // Creates the worker suspended: its body does not run until Start, and FCount is 0.
    // When a solution is found, the body hands `showDialog` over to the owner's thread: it calls
    // `wake`, which must have that thread call RunHandedOver soon, and waits until `showDialog`
    // has run there (see THandOver).
    TCalcThread(THandOver::TWake wake, std::function<void()> showDialog);

    // Requests the stop, releases a pending hand-over and refuses later ones (so that an owner
    // that no longer runs its event loop never leaves the body waiting); never waits for the
    // body. A body still running ends by itself and then releases everything it used.
    ~TCalcThread();

    TCalcThread(const TCalcThread&) = delete;
    TCalcThread& operator=(const TCalcThread&) = delete;

    // The count under test. The owner writes it only before Start; afterwards only the body
    // writes it. Any thread may read it; it stays valid after the body has ended.
    std::atomic<std::int64_t>& FCount;

    // The priority the body runs at, taken when it starts. Normal when not set.
    void SetPriority(TThreadPriority priority);

    // Lets the body run on a thread of its own, which is released when the body ends. To be
    // called once; later calls do nothing. Throws std::system_error when no thread can be made.
    void Start();

    // Requests the stop and returns at once. A running body sees it after the count under
    // test; one that has not started stops after testing its first count.
    void Terminate();

    // Any thread: requests the stop, then waits at most `wait` until the count no longer
    // changes (the body has ended or waits in the hand-over, or it never started). True once it
    // no longer does; false when the wait ran out (a body at lower priority on a busy machine).
    bool TerminateAndWait(std::chrono::milliseconds wait);

    // On the owner's thread, once woken: runs what the body has handed over, if it still waits.
    void RunHandedOver();

    // True once the body has ended.
    [[nodiscard]] bool Finished() const;

  private:
    bool FStarted = false;
};

// The body of the worker: tests `count`, and while it fails either test, stop has not been
// requested and it is below `last`, advances it by one and tests again. A count that passes
// both tests is handed over as `onSolution` and the search ends there.
void RunSearch(std::atomic<std::int64_t>& count, const std::atomic<bool>& stop,
               const std::function<void()>& onSolution,
               std::int64_t last = std::numeric_limits<std::int64_t>::max());

}  // namespace pyramona
