// pyramona-holder.exe SHARING FILE READY MS: holds FILE open, as a scanner, a backup or a sync
// client does, for the end-to-end tests of a save that another program holds up. Opens FILE for
// reading and writing, letting others read and write it meanwhile (SHARING "read-write") or do
// nothing with it ("nothing"), and never letting it be deleted or renamed over; then makes the
// file READY, holds FILE for MS milliseconds or until READY is deleted, whichever comes first,
// and lets go. Ends with status 0 once it has let go, 2 when FILE could not be opened or READY
// made, with a line on standard error saying why.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "ScopedHandle.h"

namespace {

using pyramona::TScopedHandle;

int Fail(const wchar_t* what, const wchar_t* path) {
    std::fwprintf(stderr, L"pyramona-holder: %ls %ls: error %lu\n", what, path, GetLastError());
    return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 5 ||
        (std::wcscmp(argv[1], L"read-write") != 0 && std::wcscmp(argv[1], L"nothing") != 0)) {
        std::fwprintf(stderr, L"usage: pyramona-holder.exe read-write|nothing FILE READY MS\n");
        return 2;
    }
    const DWORD sharing =
        std::wcscmp(argv[1], L"read-write") == 0 ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
    const wchar_t* file = argv[2];
    const wchar_t* ready = argv[3];
    const ULONGLONG holdFor = std::wcstoull(argv[4], nullptr, 10);

    TScopedHandle held(CreateFileW(file, GENERIC_READ | GENERIC_WRITE, sharing, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!held) {
        return Fail(L"cannot open", file);
    }
    if (!TScopedHandle(CreateFileW(ready, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                   nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr))) {
        return Fail(L"cannot make", ready);
    }
    const ULONGLONG began = GetTickCount64();
    while (GetTickCount64() - began < holdFor &&
           GetFileAttributesW(ready) != INVALID_FILE_ATTRIBUTES) {
        Sleep(10);
    }
    held.Reset();
    std::fwprintf(stderr, L"pyramona-holder: let %ls go after %llu ms\n", file,
                  GetTickCount64() - began);
    return 0;
}
