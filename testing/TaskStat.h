#pragma once
// What /proc tells about the threads of a process (/proc/PID/task/TID): their scheduling
// policy and the processor time they have had.

#include <sched.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace pyramona::test_support {

// The scheduling policy of thread `task` (a /proc/PID/task/TID folder), or nothing when the
// thread is gone.
inline std::optional<int> SchedulingPolicy(const std::filesystem::path& task) {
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

// The processor time thread `task` has had so far (from its schedstat), or nothing when it is
// gone.
inline std::optional<std::chrono::nanoseconds> CpuTime(const std::filesystem::path& task) {
    std::ifstream file(task / "schedstat");
    long long nanoseconds = 0;
    if (!(file >> nanoseconds)) {
        return std::nullopt;
    }
    return std::chrono::nanoseconds(nanoseconds);
}

// The /proc folder of thread `tid` of process `pid`.
inline std::filesystem::path TaskFolder(pid_t pid, pid_t tid) {
    return std::filesystem::path("/proc") / std::to_string(pid) / "task" / std::to_string(tid);
}

// The /proc folder of the thread of process `pid` that runs under the idle policy (the search),
// or nothing when it has none.
inline std::optional<std::filesystem::path> IdleTask(pid_t pid) {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(
             std::filesystem::path("/proc") / std::to_string(pid) / "task", error)) {
        if (SchedulingPolicy(task.path()) == SCHED_IDLE) {
            return task.path();
        }
    }
    return std::nullopt;
}

}  // namespace pyramona::test_support
