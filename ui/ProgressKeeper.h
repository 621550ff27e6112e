#pragma once
// Keeping the count reached on disk: the load at the start, a checkpoint every minute while the
// search runs, so that a power cut or a kill loses at most that minute, and the one save at the
// end, whichever way the end comes. Every decision on when to save is made here.

#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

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
    // started. To be made and used on the user interface thread only.
    explicit TProgressKeeper(const std::atomic<std::int64_t>& count,
                             std::chrono::milliseconds interval = kCheckpointInterval);

    // LoadCount, remembering the count on disk. Throws what LoadCount throws. After an
    // EIniFileError (a file that is there but could not be read) that file is never written
    // over in this run: checkpoints skip it and the end's save fails instead.
    std::int64_t Load();

    // From now on, every interval: Checkpoint.
    void StartCheckpoints();

    // Saves the count when it differs from the one on disk. Of a run of failed checkpoints,
    // only the first is shown, in the error box; a checkpoint that succeeds ends the run.
    void Checkpoint();

    // The end's save: only the first call saves; a later one, from any thread, returns once
    // that save is done. A failure is thrown (EIniFileError), for the event dispatch's error
    // box, only when the user closed the window; after a session signal, or with the display
    // gone, nobody may be there to answer a box, and it goes to standard error
    // ("pyramona: <message>").
    void SaveAtEnd(TEnd end);

  private:
    // SaveCount, unless the file could not be read; then EIniFileError "Unable to write to".
    void Save();

    const std::atomic<std::int64_t>& FCount;
    QTimer FCheckpointTimer;
    // The count as the file holds it, when known.
    std::optional<std::int64_t> FOnDisk;
    // The file that was there but could not be read, or nothing.
    std::optional<std::filesystem::path> FUnreadFile;
    bool FCheckpointFailing = false;
    std::recursive_mutex FEndMutex;
    bool FEndSaved = false;
};

}  // namespace pyramona
