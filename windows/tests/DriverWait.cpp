/*
 * Waits in short slices, so that messages keep flowing: WaitUntil tests its condition, lets
 * DispatchFor handle messages for 20 ms, and repeats until the condition holds or the deadline has
 * passed.
 */
#include "DriverWait.h"

#include <windows.h>

namespace pyramona::driver {

namespace {

void DispatchFor(std::chrono::milliseconds duration) {
    const auto deadline = std::chrono::steady_clock::now() + duration;
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return;
        }
        // Returns early when a message arrives; the loop then empties the queue and works out the
        // time left anew.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()), QS_ALLINPUT);
    }
}

}  // namespace

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the deadline, so even a timeout of 0 gets one look.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        DispatchFor(std::chrono::milliseconds(20));
    }
    return true;
}

void Pump(std::chrono::milliseconds duration) {
    DispatchFor(duration);
}

long long MillisecondsSince(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 since)
        .count();
}

}  // namespace pyramona::driver
