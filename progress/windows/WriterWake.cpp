#include "WriterWake.h"

#include <windows.h>

#include <stdexcept>
#include <system_error>

#include "ScopedHandle.h"

namespace pyramona {

// An auto-reset event: a Wake before the wait ends the next wait, and many ask for one.
struct TWriterWake::TWaitable {
    TWaitable() : Event(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
        if (!Event) {
            throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                    "CreateEventW");
        }
    }

    const TScopedHandle Event;
};

namespace {

int NoDescriptor(int watchedFd) {
    if (watchedFd != -1) {
        throw std::invalid_argument("Windows has no descriptor for the writer to watch");
    }
    return watchedFd;
}

}  // namespace

TWriterWake::TWriterWake(int watchedFd)
    : FWatchedFd(NoDescriptor(watchedFd)), FWaitable(std::make_unique<TWaitable>()) {}

TWriterWake::~TWriterWake() = default;

void TWriterWake::Wake() {
    SetEvent(FWaitable->Event.Get());
}

bool TWriterWake::Wait(std::optional<std::chrono::milliseconds> timeout, bool) {
    WaitForSingleObject(FWaitable->Event.Get(),
                        timeout ? static_cast<DWORD>(timeout->count()) : INFINITE);
    return false;
}

}  // namespace pyramona
