/*
 * Gives every write of the count to one thread, started by the constructor. The public calls leave
 * a request in fields guarded by FMutex, wake that thread and, where they need the outcome, wait
 * on FWritten. Run takes the request, loads the count reached by then and writes it through
 * WriteWhileHeld, which releases the mutex for the write so that new requests can come in.
 * FRequest holds one request at a time: End replaces Session, and Session replaces Checkpoint,
 * never the other way round.
 */
#include "ProgressWriter.h"

#include <algorithm>
#include <utility>

#include "Errors.h"

namespace pyramona {
namespace {

using Clock = std::chrono::steady_clock;

bool HeldByAnother(const std::exception_ptr& failure) {
    if (failure == nullptr) {
        return false;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const EIniFileHeld&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

TProgressWriter::TProgressWriter(const std::atomic<std::int64_t>& count,
                                 std::optional<std::int64_t> onDisk,
                                 std::optional<std::filesystem::path> unreadFile,
                                 TCheckpointFailed checkpointFailed, int wakeFd,
                                 TFreezeCount freezeCount, TSave save)
    : FCount(count),
      FUnreadFile(std::move(unreadFile)),
      FCheckpointFailed(std::move(checkpointFailed)),
      FWakeFd(wakeFd),
      FFreezeCount(std::move(freezeCount)),
      FSave(std::move(save)),
      FWake(wakeFd),
      FOnDisk(onDisk) {
    // Started in the body, not in the initializer list, so that Run finds the members it uses
    // already built.
    FThread = std::thread([this] { Run(); });
}

TProgressWriter::~TProgressWriter() {
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        // Run looks at FQuit only when no request is pending and no checkpoint is due, so a save
        // asked for before is still tried.
        FQuit = true;
    }
    Wake();
    FThread.join();
}

void TProgressWriter::StartCheckpoints(std::chrono::milliseconds interval) {
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        FInterval = interval;
    }
    Wake();
}

bool TProgressWriter::CheckpointNow(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(FMutex);
    if (FEndAsked) {
        return false;
    }
    // If a write under way has taken tickets up to 3, this call gets 4; that write sets
    // FCheckpointsDone to 3, and the caller waits on for the next one.
    const std::uint64_t ticket = ++FCheckpointsAsked;
    if (FRequest == TRequest::None) {
        FRequest = TRequest::Checkpoint;
    }
    Wake();
    const bool done =
        FWritten.wait_for(lock, wait, [&] { return FCheckpointsDone >= ticket || FEndAsked; });
    return done && FCheckpointsDone >= ticket && !FLastCheckpointFailed;
}

std::exception_ptr TProgressWriter::SaveAtEnd(Clock::time_point retryUntil) {
    std::unique_lock<std::mutex> lock(FMutex);
    if (FEndAsked) {
        if (FEndAsker != std::this_thread::get_id()) {
            FWritten.wait(lock, [this] { return FEndDone; });
        }
        return nullptr;
    }
    // End overwrites a pending checkpoint. Its waiter then gets false, as the end's save leaves
    // FCheckpointsDone alone.
    FEndAsked = true;
    FEndAsker = std::this_thread::get_id();
    FEndRetryUntil = retryUntil;
    FRequest = TRequest::End;
    Wake();
    FWritten.wait(lock, [this] { return FEndDone; });
    return FEndFailure;
}

void TProgressWriter::Wake() {
    FWake.Wake();
}

// Exceptions become values here, since one that escaped the thread would terminate the process.
// The unread file's error is not an EIniFileHeld, so it is not retried.
std::exception_ptr TProgressWriter::Write(std::int64_t count) const {
    try {
        if (FUnreadFile) {
            throw EIniFileError("Unable to write to " + FUnreadFile->string());
        }
        FSave(count);
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

std::exception_ptr TProgressWriter::WriteWhileHeld(std::unique_lock<std::mutex>& lock,
                                                   Clock::time_point until, bool checkpoint,
                                                   std::int64_t& count, std::uint64_t& tickets) {
    const auto stopped = [&] { return checkpoint && (FRequest == TRequest::End || FQuit); };
    // With `until` 100 ms away and quick writes, the tries come at about 0, 25, 75 and 100 ms: the
    // third wait is cut from 100 ms to the 25 left, and the last try returns whatever it gets.
    std::chrono::milliseconds wait = kFirstRetryWait;
    for (;;) {
        lock.unlock();
        std::exception_ptr failure = Write(count);
        lock.lock();
        const Clock::time_point now = Clock::now();
        if (!HeldByAnother(failure) || now >= until || stopped()) {
            return failure;
        }
        // Woken early (a checkpoint asked, a wake left from before), it waits on: only the end's
        // save or the writer's end cut a checkpoint's wait short.
        const Clock::time_point retryAt = now + std::min<Clock::duration>(wait, until - now);
        while (!stopped() && Clock::now() < retryAt) {
            lock.unlock();
            // Rounded up, so that a remainder below 1 ms does not become a wait of 0 and a busy
            // loop. The descriptor is not watched here; Run takes up its signal after the write.
            FWake.Wait(std::chrono::ceil<std::chrono::milliseconds>(retryAt - Clock::now()), false);
            lock.lock();
        }
        if (stopped()) {
            return failure;
        }
        wait = std::min(wait * 2, kLongestRetryWait);
        count = FCount.load(std::memory_order_relaxed);
        if (checkpoint) {
            // The next try serves every checkpoint asked so far.
            tickets = FCheckpointsAsked;
            if (FRequest == TRequest::Checkpoint) {
                FRequest = TRequest::None;
            }
        }
    }
}

void TProgressWriter::Run() {
    // When the next checkpoint is due; never, until checkpoints are started.
    constexpr Clock::time_point kNever = Clock::time_point::max();
    Clock::time_point nextCheckpoint = kNever;
    bool watchWakeFd = FWakeFd >= 0;
    std::unique_lock<std::mutex> lock(FMutex);
    for (;;) {
        if (FInterval && nextCheckpoint == kNever) {
            nextCheckpoint = Clock::now() + *FInterval;
        }
        const bool due = nextCheckpoint != kNever && Clock::now() >= nextCheckpoint;
        if (FRequest == TRequest::None && !due) {
            if (FQuit) {
                return;
            }
            std::optional<std::chrono::milliseconds> timeout;
            if (nextCheckpoint != kNever) {
                timeout = std::max(
                    std::chrono::ceil<std::chrono::milliseconds>(nextCheckpoint - Clock::now()),
                    std::chrono::milliseconds(0));
            }
            lock.unlock();
            const bool signalled = FWake.Wait(timeout, watchWakeFd);
            lock.lock();
            // The signal's pipe stays readable once it has been written: it is watched no more.
            if (signalled) {
                watchWakeFd = false;
                if (FFreezeCount) {
                    // Freezing may take a while, and other threads need FMutex meanwhile. One of
                    // them may ask for the end in this gap, hence the test before Session is set.
                    lock.unlock();
                    FFreezeCount();
                    lock.lock();
                }
                if (FRequest != TRequest::End) {
                    FRequest = TRequest::Session;
                }
            }
            continue;
        }
        if (FEndDone) {
            // Nothing is written after the end's save.
            FRequest = TRequest::None;
            nextCheckpoint = kNever;
            FInterval.reset();
            continue;
        }
        const bool end = FRequest == TRequest::End;
        const bool session = FRequest == TRequest::Session;
        FRequest = TRequest::None;
        if (due) {
            // Counted from now, not from the missed time: with a 10 s interval, a checkpoint due
            // at 10 s but seen at 13 s is followed by one at 23 s, with no burst to catch up.
            nextCheckpoint = Clock::now() + *FInterval;
        }
        std::uint64_t tickets = FCheckpointsAsked;
        std::int64_t count = FCount.load(std::memory_order_relaxed);
        // Without a session's save, the end writes even a count that FOnDisk already shows.
        if (end && FSessionSaved && FOnDisk == count) {
            // The session's save wrote the last count already.
            FEndDone = true;
        } else if (end) {
            std::exception_ptr failure =
                WriteWhileHeld(lock, FEndRetryUntil, false, count, tickets);
            if (failure == nullptr) {
                FOnDisk = count;
            }
            FEndFailure = std::move(failure);
            FEndDone = true;
        } else if (FUnreadFile || (FOnDisk == count && !session)) {
            // Nothing to write: a file that could not be read, or one that holds the count.
            FLastCheckpointFailed = FUnreadFile.has_value();
            // The tickets count as done without a write: with 7 on disk and 7 reached,
            // CheckpointNow returns true.
            FCheckpointsDone = tickets;
        } else {
            // Held up, it is tried again until the next checkpoint is due; with no clock, not.
            const Clock::time_point retryUntil =
                nextCheckpoint == kNever ? Clock::now() : nextCheckpoint;
            const std::exception_ptr failure =
                WriteWhileHeld(lock, retryUntil, true, count, tickets);
            FLastCheckpointFailed = failure != nullptr;
            FCheckpointsDone = tickets;
            if (failure == nullptr) {
                // A retry may have written a later count than the one loaded above. After a
                // failure FOnDisk keeps its old value, so the next checkpoint tries again.
                FOnDisk = count;
                FSessionSaved = FSessionSaved || session;
                FCheckpointFailing = false;
            } else if (FRequest == TRequest::End || FQuit) {
                // Cut short by the end, whose own save tells how it went.
            } else if (!std::exchange(FCheckpointFailing, true)) {
                // Only the first failure of a run gets here: fail, fail, success, fail makes two
                // calls. The mutex is released so that the callback does not block other threads'
                // requests.
                lock.unlock();
                FCheckpointFailed(failure);
                lock.lock();
            }
        }
        FWritten.notify_all();
    }
}

}  // namespace pyramona
