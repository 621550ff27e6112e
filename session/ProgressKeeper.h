#pragma once
// Keeping the count reached on disk: the load at the start, a checkpoint every minute while the
// search runs, so that a power cut or a kill loses at most that minute, a checkpoint at once
// before a compositor is reconnected to, and one save at the end, whichever way the end comes: at
// a session signal the search stops and its count is saved at once, which the end's save then
// need not write again. Every decision on when to save is made here; every write is
// made by the one TProgressWriter, on its own thread, so that the window never waits on the disk.

#include <QObject>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "ProgressWriter.h"

namespace pyramona {

// What ended the program, as the end's save is told it.
enum class TEnd {
    WindowGone,   // the main window is destroyed: closed by the user, or after a session signal
    DisplayGone,  // the display connection broke, and Qt ends the process itself
};

class TProgressKeeper {
  public:
    static constexpr std::chrono::milliseconds kCheckpointInterval = std::chrono::seconds(60);
    // How long the save before a reconnect is waited for: Qt ends the process at once should
    // the reconnect fail, and the window's thread must not wait on a slow disk for long.
    static constexpr std::chrono::milliseconds kReconnectWait{200};

    // How long the save at a session signal waits for the search to stop, so that it writes the
    // last count: a search at the idle policy may not run at all on a busy machine.
    static constexpr std::chrono::milliseconds kSearchStopWait{250};

    // Shows a failure to the user (the window's error box); on the user interface thread.
    using TShowFailure = std::function<void(const std::exception& failure)>;
    // Stops the search that changes the count and waits at most `wait` for it to have stopped;
    // called on the writer's thread.
    using TStopSearch = std::function<void(std::chrono::milliseconds wait)>;

    // Keeps `count`, which must outlive the keeper, with a checkpoint every `interval` once
    // started; a failed checkpoint is shown through `showFailure`. At a session signal the
    // search is stopped through `stopSearch`, and the count it reached saved at once, so that
    // the end's save has nothing new to write. Made and destroyed on the user interface thread; the
    // keeper made last, while it exists, is the one the static functions below save (the program
    // has one at a time).
    TProgressKeeper(const std::atomic<std::int64_t>& count, std::chrono::milliseconds interval,
                    TShowFailure showFailure, TStopSearch stopSearch);
    // Waits for a write under way, and for a save of this keeper's that another thread is
    // making through the static functions below.
    ~TProgressKeeper();

    TProgressKeeper(const TProgressKeeper&) = delete;
    TProgressKeeper& operator=(const TProgressKeeper&) = delete;

    // On the user interface thread, once, before the window is shown: LoadCount, and the writer
    // started with the count on disk. Throws what LoadCount throws. After an EIniFileError (a
    // file that is there but could not be read) that file is never written over in this run:
    // checkpoints skip it and the end's save fails instead. A session signal from now on stops
    // the search and has the count reached saved at once, on the writer's thread.
    std::int64_t Load();

    // From now on, every interval, on the writer's own clock: a checkpoint of the count, when it
    // differs from the file's. Of a run of failed checkpoints, only the first is shown, through
    // showFailure, on the user interface thread (on standard error once the session has ended);
    // a checkpoint that succeeds ends the run.
    void StartCheckpoints();

    // The end's save, from any thread: waits for a write under way, then for the count reached
    // to be written (held up by another program, for at most TProgressWriter::kEndRetryFor from
    // the call); nothing is written after it. Only the first call saves; a later one from
    // another thread returns once that save is done. A failure is thrown (EIniFileError), for
    // the event dispatch's error box, only when the user closed the window; after a session
    // signal, or with the display gone, nobody may be there to answer a box, and it goes to
    // standard error ("pyramona: <message>").
    void SaveAtEnd(TEnd end);

    // SaveAtEnd(TEnd::DisplayGone) of the keeper made last, unless it is gone: from any thread,
    // at an end that Qt or GTK makes itself. Waits as SaveAtEnd does.
    static void SaveAtAbnormalEnd();

    // From any thread, for the moment before Qt tries to reconnect to a compositor that went (it
    // ends the process at once should that fail): that keeper's writer makes a checkpoint
    // now, waited for at most kReconnectWait (the write goes on after that on the writer's
    // thread). Does nothing when the keeper made last is gone, or once the end's save has
    // begun. A failure is shown as a failed checkpoint's.
    static void SaveBeforeReconnect();

  private:
    const std::atomic<std::int64_t>& FCount;
    const std::chrono::milliseconds FInterval;
    const TShowFailure FShowFailure;
    const TStopSearch FStopSearch;
    // Lives on the user interface thread: the failed checkpoints' boxes are queued to it.
    QObject FBoxes;
    // From Load on.
    std::unique_ptr<TProgressWriter> FWriter;
};

}  // namespace pyramona
