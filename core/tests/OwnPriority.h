#pragma once
// The calling thread's place in the system's scheduling, for tests of LowerOwnPriority: the
// scheduling policy on Linux, the thread priority on Windows.

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

namespace pyramona::test_support {

#ifdef _WIN32
inline int OwnPriority() {
    return GetThreadPriority(GetCurrentThread());
}
inline constexpr int kLoweredPriority = THREAD_PRIORITY_IDLE;
#else
inline int OwnPriority() {
    return sched_getscheduler(0);
}
inline constexpr int kLoweredPriority = SCHED_IDLE;
#endif

}  // namespace pyramona::test_support
