#pragma once
// The owner's side of a hand-over in tests: the worker's wake-ups are counted here, and the
// test thread, standing in for the user interface thread, takes each one and then runs what
// waits when it chooses.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "HandOver.h"

namespace pyramona::test_support {

class TOwnerQueue {
  public:
    THandOver::TWake Wake() {
        return [this] {
            std::lock_guard lock(FMutex);
            ++FWakes;
            FChanged.notify_all();
        };
    }

    // Takes the next wake-up; false when none arrives within `timeout`.
    bool Take(std::chrono::milliseconds timeout) {
        std::unique_lock lock(FMutex);
        if (!FChanged.wait_for(lock, timeout, [this] { return FWakes > 0; })) {
            return false;
        }
        --FWakes;
        return true;
    }

    // Wake-ups not taken yet.
    std::size_t Pending() {
        std::lock_guard lock(FMutex);
        return FWakes;
    }

  private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::size_t FWakes = 0;
};

}  // namespace pyramona::test_support
