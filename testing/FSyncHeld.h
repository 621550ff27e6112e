#pragma once
// Holds up every fsync the progress file makes, of the file and of its folder, as a slow or hung
// disk does, until the test lets them go (or, so that a program that waits for it on the test's
// own thread fails rather than hangs, 20 s have passed).

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "SystemCalls.h"

namespace pyramona::test_support {

class TFSyncHeld : public TSystemCalls {
  public:
    TFSyncHeld() { UseSystemCalls(this); }
    ~TFSyncHeld() override {
        Release();
        UseSystemCalls(nullptr);
    }
    int Before(TSystemCall call) override {
        if (call != TSystemCall::FSync) {
            return 0;
        }
        std::unique_lock<std::mutex> lock(FMutex);
        ++FHeld;
        FChanged.notify_all();
        FChanged.wait_for(lock, std::chrono::seconds(20), [this] { return FReleased; });
        return 0;
    }
    // The number of fsync calls that have come so far.
    int Held() {
        const std::lock_guard<std::mutex> lock(FMutex);
        return FHeld;
    }
    void Release() {
        const std::lock_guard<std::mutex> lock(FMutex);
        FReleased = true;
        FChanged.notify_all();
    }

  private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    int FHeld = 0;
    bool FReleased = false;
};

}  // namespace pyramona::test_support
