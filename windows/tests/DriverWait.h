#pragma once
// Bounded waits of the test driver. Every wait dispatches the driver's own messages, so that a
// window of the driver's never holds up the messages another program sends it (activation
// changes, the end of a session).

#include <chrono>
#include <functional>

namespace pyramona::driver {

// On the driver's thread: calls `done` every 20 ms, dispatching this thread's messages between
// calls, until it returns true or `timeout` has passed; returns whether it did.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// On the driver's thread: dispatches this thread's messages for `duration`.
void Pump(std::chrono::milliseconds duration);

// Milliseconds from `since` to now, on the steady clock.
long long MillisecondsSince(std::chrono::steady_clock::time_point since);

}  // namespace pyramona::driver
