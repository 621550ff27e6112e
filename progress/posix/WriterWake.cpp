#include "WriterWake.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace pyramona {

// A byte in the writer's own pipe wakes it, from any thread, as a signal handler's byte in the
// watched pipe does.
TWriterWake::TWriterWake(int watchedFd) : FWatchedFd(watchedFd) {
    if (::pipe2(FPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe2");
    }
}

TWriterWake::~TWriterWake() {
    ::close(FPipe[0]);
    ::close(FPipe[1]);
}

void TWriterWake::Wake() {
    const char byte = 1;
    // A full pipe wakes the thread already.
    [[maybe_unused]] const ssize_t written = ::write(FPipe[1], &byte, 1);
}

bool TWriterWake::Wait(std::optional<std::chrono::milliseconds> timeout, bool watch) {
    pollfd waits[2] = {{FPipe[0], POLLIN, 0}, {FWatchedFd, POLLIN, 0}};
    const bool watching = watch && FWatchedFd >= 0;
    const int ready =
        ::poll(waits, watching ? 2 : 1, timeout ? static_cast<int>(timeout->count()) : -1);
    char drain[64];
    while (::read(FPipe[0], drain, sizeof drain) > 0) {
    }
    return ready > 0 && watching && waits[1].revents != 0;
}

}  // namespace pyramona
