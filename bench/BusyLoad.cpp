/*
 * Pins the caller to processor 0, and forks a spinning child that the destructor kills and reaps.
 */
#include "BusyLoad.h"

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pyramona::bench {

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
    // After a failed fork FPid is -1, and kill with -1 would signal every process the caller may
    // signal.
    if (FPid > 0) {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
    }
}

}  // namespace pyramona::bench
