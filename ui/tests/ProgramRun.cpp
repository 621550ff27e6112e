/*
 * Runs a copy of the program in a folder of its own and lets a test watch it from outside. Both
 * constructors end in Start, which builds the child's environment, sends its error output to a
 * file and launches it, as the test's user or as another one. The waiting methods then poll the
 * child by FPid, and FEnded records that it has been reaped, which decides whether the destructor
 * still has to kill it.
 */
#include "ProgramRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <vector>

#include "FileBytes.h"
#include "TaskStat.h"
#include "WaitUntil.h"

extern char** environ;

namespace pyramona::test_support {

namespace fs = std::filesystem;

TProgramRun::TProgramRun(const fs::path& executable, const std::optional<std::string>& workIni,
                         const std::string& display, const TOtherUser* user,
                         std::vector<std::string> environment)
    : FOwnDirectory(std::in_place, "pyramona-run-"),
      FDirectory(FOwnDirectory->Path()),
      FExecutable(FDirectory / executable.filename()),
      FDisplay(display),
      FEnvironment(std::move(environment)) {
    // Another user has to enter this folder and read it to run the copy.
    fs::permissions(FDirectory,
                    fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    fs::perm_options::add);
    fs::copy_file(executable, FExecutable);
    if (workIni) {
        WriteBytes(WorkIni(), *workIni);
    }
    Start(user);
}

// Takes over the first run's folder, executable and display, but not its extra environment
// entries.
TProgramRun::TProgramRun(TSameFolderAs same)
    : FDirectory(same.first.FDirectory),
      FExecutable(same.first.FExecutable),
      FDisplay(same.first.FDisplay) {
    Start(same.user);
}

void TProgramRun::Start(const TOtherUser* user) {
    std::vector<std::string> environment{"QT_QPA_PLATFORM=xcb"};
    if (!FDisplay.empty()) {
        environment.push_back("DISPLAY=" + FDisplay);
    }
    if (user != nullptr) {
        environment.push_back("HOME=" + user->Home().string());
        environment.push_back("XDG_RUNTIME_DIR=" + user->Home().string());
    }
    // Inherited variables that were set above, or that would lead another user to this user's
    // folders and display credentials, are left out, so no name appears twice.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        if (variable.starts_with("QT_QPA_PLATFORM=") ||
            (!FDisplay.empty() && variable.starts_with("DISPLAY=")) ||
            (user != nullptr && (variable.starts_with("HOME=") || variable.starts_with("XDG_") ||
                                 variable.starts_with("XAUTHORITY=")))) {
            continue;
        }
        environment.emplace_back(*entry);
    }
    for (const std::string& entry : FEnvironment) {
        const std::string name = entry.substr(0, entry.find('='));
        // An entry "A=1" replaces an inherited A, and a bare "A" only removes it. Matching on "A="
        // leaves a variable such as "AB" alone.
        std::erase_if(environment, [&](const std::string& variable) {
            return variable.starts_with(name + "=");
        });
        if (entry.find('=') != std::string::npos) {
            environment.push_back(entry);
        }
    }
    // These pointers lead into the strings of `environment`, which must not change from here until
    // the launch.
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    // The number keeps the error outputs of several runs from one folder apart, as in
    // "<folder>.stderr.2".
    static int runs = 0;
    FErrorOutput = FDirectory.parent_path() /
                   (FDirectory.filename().string() + ".stderr." + std::to_string(++runs));
    std::string program = FExecutable.string();
    char* argv[] = {program.data(), nullptr};
    if (user != nullptr) {
        // Another user's copy: started the same way, after the child becomes that user.
        FPid = ::fork();
        if (FPid == 0) {
            // Opened before the change of user, so that user needs no right to create files there.
            const int error = ::open(FErrorOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            ::dup2(error, STDERR_FILENO);
            user->Become();
            ::execve(program.c_str(), argv, envp.data());
            // A failed exec shows up here as exit code 127 in WaitForExit, not as an exception
            // from the constructor.
            std::_Exit(127);
        }
        if (FPid < 0) {
            throw std::runtime_error("cannot start " + program);
        }
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, FErrorOutput.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int spawned = ::posix_spawn(&FPid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw std::runtime_error("cannot start " + program);
    }
}

TProgramRun::~TProgramRun() {
    // Once the child is reaped its process number may belong to another process, so only a run not
    // yet seen to end is killed.
    if (!FEnded) {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove(FErrorOutput, ignored);
}

std::string TProgramRun::StoredText() const {
    return ReadBytes(WorkIni());
}

std::string TProgramRun::ErrorOutput() const {
    return ReadBytes(FErrorOutput);
}

void TProgramRun::Signal(int signal) const {
    ::kill(FPid, signal);
}

std::optional<std::chrono::nanoseconds> TProgramRun::SearchTime() const {
    const std::optional<fs::path> search = IdleTask(FPid);
    return search ? CpuTime(*search) : std::nullopt;
}

bool TProgramRun::WaitForSearch(std::chrono::milliseconds timeout) const {
    // A few milliseconds of processor time test thousands of small counts, however little of
    // it a busy machine leaves to the search. They are counted from the moment the thread is
    // first seen under the idle policy, which it takes first: the time it spent starting (page
    // faults on a cold start, translation under an emulator) may be all it had before the
    // idle policy left it nothing on a saturated machine, and then no count was tested yet.
    std::optional<std::chrono::nanoseconds> start;
    return WaitUntil(
        [&] {
            const auto time = SearchTime();
            if (time && !start) {
                start = time;
            }
            // If the first sight shows 3 ms of processor time, the wait ends at 13 ms. The first
            // sight itself gives a difference of 0.
            return time && *time - *start >= std::chrono::milliseconds(10);
        },
        timeout);
}

std::optional<int> TProgramRun::WaitForExit(std::chrono::milliseconds timeout) {
    int status = 0;
    // WNOHANG makes each poll return at once. After a timeout FEnded stays false, and the
    // destructor still kills and reaps the child. The value returned is the raw wait status, to be
    // read with WIFEXITED and its kin.
    FEnded = WaitUntil([&] { return ::waitpid(FPid, &status, WNOHANG) == FPid; }, timeout);
    return FEnded ? std::optional(status) : std::nullopt;
}

}  // namespace pyramona::test_support
