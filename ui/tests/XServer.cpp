#include "XServer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "WaitUntil.h"

extern char** environ;

namespace pyramona::test_support {

namespace fs = std::filesystem;

TXServer::TXServer() {
    // The first display number from 50 on that no server holds (X servers lock theirs with a
    // file in /tmp), then a wait for the server's socket.
    int number = 50;
    while (fs::exists("/tmp/.X" + std::to_string(number) + "-lock")) {
        ++number;
    }
    const std::string display = ":" + std::to_string(number);
    std::vector<std::string> arguments{"Xvfb",     display,   "-nolisten", "tcp",
                                       "-noreset", "-screen", "0",         "800x600x24"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = ::posix_spawnp(&FPid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        FPid = -1;
        return;
    }
    const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(number);
    if (WaitUntil([&] { return fs::exists(socket); }, std::chrono::seconds(10))) {
        FDisplay = display;
    }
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
