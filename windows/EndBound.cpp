/*
 * Bounds how long the process may take to end, by means of a thread that sleeps until a deadline.
 * Arm and Lift change the deadline under FMutex and then notify FChanged; Run wakes, reads the
 * shared state again and calls the overdue callback when the deadline has passed unchanged.
 */
#include "EndBound.h"

#include <windows.h>

#include <cstdio>
#include <utility>

#include "Bounds.h"

namespace pyramona {
namespace {

// The program's one clock, made at the first end and never destroyed: its thread must outlive
// every other, to the end of the process.
TEndClock& ProgramClock() {
    static TEndClock* const clock = new TEndClock(kEndBound, [] {
        // Flushed by hand, since TerminateProcess runs no destructors or exit handlers that could
        // hang in turn.
        std::fputs("pyramona: closing took too long\n", stderr);
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 1);
    });
    return *clock;
}

}  // namespace

TEndClock::TEndClock(std::chrono::milliseconds bound, std::function<void()> overdue)
    : FBound(bound), FOverdue(std::move(overdue)), FThread([this] { Run(); }) {}

TEndClock::~TEndClock() {
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        FQuit = true;
    }
    FChanged.notify_all();
    FThread.join();
}

void TEndClock::Arm(bool liftable) {
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        if (FDeadline) {
            return;
        }
        FDeadline = std::chrono::steady_clock::now() + FBound;
        FLiftable = liftable;
    }
    FChanged.notify_all();
}

void TEndClock::Lift() {
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        if (!FLiftable) {
            return;
        }
        FDeadline.reset();
        FLiftable = false;
    }
    FChanged.notify_all();
}

void TEndClock::Run() {
    std::unique_lock<std::mutex> lock(FMutex);
    for (;;) {
        if (FQuit) {
            return;
        }
        if (!FDeadline) {
            FChanged.wait(lock);
            continue;
        }
        const auto deadline = *FDeadline;
        // A timeout alone proves nothing: Lift, a new Arm or the destructor may have taken the
        // mutex before the wait got it back. If so, the loop starts over.
        if (FChanged.wait_until(lock, deadline) == std::cv_status::timeout && FDeadline &&
            *FDeadline == deadline && !FQuit) {
            // Cleared first, so that one arming calls back once; unlocked, so that the callback
            // can neither block Arm nor deadlock by calling it.
            FDeadline.reset();
            lock.unlock();
            FOverdue();
            lock.lock();
        }
    }
}

void EndWithinTheBound(TEndCause cause) {
    ProgramClock().Arm(cause == TEndCause::Close);
}

void LiftTheBoundForTheUser() {
    ProgramClock().Lift();
}

}  // namespace pyramona
