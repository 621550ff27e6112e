#include "WriterWake.h"

#include <windows.h>

#include <stdexcept>
#include <system_error>

namespace pyramona {

// An auto-reset event: a Wake before the wait ends the next wait, and many ask for one.
TWriterWake::TWriterWake(int watchedFd) : FWatchedFd(watchedFd) {
    if (watchedFd != -1) {
        throw std::invalid_argument("Windows has no descriptor for the writer to watch");
    }
    FEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (FEvent == nullptr) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "CreateEventW");
    }
}

TWriterWake::~TWriterWake() {
    CloseHandle(FEvent);
}

void TWriterWake::Wake() {
    SetEvent(FEvent);
}

bool TWriterWake::Wait(std::optional<std::chrono::milliseconds> timeout, bool) {
    WaitForSingleObject(FEvent, timeout ? static_cast<DWORD>(timeout->count()) : INFINITE);
    return false;
}

}  // namespace pyramona
