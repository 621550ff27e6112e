#pragma once
// The bound of every end on Windows, kEndBound: from the first end on (the user's close, the
// session's end) the process ends within it, whatever it is waiting for on the disk. Still
// running then, it says so on standard error and ends with exit status 1, as the Linux program
// does at its alarm (session/SessionEnd.h). The clock is a thread of its own, which waits for
// nothing else.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace pyramona {

// What began the end, which decides whether a box after its save may lift the bound.
enum class TEndCause {
    Close,       // the user closed the window: the user is there to answer a box
    SessionEnd,  // WM_ENDSESSION: nobody may be there, and Windows ends the process anyway
};

// From the first end on, the process ends within kEndBound ("pyramona: closing took too long"
// on standard error, exit status 1). There is one deadline, that of the first end, which a later
// one never moves; once a close's bound is lifted, a session's end sets a deadline of its own.
// Any thread.
void EndWithinTheBound(TEndCause cause);

// On the window's thread, once the close's save has returned, well or not: the disk is waited
// for no more, and a box telling of a failed save waits for its user, who is there. A session's
// end's bound stands.
void LiftTheBoundForTheUser();

// The clock itself: calls `overdue`, on a thread of its own, `bound` after it is armed, unless
// it has been lifted meanwhile. Made, armed and lifted from any thread.
class TEndClock {
  public:
    TEndClock(std::chrono::milliseconds bound, std::function<void()> overdue);
    // Ends the clock's thread, without calling `overdue`.
    ~TEndClock();
    TEndClock(const TEndClock&) = delete;
    TEndClock& operator=(const TEndClock&) = delete;

    // Sets the deadline `bound` from now, unless one is set already: a later call never moves
    // it. `liftable`: Lift may take this deadline back.
    void Arm(bool liftable);
    // Takes back a liftable deadline; a deadline that is not liftable stands.
    void Lift();

  private:
    // The clock's thread: waits for a deadline, and calls `overdue` when it passes.
    void Run();

    const std::chrono::milliseconds FBound;
    const std::function<void()> FOverdue;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::optional<std::chrono::steady_clock::time_point> FDeadline;
    bool FLiftable = false;
    bool FQuit = false;
    // Declared last: started once the fields above are made.
    std::thread FThread;
};

}  // namespace pyramona
