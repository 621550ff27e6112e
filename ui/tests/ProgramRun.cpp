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
                         const std::string& display)
    : FOwnDirectory(std::in_place, "pyramona-run-"),
      FDirectory(FOwnDirectory->Path()),
      FExecutable(FDirectory / executable.filename()) {
    fs::copy_file(executable, FExecutable);
    if (workIni) {
        WriteBytes(WorkIni(), *workIni);
    }
    Start(display);
}

TProgramRun::TProgramRun(TSameFolderAs same)
    : FDirectory(same.first.FDirectory), FExecutable(same.first.FExecutable) {
    Start({});
}

void TProgramRun::Start(const std::string& display) {
    std::vector<std::string> environment{"QT_QPA_PLATFORM=xcb"};
    if (!display.empty()) {
        environment.push_back("DISPLAY=" + display);
    }
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        if (variable.starts_with("QT_QPA_PLATFORM=") ||
            (!display.empty() && variable.starts_with("DISPLAY="))) {
            continue;
        }
        environment.emplace_back(*entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    static int runs = 0;
    FErrorOutput = FDirectory.parent_path() /
                   (FDirectory.filename().string() + ".stderr." + std::to_string(++runs));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, FErrorOutput.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = FExecutable.string();
    char* argv[] = {program.data(), nullptr};
    const int spawned = ::posix_spawn(&FPid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw std::runtime_error("cannot start " + program);
    }
}

TProgramRun::~TProgramRun() {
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
    // it a busy machine leaves to the search.
    return WaitUntil(
        [this] {
            const auto time = SearchTime();
            return time && *time >= std::chrono::milliseconds(2);
        },
        timeout);
}

std::optional<int> TProgramRun::WaitForExit(std::chrono::milliseconds timeout) {
    int status = 0;
    FEnded = WaitUntil([&] { return ::waitpid(FPid, &status, WNOHANG) == FPid; }, timeout);
    return FEnded ? std::optional(status) : std::nullopt;
}

}  // namespace pyramona::test_support
