#pragma once
// The competition the search must give way to in the benchmarks: an ordinary busy program on
// the same core, and the processor time each thread got.

#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace pyramona::bench {

// Keeps the calling thread, and every thread or process it starts from now on, on processor 0.
// Returns false when that cannot be done.
bool PinToFirstCore();

// An ordinary program (its own process, default policy and nice value) that spins until it is
// destroyed. It runs wherever its parent was allowed to run when it was started.
class TBusyProgram {
  public:
    TBusyProgram();
    ~TBusyProgram();
    TBusyProgram(const TBusyProgram&) = delete;
    TBusyProgram& operator=(const TBusyProgram&) = delete;

    pid_t Pid() const { return FPid; }

  private:
    pid_t FPid;
};

// The /proc folder of thread `tid` of process `pid`.
std::filesystem::path TaskFolder(pid_t pid, pid_t tid);

// The id of this process's thread under the idle policy (the search), or nothing.
std::optional<pid_t> IdleThread();

}  // namespace pyramona::bench
