#pragma once
// One run of the real program from a directory of its own, holding a copy of the executable
// and, when given, a prepared "work.ini".

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "OtherUser.h"
#include "TemporaryDirectory.h"

namespace pyramona::test_support {

class TProgramRun {
  public:
    // Copies `executable` into a new temporary directory that every user may enter, with
    // `workIni` beside it unless nothing is given, and starts it there on the xcb platform, on
    // the X display `display` (DISPLAY's when empty), as `user` when given (with its home as
    // HOME and XDG_RUNTIME_DIR, and none of this user's other XDG folders). Then each entry of
    // `environment`, "NAME=value" or "NAME" alone, sets or removes that variable.
    TProgramRun(const std::filesystem::path& executable, const std::optional<std::string>& workIni,
                const std::string& display = {}, const TOtherUser* user = nullptr,
                std::vector<std::string> environment = {});
    // Starts `first`'s copy once more, from the same directory and on the same display, as
    // `user` when given; the directory stays `first`'s.
    struct TSameFolderAs {
        const TProgramRun& first;
        const TOtherUser* user = nullptr;
    };
    explicit TProgramRun(TSameFolderAs same);
    // Kills the program if it still runs; then the directory goes, if this run made it.
    ~TProgramRun();
    TProgramRun(const TProgramRun&) = delete;
    TProgramRun& operator=(const TProgramRun&) = delete;

    pid_t Pid() const { return FPid; }
    std::filesystem::path WorkIni() const { return FDirectory / "work.ini"; }
    std::string StoredText() const;

    void Signal(int signal) const;

    // The processor time the search has had, while it runs (the program then has a thread
    // under the idle policy); nothing while it does not.
    std::optional<std::chrono::nanoseconds> SearchTime() const;
    bool SearchRunning() const { return SearchTime().has_value(); }

    // Waits until the search runs and has had enough processor time to have tested counts
    // beyond the first; false when that did not happen within `timeout`. The search gives way
    // to every other program, so on a busy machine that may take a while.
    bool WaitForSearch(std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

    // Waits for the program to end: its exit status as waitpid gives it, or nothing when it
    // still runs after `timeout`.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // What the program wrote to its standard error so far.
    std::string ErrorOutput() const;

  private:
    void Start(const TOtherUser* user);

    // Only a first start makes, and later removes, the directory.
    std::optional<TTemporaryDirectory> FOwnDirectory;
    std::filesystem::path FDirectory;
    std::filesystem::path FExecutable;
    std::filesystem::path FErrorOutput;
    std::string FDisplay;
    std::vector<std::string> FEnvironment;
    pid_t FPid = -1;
    bool FEnded = false;
};

}  // namespace pyramona::test_support
