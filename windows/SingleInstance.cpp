#include "SingleInstance.h"

#include <sddl.h>

#include <cstdint>
#include <cwchar>
#include <vector>

namespace pyramona {
namespace {

// The first copy's window, as the mapping holds it.
struct TPublished {
    volatile LONG64 Window;
    volatile LONG64 ProcessId;
};

constexpr DWORD kPollMilliseconds = 50;

std::wstring CurrentUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return {};
    }
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    std::wstring sid;
    wchar_t* text = nullptr;
    if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
        sid = text;
        LocalFree(text);
    }
    CloseHandle(token);
    return sid;
}

// The full path of the folder the running executable lies in.
std::wstring ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    // The folder with its last separator: a drive's root stays C:\, not its current folder C:.
    const std::size_t separator = path.find_last_of(L"\\/");
    path.resize(separator == std::wstring::npos ? 0 : separator + 1);
    const DWORD full = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    std::wstring folder(full, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), full, folder.data(), nullptr);
    folder.resize(written < full ? written : 0);
    return folder.empty() ? path : folder;
}

// The window the claimer published, if it is still that process's window.
HWND PublishedWindow(const std::wstring& mappingName, DWORD& processId) {
    const HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, mappingName.c_str());
    if (mapping == nullptr) {
        return nullptr;
    }
    HWND window = nullptr;
    if (auto* published = static_cast<TPublished*>(
            MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(TPublished)))) {
        // The handle is written last: once it is there, the process id is too. The view is
        // read-only, so these are plain aligned reads, which x86-64 makes whole and in order.
        window = reinterpret_cast<HWND>(published->Window);
        MemoryBarrier();
        processId = static_cast<DWORD>(published->ProcessId);
        UnmapViewOfFile(published);
    }
    CloseHandle(mapping);
    DWORD owner = 0;
    if (window == nullptr || GetWindowThreadProcessId(window, &owner) == 0 || owner != processId) {
        return nullptr;
    }
    return window;
}

}  // namespace

std::wstring InstanceName(std::wstring_view userSid, std::wstring_view programFolder) {
    std::wstring folder(programFolder);
    if (!folder.empty()) {
        CharLowerBuffW(folder.data(), static_cast<DWORD>(folder.size()));
    }
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const wchar_t unit : folder) {
        for (const unsigned byte : {unit & 0xFFu, (unit >> 8) & 0xFFu}) {
            hash = (hash ^ byte) * 0x100000001b3u;
        }
    }
    wchar_t hex[17];
    std::swprintf(hex, 17, L"%016llx", static_cast<unsigned long long>(hash));
    return L"Local\\Pyramona-" + std::wstring(userSid) + L"-" + hex;
}

UINT BringForwardMessage() {
    static const UINT message = RegisterWindowMessageW(L"Pyramona-BringForward");
    return message;
}

void BringForward(HWND window) {
    if (IsIconic(window)) {
        ShowWindow(window, SW_RESTORE);
    }
    // A box the window has open comes forward with it, in front of it.
    const HWND front = GetLastActivePopup(window);
    if (SetForegroundWindow(front) && GetForegroundWindow() == front) {
        return;
    }
    FLASHWINFO flash{};
    flash.cbSize = sizeof flash;
    flash.hwnd = window;
    flash.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;
    FlashWindowEx(&flash);
}

TSingleInstance::TSingleInstance() : FName(InstanceName(CurrentUserSid(), ProgramFolder())) {
    FMutex = CreateMutexW(nullptr, FALSE, FName.c_str());
    if (FMutex == nullptr) {
        return;
    }
    if (Claim()) {
        return;
    }
    const std::wstring mappingName = FName + L"-Window";
    const ULONGLONG deadline = GetTickCount64() + kWindowWaitMilliseconds;
    for (;;) {
        DWORD processId = 0;
        if (const HWND window = PublishedWindow(mappingName, processId)) {
            AllowSetForegroundWindow(processId);
            PostMessageW(window, BringForwardMessage(), 0, 0);
            FState = TState::OtherRunning;
            return;
        }
        if (GetTickCount64() >= deadline) {
            FState = TState::Unanswered;
            return;
        }
        Sleep(kPollMilliseconds);
        // The claimer may have ended before it had a window.
        if (Claim()) {
            return;
        }
    }
}

TSingleInstance::~TSingleInstance() {
    if (FMapping != nullptr) {
        CloseHandle(FMapping);
    }
    if (FMutex != nullptr) {
        if (FState == TState::Claimed) {
            ReleaseMutex(FMutex);
        }
        CloseHandle(FMutex);
    }
}

bool TSingleInstance::Claim() {
    const DWORD waited = WaitForSingleObject(FMutex, 0);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        return false;
    }
    FState = TState::Claimed;
    FMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                  sizeof(TPublished), (FName + L"-Window").c_str());
    return true;
}

void TSingleInstance::Publish(HWND window) {
    if (FMapping == nullptr) {
        return;
    }
    if (auto* published = static_cast<TPublished*>(
            MapViewOfFile(FMapping, FILE_MAP_WRITE, 0, 0, sizeof(TPublished)))) {
        InterlockedExchange64(&published->ProcessId, static_cast<LONG64>(GetCurrentProcessId()));
        InterlockedExchange64(&published->Window, reinterpret_cast<LONG64>(window));
        UnmapViewOfFile(published);
    }
}

}  // namespace pyramona
