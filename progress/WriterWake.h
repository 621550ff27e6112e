#pragma once
// How the writer's thread waits, and is woken: the one step of TProgressWriter that differs
// between the systems (posix/, windows/). Used by ProgressWriter.cpp alone.

#include <chrono>
#include <memory>
#include <optional>

namespace pyramona {

class TWriterWake {
  public:
    // `watchedFd`, when not -1, is a descriptor whose becoming readable ends a wait too (a
    // session signal's pipe), where the system has such descriptors; a system without them
    // takes -1 alone. Throws std::system_error when the system gives nothing to wait on.
    explicit TWriterWake(int watchedFd);
    ~TWriterWake();

    TWriterWake(const TWriterWake&) = delete;
    TWriterWake& operator=(const TWriterWake&) = delete;

    // Any thread, returns at once: ends the wait under way, or the next one.
    void Wake();

    // The writer's thread: waits until Wake, until `watchedFd` is readable (when `watch`), or
    // for `timeout` (nothing: no end). True when it was `watchedFd` that ended it.
    bool Wait(std::optional<std::chrono::milliseconds> timeout, bool watch);

  private:
    // What the thread waits on, as each system has it.
    struct TWaitable;

    const int FWatchedFd;
    const std::unique_ptr<TWaitable> FWaitable;
};

}  // namespace pyramona
