#pragma once
// One search per program folder and user. The first copy holds a named mutex in the session's
// own namespace,
//     Local\Pyramona-<user SID>-<hash>
// where <hash> is the 64-bit FNV-1a hash, 16 hex digits, of the program folder's full path
// lower-cased (Windows' file names ignore case), and publishes its main window in a file mapping
// of 16 bytes named like the mutex with "-Window" appended: the window's handle, then the
// process's id, each 64 bits, the handle written last. A second copy finds the first's window
// there, lets that process take the foreground (AllowSetForegroundWindow) and posts the window
// the registered message BringForwardMessage(); it then ends, opening no window.

#include <windows.h>

#include <string>
#include <string_view>

namespace pyramona {

// The mutex's name for the user `userSid` (in its string form) and the program folder
// `programFolder`.
std::wstring InstanceName(std::wstring_view userSid, std::wstring_view programFolder);

// The message the first copy's window gets from a second copy (RegisterWindowMessageW).
UINT BringForwardMessage();

// On the window's thread, at BringForwardMessage(): restores `window` if minimised and brings
// it to the front; where Windows refuses that, it flashes the window's caption and taskbar
// button until the user comes to it.
void BringForward(HWND window);

class TSingleInstance {
  public:
    // How long a second copy looks for the first's window: the first may still be starting.
    static constexpr DWORD kWindowWaitMilliseconds = 10000;

    // On the entry's thread, before any window: claims the search of this program folder for
    // this user. Where it is claimed already, waits at most kWindowWaitMilliseconds for the
    // claimer's window and has it brought forward; should the claimer end meanwhile, this copy
    // claims the search itself. Where the claim cannot be made at all, this copy runs unclaimed.
    TSingleInstance();
    // Releases the claim (also when the process ends).
    ~TSingleInstance();

    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // Another copy holds the claim, and its window was asked to come forward.
    [[nodiscard]] bool OtherRunning() const { return FState == TState::OtherRunning; }
    // Another copy holds the claim, but no window of its came within the wait.
    [[nodiscard]] bool Unanswered() const { return FState == TState::Unanswered; }

    // This copy holds the claim: later copies are sent to `window` from now on.
    void Publish(HWND window);

  private:
    enum class TState { Claimed, Unclaimed, OtherRunning, Unanswered };

    // Takes the mutex, abandoned or free, and makes the mapping; true when it did.
    bool Claim();

    std::wstring FName;
    HANDLE FMutex = nullptr;
    HANDLE FMapping = nullptr;
    TState FState = TState::Unclaimed;
};

}  // namespace pyramona
