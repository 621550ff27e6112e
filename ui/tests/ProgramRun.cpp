#include "ProgramRun.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace pyramona::testing {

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

std::optional<int> TProgramRun::WaitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        if (::waitpid(FPid, &status, WNOHANG) == FPid) {
            FEnded = true;
            return status;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace pyramona::testing
