#pragma once
// The one writer of the progress file: a thread of its own that writes every save of the count,
// the checkpoints on its own clock and the end's save, so that no other thread ever waits on the
// disk unless it chooses to, and then only as long as it says. Writes never overlap and never
// stack: a request made while a write is under way is served by one write after it, of the count
// reached then. Once the end's save has begun, nothing else is written. A save that another
// program holds up (EIniFileHeld: a scanner, a backup, a sync client with the file open) is
// tried again, with growing waits, within the bounds below.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "ProgressFile.h"
#include "WriterWake.h"

namespace pyramona {

class TProgressWriter {
  public:
    // The waits between the tries of a held save: short at first, as most holders let go within
    // a few milliseconds, doubling up to one a second, so that a holder that stays costs one
    // try (a flushed temporary file) a second and a letting go is seen within that second.
    static constexpr std::chrono::milliseconds kFirstRetryWait{25};
    static constexpr std::chrono::milliseconds kLongestRetryWait{1000};

    // Called on the writer's thread with the first failed checkpoint of a run of failures (a
    // held one once its tries are spent); a checkpoint that succeeds ends the run.
    using TCheckpointFailed = std::function<void(std::exception_ptr failure)>;
    // Writes a count, or throws what SaveCount throws: SaveCount itself, for the file it finds.
    using TSave = std::function<void(std::int64_t count)>;
    // Stops the count from changing, and returns once it no longer does (or has waited as long
    // as it may): called on the writer's thread.
    using TFreezeCount = std::function<void()>;

    // Starts the writer's thread for `count`, which must outlive the writer. `onDisk` is the
    // count the file holds, when known: a checkpoint writes only a count that differs from the
    // file's. A file that was there but could not be read (`unreadFile`) is never written over:
    // every save fails with "Unable to write to <it>" instead. The writer also makes a
    // checkpoint when `wakeFd`, if not -1, becomes readable (on POSIX, a session signal's pipe,
    // whose handler can wake nothing else; Windows takes -1 alone): `freezeCount` first, when
    // given, so that it writes the last count, even one the file holds, as the end's save would. It
    // only watches that descriptor, which must outlive it. Every write is made through `save`.
    // Throws std::system_error when no thread, or nothing to wait on, can be had.
    TProgressWriter(
        const std::atomic<std::int64_t>& count, std::optional<std::int64_t> onDisk,
        std::optional<std::filesystem::path> unreadFile, TCheckpointFailed checkpointFailed,
        int wakeFd = -1, TFreezeCount freezeCount = {},
        TSave save = [](std::int64_t count) { SaveCount(count); });
    // Ends the writer's thread, once a write under way is done. Not to be called on that thread.
    ~TProgressWriter();

    TProgressWriter(const TProgressWriter&) = delete;
    TProgressWriter& operator=(const TProgressWriter&) = delete;

    // Any thread; returns at once. From now on a checkpoint every `interval`, on the writer's
    // own clock, whatever any other thread is doing. A checkpoint held up by another program is
    // tried again until the next is due, and stops at once when the end's save is asked; only
    // then is its failure told.
    void StartCheckpoints(std::chrono::milliseconds interval);

    // Any thread: asks for a checkpoint now and waits for it at most `wait`. True once the file
    // holds the count reached at the call (written now or before); false when the wait ran out,
    // the checkpoint failed, or the end's save has begun. A write that outlasts the wait goes
    // on, on the writer's thread. Held up by another program, it is tried again as a clock's
    // checkpoint is, once the clock has started, else not.
    bool CheckpointNow(std::chrono::milliseconds wait);

    // Any thread: the end's save, of the count reached, after any write under way; nothing is
    // written after it. After the save at `wakeFd` it writes only a count that differs from the
    // file's: the session's end costs one write. The first call asks for it and waits until it is
    // written; a later one from another thread waits for that same save, and one from the thread of
    // the first call (an end inside the end) returns at once. A save held up by another program
    // is tried again until `retryUntil` (that of the first call), and then once more at it; the
    // retries of a checkpoint under way stop at once instead. Returns the save's failure, or
    // nothing.
    std::exception_ptr SaveAtEnd(std::chrono::steady_clock::time_point retryUntil);

  private:
    // Session: the save at `wakeFd`, a checkpoint written whether or not the file holds the
    // count, as the end's save would write it.
    enum class TRequest { None, Checkpoint, Session, End };

    // The writer's thread: waits for a request, the checkpoint clock or `wakeFd`, and writes.
    void Run();
    // Wakes the writer's thread from its wait. With FMutex held or not.
    void Wake();
    // Writes `count` (or fails for an unread file), with FMutex not held.
    std::exception_ptr Write(std::int64_t count) const;
    // The writer's thread, with FMutex held by `lock`, released while it writes and waits: writes
    // `count`, and while another program holds the file up, waits and writes the count reached
    // then, until `until`. A checkpoint's (`checkpoint`) stops at once when the end's save is
    // asked or the writer ends, and counts the checkpoints asked meanwhile into `tickets`.
    // Returns the last write's failure, or nothing; `count` is the count last written.
    std::exception_ptr WriteWhileHeld(std::unique_lock<std::mutex>& lock,
                                      std::chrono::steady_clock::time_point until, bool checkpoint,
                                      std::int64_t& count, std::uint64_t& tickets);

    const std::atomic<std::int64_t>& FCount;
    const std::optional<std::filesystem::path> FUnreadFile;
    const TCheckpointFailed FCheckpointFailed;
    const int FWakeFd;
    const TFreezeCount FFreezeCount;
    const TSave FSave;
    // What the writer's thread waits on, and `wakeFd` with it.
    TWriterWake FWake;

    // Guards everything below, and is the only lock the writer takes.
    std::mutex FMutex;
    // Told of every write done, for those who wait for one.
    std::condition_variable FWritten;
    std::optional<std::int64_t> FOnDisk;
    std::optional<std::chrono::milliseconds> FInterval;
    TRequest FRequest = TRequest::None;
    // Counts the checkpoints asked for and those done, so that a waiter knows its own is done.
    std::uint64_t FCheckpointsAsked = 0;
    std::uint64_t FCheckpointsDone = 0;
    bool FCheckpointFailing = false;
    bool FLastCheckpointFailed = false;
    // Set once the save at `wakeFd` is written: the end's save then writes only a count that
    // differs from it.
    bool FSessionSaved = false;
    // The end's save: asked for, by which thread, done, and how it went.
    bool FEndAsked = false;
    std::thread::id FEndAsker;
    std::chrono::steady_clock::time_point FEndRetryUntil;
    bool FEndDone = false;
    std::exception_ptr FEndFailure;
    bool FQuit = false;

    std::thread FThread;
};

}  // namespace pyramona
