// Loaded into the real program with LD_PRELOAD: every fsync takes 10 s before it is made, as on
// a hung network file system. The wait is the program's own (nanosleep), so a signal still
// reaches it meanwhile, as it would a process waiting on the disk.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stddef.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

int fsync(int fd) {
    struct timespec left = {10, 0};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    // dlsym gives an object pointer; the copy makes it the function it is.
    void* const symbol = dlsym(RTLD_NEXT, "fsync");
    int (*real)(int) = NULL;
    memcpy(&real, &symbol, sizeof real);
    return real(fd);
}
