#include "ProgramRun.h"

#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "WaitUntil.h"

extern char** environ;

namespace pyramona::test_support {

namespace fs = std::filesystem;

TProgramRun::TProgramRun(const fs::path& executable, const std::optional<std::string>& workIni) {
    std::string pattern = (fs::temp_directory_path() / "pyramona-run-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a directory for the run");
    }
    FDirectory = pattern;
    const fs::path copy = FDirectory / executable.filename();
    fs::copy_file(executable, copy);
    if (workIni) {
        std::ofstream(WorkIni(), std::ios::binary) << *workIni;
    }

    std::vector<std::string> environment{"QT_QPA_PLATFORM=xcb"};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::string_view(*entry).starts_with("QT_QPA_PLATFORM=")) {
            continue;
        }
        environment.emplace_back(*entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string program = copy.string();
    char* argv[] = {program.data(), nullptr};
    if (::posix_spawn(&FPid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
        throw std::runtime_error("cannot start " + program);
    }
}

TProgramRun::~TProgramRun() {
    if (!FEnded) {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(FDirectory, ignored);
}

std::string TProgramRun::StoredText() const {
    std::ostringstream bytes;
    bytes << std::ifstream(WorkIni(), std::ios::binary).rdbuf();
    return bytes.str();
}

void TProgramRun::Signal(int signal) const {
    ::kill(FPid, signal);
}

namespace {

// The scheduling policy of a thread, from /proc/PID/task/TID/stat; nothing when it is gone.
std::optional<int> SchedulingPolicy(const fs::path& task) {
    std::ifstream file(task / "stat");
    std::string line;
    if (!std::getline(file, line) || line.rfind(')') == std::string::npos) {
        return std::nullopt;
    }
    // After the name in parentheses come the fields from the state on; the policy is the 39th.
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    std::string field;
    for (int i = 0; i < 39; ++i) {
        fields >> field;
    }
    return fields ? std::optional(std::stoi(field)) : std::nullopt;
}

}  // namespace

bool TProgramRun::SearchRunning() const {
    const fs::path tasks = fs::path("/proc") / std::to_string(FPid) / "task";
    std::error_code error;
    for (const auto& task : fs::directory_iterator(tasks, error)) {
        if (SchedulingPolicy(task.path()) == SCHED_IDLE) {
            return true;
        }
    }
    return false;
}

bool TProgramRun::WaitForSearch(std::chrono::milliseconds timeout) const {
    return WaitUntil([this] { return SearchRunning(); }, timeout);
}

std::optional<int> TProgramRun::WaitForExit(std::chrono::milliseconds timeout) {
    int status = 0;
    FEnded = WaitUntil([&] { return ::waitpid(FPid, &status, WNOHANG) == FPid; }, timeout);
    return FEnded ? std::optional(status) : std::nullopt;
}

}  // namespace pyramona::test_support
