#pragma once
// The competition the search must give way to in the benchmarks: an ordinary busy program on
// the same core.

#include <sys/types.h>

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

}  // namespace pyramona::bench
