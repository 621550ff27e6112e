// Loaded into the real program with LD_PRELOAD: every fsync takes PYRAMONA_FSYNC_HELD_MS
// milliseconds (10 s when not set) before it is made, as on a hung network file system, and,
// where PYRAMONA_FSYNC_LOG names a file, adds a line to it as it begins. The wait is the
// program's own (nanosleep), so a signal still reaches it meanwhile, as it would a process
// waiting on the disk.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

int fsync(int fd) {
    const char* const log = getenv("PYRAMONA_FSYNC_LOG");
    if (log != NULL) {
        const int logFd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (logFd >= 0) {
            (void)!write(logFd, "fsync\n", 6);
            close(logFd);
        }
    }
    const char* const held = getenv("PYRAMONA_FSYNC_HELD_MS");
    const long milliseconds = held != NULL ? strtol(held, NULL, 10) : 10000;
    struct timespec left = {milliseconds / 1000, (milliseconds % 1000) * 1000000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    // dlsym gives an object pointer; the copy makes it the function it is.
    void* const symbol = dlsym(RTLD_NEXT, "fsync");
    int (*real)(int) = NULL;
    memcpy(&real, &symbol, sizeof real);
    return real(fd);
}
