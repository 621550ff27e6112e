/*
 * Lets one copy per user and progress file run, using a named mutex as the claim and a small
 * shared mapping to tell later copies which window to call. The constructor either claims the
 * mutex or polls, looking for a published window and retrying the claim by turns until the
 * deadline. The claimer calls Publish once it has a window and StopAnswering when its end begins;
 * from then on later copies find no window and wait for the mutex. The destructor gives up the
 * mapping and then the claim.
 */
#include "SingleInstance.h"

#include <sddl.h>

#include <cstdint>
#include <cwchar>
#include <system_error>
#include <vector>

#include "Bounds.h"

namespace pyramona {
namespace {

// The first copy's window, as the mapping holds it.
struct TPublished {
    // Fixed 64-bit fields keep the layout the same for each process that maps it. A new mapping
    // starts zeroed, so the window reads as null until Publish.
    volatile LONG64 Window;
    volatile LONG64 ProcessId;
};

constexpr DWORD kPollMilliseconds = 50;

std::wstring CurrentUserSid() {
    HANDLE opened = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) {
        return {};
    }
    const TScopedHandle token(opened);
    DWORD size = 0;
    // This first call is expected to fail; it only reports the size needed, which varies with the
    // length of the SID.
    GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    std::wstring sid;
    wchar_t* text = nullptr;
    if (size > 0 && GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
        sid = text;
        LocalFree(text);
    }
    return sid;
}

// The full path of `file`, as the claim names it: one file however it was reached.
std::wstring FullPath(const std::filesystem::path& file) {
    const std::wstring& path = file.native();
    const DWORD full = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    std::wstring result(full, L'\0');
    const DWORD written =
        full > 0 ? GetFullPathNameW(path.c_str(), full, result.data(), nullptr) : 0;
    // On success the returned length excludes the terminator, while the size asked for includes
    // it: 12 asked, 11 written. A result not below the size means failure, and the path is then
    // used as given.
    result.resize(written < full ? written : 0);
    return result.empty() ? path : result;
}

// The window the claimer published, if it is still that process's window.
HWND PublishedWindow(const std::wstring& mappingName, DWORD& processId) {
    const TScopedHandle mapping(OpenFileMappingW(FILE_MAP_READ, FALSE, mappingName.c_str()));
    if (!mapping) {
        return nullptr;
    }
    HWND window = nullptr;
    if (auto* published = static_cast<TPublished*>(
            MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, sizeof(TPublished)))) {
        // The handle is written last: once it is there, the process id is too. The view is
        // read-only, so these are plain aligned reads, which x86-64 makes whole and in order.
        window = reinterpret_cast<HWND>(published->Window);
        MemoryBarrier();
        processId = static_cast<DWORD>(published->ProcessId);
        UnmapViewOfFile(published);
    }
    DWORD owner = 0;
    // Window handles are reused, so one left by a process that has gone could now name a
    // stranger's window; the owner must match the published process id.
    if (window == nullptr || GetWindowThreadProcessId(window, &owner) == 0 || owner != processId) {
        return nullptr;
    }
    return window;
}

}  // namespace

std::wstring InstanceName(std::wstring_view userSid, std::wstring_view progressFile) {
    std::wstring file(progressFile);
    if (!file.empty()) {
        CharLowerBuffW(file.data(), static_cast<DWORD>(file.size()));
    }
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const wchar_t unit : file) {
        // Each UTF-16 unit is hashed low byte first: L'a' (0x0061) gives 0x61, then 0x00. Changing
        // this order, or the lower-casing, changes the name, and copies built differently would no
        // longer see each other.
        for (const unsigned byte : {unit & 0xFFu, (unit >> 8) & 0xFFu}) {
            hash = (hash ^ byte) * 0x100000001b3u;
        }
    }
    wchar_t hex[17];
    std::swprintf(hex, 17, L"%016llx", static_cast<unsigned long long>(hash));
    return L"Local\\Pyramona-" + std::wstring(userSid) + L"-" + hex;
}

UINT BringForwardMessage() {
    // Windows gives the same number to every process in the session that registers this string, so
    // both copies agree on the message.
    static const UINT message = RegisterWindowMessageW(L"Pyramona-BringForward");
    return message;
}

void BringForward(HWND window) {
    if (IsIconic(window)) {
        ShowWindow(window, SW_RESTORE);
    }
    // A box the window has open comes forward with it, in front of it.
    const HWND front = GetLastActivePopup(window);
    // Success is checked twice, as the call can report success without the window having come to
    // the front.
    if (SetForegroundWindow(front) && GetForegroundWindow() == front) {
        return;
    }
    FLASHWINFO flash{};
    flash.cbSize = sizeof flash;
    flash.hwnd = window;
    flash.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;
    FlashWindowEx(&flash);
}

TSingleInstance::TSingleInstance(const std::filesystem::path& progressFile)
    : FName(InstanceName(CurrentUserSid(), FullPath(progressFile))) {
    // Not owned at creation: whether the mutex is new or already there, ownership is taken in
    // Claim alone.
    FMutex.Reset(CreateMutexW(nullptr, FALSE, FName.c_str()));
    if (!FMutex) {
        return;
    }
    if (Claim()) {
        return;
    }
    const std::wstring mappingName = FName + L"-Window";
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(kClaimWait.count());
    for (;;) {
        DWORD processId = 0;
        if (const HWND window = PublishedWindow(mappingName, processId)) {
            // Granted before the message is posted, or the other process might handle it while
            // Windows still refuses it the foreground.
            AllowSetForegroundWindow(processId);
            PostMessageW(window, BringForwardMessage(), 0, 0);
            FOutcome = TClaimOutcome::OtherRunning;
            return;
        }
        if (GetTickCount64() >= deadline) {
            FOutcome = TClaimOutcome::Unanswered;
            return;
        }
        Sleep(kPollMilliseconds);
        // The claimer may have ended before it had a window, or after its end began.
        if (Claim()) {
            return;
        }
    }
}

TSingleInstance::~TSingleInstance() {
    // Closed while the mutex is still held, so that the next claimer does not meet this copy's
    // mapping under the same name.
    FMapping.Reset();
    if (FMutex && FOutcome == TClaimOutcome::Claimed) {
        ReleaseMutex(FMutex.Get());
    }
}

bool TSingleInstance::Claim() {
    const DWORD waited = WaitForSingleObject(FMutex.Get(), 0);
    // A zero timeout only tests the mutex. An abandoned one, whose owner ended without releasing
    // it, is owned by this thread just the same.
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        return false;
    }
    FOutcome = TClaimOutcome::Claimed;
    // The suffix is needed because mutexes and mappings share one namespace: under the mutex's own
    // name this call would fail.
    FMapping.Reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      sizeof(TPublished), (FName + L"-Window").c_str()));
    // Kept because Publish reports it much later, when GetLastError would no longer hold it.
    FMappingError = FMapping ? ERROR_SUCCESS : GetLastError();
    return true;
}

namespace {

// Writes `window` and this process's id into the mapping, the handle last.
bool WritePublished(HANDLE mapping, HWND window) {
    auto* published =
        static_cast<TPublished*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(TPublished)));
    if (published == nullptr) {
        return false;
    }
    InterlockedExchange64(&published->ProcessId, static_cast<LONG64>(GetCurrentProcessId()));
    InterlockedExchange64(&published->Window, reinterpret_cast<LONG64>(window));
    UnmapViewOfFile(published);
    return true;
}

}  // namespace

void TSingleInstance::Publish(HWND window) {
    if (FOutcome != TClaimOutcome::Claimed) {
        return;
    }
    if (!FMapping || !WritePublished(FMapping.Get(), window)) {
        const DWORD error = FMapping ? GetLastError() : FMappingError;
        throw std::system_error(static_cast<int>(error), std::system_category(),
                                "Unable to show this window to a copy started later");
    }
}

void TSingleInstance::StopAnswering() {
    if (FMapping) {
        // The process id stays, but readers take a null window as none published. The result is
        // ignored: this is only a courtesy to later copies.
        WritePublished(FMapping.Get(), nullptr);
    }
}

}  // namespace pyramona
