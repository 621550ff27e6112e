#pragma once
// The owner's side of a hand-over in tests: what the worker posts is queued here, and the test
// thread, standing in for the user interface thread, takes it and runs it when it chooses.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "HandOver.h"

namespace pyramona::test_support {

class TOwnerQueue {
  public:
    THandOver::TPost Post() {
        return [this](std::function<void()> fn) {
            std::lock_guard lock(FMutex);
            FPosted.push_back(std::move(fn));
            FChanged.notify_all();
        };
    }

    // The next posted function, or nothing when none arrives within `timeout`.
    std::optional<std::function<void()>> Take(std::chrono::milliseconds timeout) {
        std::unique_lock lock(FMutex);
        if (!FChanged.wait_for(lock, timeout, [this] { return !FPosted.empty(); })) {
            return std::nullopt;
        }
        auto fn = std::move(FPosted.front());
        FPosted.pop_front();
        return fn;
    }

    std::size_t Pending() {
        std::lock_guard lock(FMutex);
        return FPosted.size();
    }

  private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<std::function<void()>> FPosted;
};

}  // namespace pyramona::test_support
