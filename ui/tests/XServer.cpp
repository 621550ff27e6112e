#include "XServer.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

extern char** environ;

namespace pyramona::test_support {
namespace {

// The line Xvfb writes to `fd` once it listens: its display number. Empty when none came
// within ten seconds.
std::string DisplayNumberFrom(int fd) {
    std::string number;
    pollfd ready{fd, POLLIN, 0};
    while (::poll(&ready, 1, 10000) > 0) {
        char byte = 0;
        if (::read(fd, &byte, 1) != 1 || byte == '\n') {
            break;
        }
        number += byte;
    }
    return number;
}

}  // namespace

TXServer::TXServer() {
    // The server picks a free display number itself and tells it once it listens: lock files
    // in /tmp cannot tell, as a server in another mount namespace may hold a number.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return;
    }
    constexpr int kDisplayFd = 3;
    std::vector<std::string> arguments{"Xvfb",      "-displayfd", std::to_string(kDisplayFd),
                                       "-nolisten", "tcp",        "-noreset",
                                       "-screen",   "0",          "800x600x24",
                                       "-screen",   "1",          "640x480x24"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], kDisplayFd);
    const int spawned = ::posix_spawnp(&FPid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (spawned != 0) {
        FPid = -1;
    } else if (const std::string number = DisplayNumberFrom(ends[0]); !number.empty()) {
        FDisplay = ":" + number;
    }
    ::close(ends[0]);
}

TXServer::~TXServer() {
    Kill();
}

void TXServer::Kill() {
    if (FPid > 0) {
        ::kill(FPid, SIGTERM);
        ::waitpid(FPid, nullptr, 0);
        FPid = -1;
    }
}

}  // namespace pyramona::test_support
