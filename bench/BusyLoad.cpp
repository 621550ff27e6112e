#include "BusyLoad.h"

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace pyramona::bench {

namespace fs = std::filesystem;

bool PinToFirstCore() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    CPU_SET(0, &cores);
    return sched_setaffinity(0, sizeof cores, &cores) == 0;
}

TBusyProgram::TBusyProgram() : FPid(::fork()) {
    if (FPid == 0) {
        volatile unsigned long spin = 0;
        for (;;) {
            spin = spin + 1;
        }
    }
}

TBusyProgram::~TBusyProgram() {
    if (FPid > 0) {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
    }
}

fs::path TaskFolder(pid_t pid, pid_t tid) {
    return fs::path("/proc") / std::to_string(pid) / "task" / std::to_string(tid);
}

std::optional<pid_t> IdleThread() {
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/self/task", error)) {
        const auto tid = static_cast<pid_t>(std::stoi(task.path().filename().string()));
        if (sched_getscheduler(tid) == SCHED_IDLE) {
            return tid;
        }
    }
    return std::nullopt;
}

}  // namespace pyramona::bench
