#pragma once
// Keeping the count reached on disk: the load at the start, a checkpoint every minute while the
// search runs, so that a power cut or a killed process loses at most that minute, and one save
// at the end, whichever way the end comes: at the session's end the search stops and the count
// it reached is saved before Windows ends the process. Every decision on when to save is made
// here; every write is made by the one TProgressWriter, on its own thread, so that the window's
// thread never waits on the disk while the window is up.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

#include "ProgressWriter.h"

namespace pyramona {

class TProgressKeeper {
  public:
    static constexpr std::chrono::milliseconds kCheckpointInterval = std::chrono::seconds(60);
    // How long the save at the session's end waits for the search to stop, so that it writes the
    // last count: a search at idle priority may not run at all on a busy machine, and Windows
    // gives the whole end 5 s.
    static constexpr std::chrono::milliseconds kSearchStopWait{250};

    // Shows a failure to the user (the window's error box); on the window's thread.
    using TShowFailure = std::function<void(const std::exception& failure)>;
    // From the writer's thread: has the window's thread call ShowFailedCheckpoint soon, without
    // waiting for it (a message posted to the window).
    using TWake = std::function<void()>;
    // Stops the search that changes the count and waits at most `wait` for it to have stopped.
    using TStopSearch = std::function<void(std::chrono::milliseconds wait)>;

    // Keeps `count`, which must outlive the keeper, with a checkpoint every `interval` once
    // started. A failed checkpoint is shown through `showFailure` on the window's thread, once
    // `wake` has had it call ShowFailedCheckpoint. Made and destroyed on the window's thread.
    TProgressKeeper(const std::atomic<std::int64_t>& count, std::chrono::milliseconds interval,
                    TShowFailure showFailure, TWake wake, TStopSearch stopSearch);
    // Waits for a write under way; no callback comes after it.
    ~TProgressKeeper();

    TProgressKeeper(const TProgressKeeper&) = delete;
    TProgressKeeper& operator=(const TProgressKeeper&) = delete;

    // On the window's thread, once, before the window is shown: LoadCount, and the writer
    // started with the count on disk. Throws what LoadCount throws. After an EIniFileError (a
    // file that is there but could not be read) that file is never written over in this run:
    // checkpoints skip it and the end's save fails instead.
    std::int64_t Load();

    // From now on, every interval, on the writer's own clock: a checkpoint of the count, when it
    // differs from the file's. Of a run of failed checkpoints only the first is shown.
    void StartCheckpoints();

    // On the window's thread, when the user has closed the window: the end's save of the count
    // reached, after any write under way; nothing is written after it. Waits until it is
    // written (held up by another program, until TProgressWriter::kEndRetryFor after
    // `endBegan`, when the user closed it), and throws its failure (EIniFileError) for the error
    // box.
    void SaveAtEnd(std::chrono::steady_clock::time_point endBegan);

    // On the window's thread, when the session ends (WM_ENDSESSION): stops the search, waiting
    // for it at most kSearchStopWait, and waits until the writer has saved the count it reached
    // (held up by another program, until TProgressWriter::kEndRetryFor after the call).
    // A failure is not shown, nor any failed checkpoint after it: nobody may be there to answer
    // a box, and Windows ends the process.
    void SaveAtSessionEnd() noexcept;

    // On the window's thread, when woken: shows the failed checkpoint waiting, if any.
    void ShowFailedCheckpoint();

  private:
    const std::atomic<std::int64_t>& FCount;
    const std::chrono::milliseconds FInterval;
    const TShowFailure FShowFailure;
    const TWake FWake;
    const TStopSearch FStopSearch;
    std::atomic<bool> FSessionEnded{false};
    // Guards FFailedCheckpoint, set on the writer's thread and taken on the window's.
    std::mutex FFailedMutex;
    std::exception_ptr FFailedCheckpoint;
    // From Load on; declared last, so that its thread ends before the fields above go.
    std::unique_ptr<TProgressWriter> FWriter;
};

}  // namespace pyramona
