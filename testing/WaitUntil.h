#pragma once
// Waiting in tests on a condition, bounded in time, instead of sleeping for a fixed while.

#include <chrono>
#include <thread>

namespace pyramona::test_support {

// Polls `condition` every few milliseconds until it holds or `timeout` has passed; returns
// whether it held.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace pyramona::test_support
