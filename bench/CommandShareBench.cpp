// How far another program's search thread gives way to an ordinary busy program on one core,
// measured from outside that program, as ShareBench measures its own search: for a build whose
// thread is out of ShareBench's reach, such as the Windows build under Wine, whose threads are
// still Linux threads in /proc.
//
//     command_share_bench COMMAND ARGS...
//
// Runs COMMAND on processor 0, lets it run alone until one of its threads keeps the core busy
// (the thread taken as its search), then starts the busy program on the same processor and
// prints that thread's scheduling policy and nice value, and the share of the core it and the
// busy program get over 5 s. COMMAND must run for longer than that
// (idle_search with 10 s or more); it is ended by its id if it has not ended 20 s later.

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "BusyLoad.h"
#include "TaskStat.h"
#include "WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using pyramona::test_support::CpuTime;
using pyramona::test_support::SchedulingPolicy;
using pyramona::test_support::TaskFolder;
using pyramona::test_support::WaitUntil;

// The processor time each thread of process `pid` has had so far, by its /proc folder.
std::map<std::filesystem::path, std::chrono::nanoseconds> TaskTimes(pid_t pid) {
    std::map<std::filesystem::path, std::chrono::nanoseconds> times;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(
             std::filesystem::path("/proc") / std::to_string(pid) / "task", error)) {
        if (const auto time = CpuTime(task.path())) {
            times[task.path()] = *time;
        }
    }
    return times;
}

// The thread of process `pid` that has had at least 80 % of the core over the last half second
// (its search, running alone), or nothing when none has.
std::optional<std::filesystem::path> SearchingTask(pid_t pid) {
    constexpr auto kWindow = 500ms;
    const auto before = TaskTimes(pid);
    std::this_thread::sleep_for(kWindow);
    for (const auto& [task, time] : TaskTimes(pid)) {
        const auto earlier = before.find(task);
        if (earlier != before.end() && time - earlier->second >= kWindow * 8 / 10) {
            return task;
        }
    }
    return std::nullopt;
}

const char* PolicyName(int policy) {
    switch (policy) {
        case SCHED_OTHER:
            return "SCHED_OTHER";
        case SCHED_BATCH:
            return "SCHED_BATCH";
        case SCHED_IDLE:
            return "SCHED_IDLE";
        default:
            return "a real-time policy";
    }
}

double Seconds(std::chrono::nanoseconds duration) {
    return std::chrono::duration<double>(duration).count();
}

// Measures the share of the command running as `pid`; false when its search thread could not
// be found or read.
bool MeasureShare(pid_t pid) {
    std::optional<std::filesystem::path> search;
    if (!WaitUntil([&] { return (search = SearchingTask(pid)).has_value(); }, 20s)) {
        std::printf("no thread of the command kept the core busy\n");
        return false;
    }
    const pid_t tid = std::stoi(search->filename().string());
    const auto policy = SchedulingPolicy(*search);
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (!policy || errno != 0) {
        std::printf("the search thread's policy could not be read\n");
        return false;
    }
    const pyramona::bench::TBusyProgram busy;
    std::this_thread::sleep_for(100ms);  // let the busy program start spinning
    const auto searchBefore = CpuTime(*search);
    const auto busyBefore = CpuTime(TaskFolder(busy.Pid(), busy.Pid()));
    const auto begin = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(5s);
    const auto searchAfter = CpuTime(*search);
    const auto busyAfter = CpuTime(TaskFolder(busy.Pid(), busy.Pid()));
    const double wall = Seconds(std::chrono::steady_clock::now() - begin);
    if (!searchBefore || !searchAfter || !busyBefore || !busyAfter) {
        std::printf("processor times could not be read\n");
        return false;
    }
    std::printf(
        "search thread: %s, nice %d; one core for %.1f s: busy program %.1f %%, "
        "search %.1f %%\n",
        PolicyName(*policy), nice, wall, 100 * Seconds(*busyAfter - *busyBefore) / wall,
        100 * Seconds(*searchAfter - *searchBefore) / wall);
    return true;
}

// Waits up to 20 s for the command to end, then ends it by its id.
void Reap(pid_t pid) {
    int status = 0;
    const bool ended = WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 20s);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: command_share_bench COMMAND ARGS...\n");
        return 2;
    }
    if (!pyramona::bench::PinToFirstCore()) {
        std::printf("cannot keep the benchmark on one core\n");
        return 1;
    }
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execvp(argv[1], argv + 1);
        std::perror(argv[1]);
        ::_exit(127);
    }
    const bool measured = pid > 0 && MeasureShare(pid);
    if (pid > 0) {
        Reap(pid);
    }
    return measured ? 0 : 1;
}
