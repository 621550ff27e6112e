#include "WriterWake.h"

#include <windows.h>

#include <stdexcept>
#include <system_error>

#include "ScopedHandle.h"

namespace pyramona {

// An auto-reset event: a Wake before the wait ends the next wait, and many ask for one. The
// header, shared with POSIX, holds it bare (windows.h would bring its macros into every file of
// the writer); the handles' one guard closes it.
TWriterWake::TWriterWake(int watchedFd) : FWatchedFd(watchedFd) {
    if (watchedFd != -1) {
        throw std::invalid_argument("Windows has no descriptor for the writer to watch");
    }
    TScopedHandle event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!event) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "CreateEventW");
    }
    FEvent = event.Release();
}

TWriterWake::~TWriterWake() {
    const TScopedHandle event(FEvent);
}

void TWriterWake::Wake() {
    SetEvent(FEvent);
}

bool TWriterWake::Wait(std::optional<std::chrono::milliseconds> timeout, bool) {
    WaitForSingleObject(FEvent, timeout ? static_cast<DWORD>(timeout->count()) : INFINITE);
    return false;
}

}  // namespace pyramona
