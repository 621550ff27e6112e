#pragma once
// Keeping the count reached on disk, the same rules in both programs: the load at the start, a
// checkpoint every minute while the search runs, so that a power cut or a kill loses at most that
// minute, a checkpoint at once before a compositor is reconnected to, and one save at the end,
// whichever way the end comes: at the session's end the search stops and the count it reached
// is saved at once, which a later end's save then need not write again. Every decision on when
// to save, and on where a failure is told, is made here; every write is made by the one
// TProgressWriter, on its own thread, so that the window never waits on the disk while it is up.
// What differs between the systems (how the window's thread is woken, how a session's end
// arrives) each program hands in as TKeeperMechanisms.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

#include "Bounds.h"
#include "ProgressWriter.h"

namespace pyramona {

// What ended the program, as the end's save is told it.
enum class TEnd {
    WindowGone,   // the main window is destroyed: closed by the user, or after a session's end
    SessionEnd,   // the session ends, and the system ends the process once this save returns
    DisplayGone,  // the display connection broke, and the toolkit ends the process itself
};

// Shows a failure to the user (the window's error box); on the window's thread.
using TShowFailure = std::function<void(const std::exception& failure)>;
// Stops the search that changes the count and waits at most `wait` for it to have stopped.
using TStopSearch = std::function<void(std::chrono::milliseconds wait)>;

// Each system's means for the keeper.
struct TKeeperMechanisms {
    // From the writer's thread: has the window's thread call ShowFailedCheckpoint soon, without
    // waiting for it. Without it, a failed checkpoint goes to standard error.
    std::function<void()> wake;
    // A descriptor that becomes readable at a session's end that comes as a signal (POSIX), so
    // that the writer saves at once, whatever the window's thread does; -1 where the session's
    // end comes to the window (Windows' WM_ENDSESSION, SaveAtEnd(TEnd::SessionEnd)).
    int sessionSignalFd = -1;
    // True once a session's end has come by sessionSignalFd's way; any thread.
    std::function<bool()> sessionEnded;
    // Every write of the count, on the writer's thread: SaveCount, unless a test holds it up or
    // fails it.
    TProgressWriter::TSave save = [](std::int64_t count) { SaveCount(count); };
};

class TProgressKeeper {
  public:
    static constexpr std::chrono::milliseconds kCheckpointInterval = pyramona::kCheckpointInterval;
    static constexpr std::chrono::milliseconds kReconnectWait = pyramona::kReconnectWait;
    static constexpr std::chrono::milliseconds kSearchStopWait = pyramona::kSearchStopWait;

    // Keeps `count`, which must outlive the keeper, with a checkpoint every `interval` once
    // started; a failed checkpoint is shown through `showFailure` on the window's thread. At a
    // session's end the search is stopped through `stopSearch`, and the count it reached saved
    // at once, so that the end's save has nothing new to write. Made and destroyed on the
    // window's thread; the keeper made last, while it exists, is the one the static functions
    // below save (the program has one at a time).
    TProgressKeeper(const std::atomic<std::int64_t>& count, std::chrono::milliseconds interval,
                    TShowFailure showFailure, TStopSearch stopSearch,
                    TKeeperMechanisms mechanisms = {});
    // Waits for a write under way, and for a save of this keeper's that another thread is
    // making through the static functions below; no callback comes after it.
    ~TProgressKeeper();

    TProgressKeeper(const TProgressKeeper&) = delete;
    TProgressKeeper& operator=(const TProgressKeeper&) = delete;

    // On the window's thread, once, before the window is shown: LoadCount, and the writer
    // started with the count on disk. Throws what LoadCount throws. After an EIniFileError (a
    // file that is there but could not be read) that file is never written over in this run:
    // checkpoints skip it and the end's save fails instead.
    std::int64_t Load();

    // From now on, every interval, on the writer's own clock: a checkpoint of the count, when it
    // differs from the file's. Of a run of failed checkpoints, only the first is shown, on the
    // window's thread (on standard error once the session has ended); a checkpoint that
    // succeeds ends the run.
    void StartCheckpoints();

    // The end's save, from any thread: waits for a write under way, then for the count reached
    // to be written; nothing is written after it. A file another program holds is tried again
    // until kEndSaveRetry after `endBegan`, the moment the end began (the call, unless the
    // system knows it began earlier). Only the first call saves; a later one from
    // another thread returns once that save is done. At TEnd::SessionEnd the search is stopped
    // first, waited for at most kSearchStopWait. A failure is thrown (EIniFileError), for the
    // error box, only when the user closed the window; after a session's end, or with the
    // display gone, nobody may be there to answer a box, and it goes to standard error
    // ("pyramona: <message>").
    void SaveAtEnd(TEnd end, std::chrono::steady_clock::time_point endBegan =
                                 std::chrono::steady_clock::now());

    // On the window's thread, when woken: shows the failed checkpoint waiting, if any (on
    // standard error once the session has ended).
    void ShowFailedCheckpoint();

    // SaveAtEnd(TEnd::DisplayGone) of the keeper made last, unless it is gone: from any thread,
    // at an end that the toolkit makes itself. Waits as SaveAtEnd does.
    static void SaveAtAbnormalEnd();

    // From any thread, for the moment before Qt tries to reconnect to a compositor that went (it
    // ends the process at once should that fail): that keeper's writer makes a checkpoint
    // now, waited for at most kReconnectWait (the write goes on after that on the writer's
    // thread). Does nothing when the keeper made last is gone, or once the end's save has
    // begun. A failure is shown as a failed checkpoint's.
    static void SaveBeforeReconnect();

  private:
    // True once the session has ended, whichever way it came: no box is shown from then on.
    [[nodiscard]] bool SessionEnded() const;
    // A failed checkpoint from the writer's thread: kept for the window's thread and woken for.
    void CheckpointFailed(std::exception_ptr failure);

    const std::atomic<std::int64_t>& FCount;
    const std::chrono::milliseconds FInterval;
    const TShowFailure FShowFailure;
    const TStopSearch FStopSearch;
    const TKeeperMechanisms FMechanisms;
    std::atomic<bool> FSessionEnded{false};
    // Guards FFailedCheckpoint, set on the writer's thread and taken on the window's.
    std::mutex FFailedMutex;
    std::exception_ptr FFailedCheckpoint;
    // From Load on; declared last, so that its thread ends before the fields above go.
    std::unique_ptr<TProgressWriter> FWriter;
};

}  // namespace pyramona
