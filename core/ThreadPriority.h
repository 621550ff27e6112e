#pragma once
// The one thing about the worker's thread that differs between the systems: how it steps out of
// every other program's way.

namespace pyramona {

// Puts the calling thread, and only it, where it runs only when no ordinary thread wants the
// processor, the way a thread one step below normal does under strict priority scheduling:
// Linux's idle scheduling policy (SCHED_IDLE), Windows' idle thread priority
// (THREAD_PRIORITY_IDLE). Where that cannot be set, the thread runs on as it was. On the thread
// it is for; returns at once.
void LowerOwnPriority();

}  // namespace pyramona
