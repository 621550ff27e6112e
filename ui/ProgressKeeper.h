#pragma once
// Keeping the count reached on disk: the load at the start, a checkpoint every minute while the
// search runs, so that a power cut or a kill loses at most that minute, and the one save at the
// end, whichever way the end comes. Every decision on when to save is made here.
//
// Checkpoints are written on a thread of their own, so that a slow or hung disk never holds up
// the window. Every write of the count is made under one lock: there is never more than one
// writer, and the end's save comes after any checkpoint still being written.

#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

namespace pyramona {

// What ended the program, as the end's save is told it.
enum class TEnd {
    WindowGone,   // the main window is destroyed: closed by the user, or after a session signal
    DisplayGone,  // the display connection broke, and Qt ends the process itself
};

class TProgressKeeper {
  public:
    static constexpr std::chrono::milliseconds kCheckpointInterval = std::chrono::seconds(60);

    // Keeps `count`, which must outlive the keeper, with a checkpoint every `interval` once
    // started. To be made, used and destroyed on the user interface thread, but for SaveAtEnd
    // and SaveAtAbnormalEnd. The newest keeper is the one SaveAtAbnormalEnd saves.
    explicit TProgressKeeper(const std::atomic<std::int64_t>& count,
                             std::chrono::milliseconds interval = kCheckpointInterval);
    // Waits for a checkpoint still being written, and for a SaveAtAbnormalEnd of this keeper
    // that another thread has begun.
    ~TProgressKeeper();

    TProgressKeeper(const TProgressKeeper&) = delete;
    TProgressKeeper& operator=(const TProgressKeeper&) = delete;

    // LoadCount, remembering the count on disk. Throws what LoadCount throws. After an
    // EIniFileError (a file that is there but could not be read) that file is never written
    // over in this run: checkpoints skip it and the end's save fails instead.
    std::int64_t Load();

    // From now on, every interval: Checkpoint.
    void StartCheckpoints();

    // Starts writing the count on a thread of its own, and returns at once, when it differs
    // from the one on disk; does nothing while an earlier checkpoint is still being written, or
    // once the end's save has begun. Of a run of failed checkpoints, only the first is shown, in
    // the error box, on the user interface thread; a checkpoint that succeeds ends the run.
    void Checkpoint();

    // The end's save: only the first call saves, once any checkpoint still being written is
    // done; a later one, from any thread, returns once that save is done. No checkpoint starts
    // after it. A failure is thrown (EIniFileError), for the event dispatch's error box, only
    // when the user closed the window; after a session signal, or with the display gone,
    // nobody may be there to answer a box, and it goes to standard error ("pyramona: <message>").
    void SaveAtEnd(TEnd end);

    // SaveAtEnd(TEnd::DisplayGone) of the newest keeper that still exists, if any: from any
    // thread, at an end that Qt or GTK makes itself.
    static void SaveAtAbnormalEnd();

    // The newest keeper's count written now, as a checkpoint writes it, but waiting for the
    // write, from any thread: for the moment before Qt tries to reconnect to a compositor that
    // went, as it ends the process at once should that fail. Does nothing when there is no
    // keeper, the file could not be read, or the end's save has begun. A failure is shown as
    // a failed checkpoint's.
    static void SaveBeforeReconnect();

  private:
    // Writes `count` as a checkpoint does, under FWriteMutex: on the checkpoint's own thread,
    // or for SaveBeforeReconnect. Nothing for a file that could not be read, or once the end's
    // save has begun.
    void WriteAsCheckpoint(std::int64_t count);
    // A failed checkpoint: shown in the error box, on the user interface thread, unless the
    // run of failures it belongs to has been shown already. With FStateMutex held.
    void CheckpointFailed(std::exception_ptr failure);
    // SaveCount, unless the file could not be read; then EIniFileError "Unable to write to".
    // To be called with FWriteMutex held.
    void Save();

    const std::atomic<std::int64_t>& FCount;
    QTimer FCheckpointTimer;
    // The file that was there but could not be read, or nothing. Set by Load only.
    std::optional<std::filesystem::path> FUnreadFile;

    // Held for every write of the count.
    std::mutex FWriteMutex;
    // Guards the four below.
    std::mutex FStateMutex;
    // The count as the file holds it, when known.
    std::optional<std::int64_t> FOnDisk;
    bool FCheckpointFailing = false;
    bool FCheckpointWriting = false;
    bool FEndBegun = false;
    // The thread of the latest checkpoint, if any: joined before the next one and at the end.
    std::thread FCheckpointThread;

    std::recursive_mutex FEndMutex;
    bool FEndSaved = false;
};

}  // namespace pyramona
