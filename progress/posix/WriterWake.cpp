#include "WriterWake.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace pyramona {

// A byte in the writer's own pipe wakes it, from any thread, as a signal handler's byte in the
// watched pipe does.
struct TWriterWake::TWaitable {
    TWaitable() {
        if (::pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            throw std::system_error(errno, std::generic_category(), "pipe2");
        }
    }
    ~TWaitable() {
        ::close(Pipe[0]);
        ::close(Pipe[1]);
    }
    TWaitable(const TWaitable&) = delete;
    TWaitable& operator=(const TWaitable&) = delete;

    int Pipe[2] = {-1, -1};
};

TWriterWake::TWriterWake(int watchedFd)
    : FWatchedFd(watchedFd), FWaitable(std::make_unique<TWaitable>()) {}

TWriterWake::~TWriterWake() = default;

void TWriterWake::Wake() {
    const char byte = 1;
    // A full pipe wakes the thread already.
    [[maybe_unused]] const ssize_t written = ::write(FWaitable->Pipe[1], &byte, 1);
}

bool TWriterWake::Wait(std::optional<std::chrono::milliseconds> timeout, bool watch) {
    const int own = FWaitable->Pipe[0];
    pollfd waits[2] = {{own, POLLIN, 0}, {FWatchedFd, POLLIN, 0}};
    const bool watching = watch && FWatchedFd >= 0;
    const int ready =
        ::poll(waits, watching ? 2 : 1, timeout ? static_cast<int>(timeout->count()) : -1);
    char drain[64];
    while (::read(own, drain, sizeof drain) > 0) {
    }
    return ready > 0 && watching && waits[1].revents != 0;
}

}  // namespace pyramona
