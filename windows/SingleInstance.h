#pragma once
// One search per progress file and user. The first copy holds a named mutex in the session's
// own namespace,
//     Local\Pyramona-<user SID>-<hash>
// where <hash> is the 64-bit FNV-1a hash, 16 hex digits, of the progress file's full path
// lower-cased (Windows' file names ignore case), and publishes its main window in a file mapping
// of 16 bytes named like the mutex with "-Window" appended: the window's handle, then the
// process's id, each 64 bits, the handle written last. A second copy finds the first's window
// there, lets that process take the foreground (AllowSetForegroundWindow) and posts the window
// the registered message BringForwardMessage(); it then ends, opening no window. A copy whose
// end has begun takes its window back out of the mapping: a copy started meanwhile waits for
// the claim and runs once the first has gone.

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "ScopedHandle.h"
#include "SecondCopy.h"

namespace pyramona {

// The mutex's name for the user `userSid` (in its string form) and the progress file
// `progressFile`, as a full path.
std::wstring InstanceName(std::wstring_view userSid, std::wstring_view progressFile);

// The message the first copy's window gets from a second copy (RegisterWindowMessageW).
UINT BringForwardMessage();

// On the window's thread, at BringForwardMessage(): restores `window` if minimised and brings
// it to the front; where Windows refuses that, it flashes the window's caption and taskbar
// button until the user comes to it.
void BringForward(HWND window);

class TSingleInstance {
  public:
    // On the entry's thread, before any window: claims `progressFile` for this user. Where it
    // is claimed already, waits at most kClaimWait for the claimer's window and has it brought
    // forward; should the claimer end meanwhile (a copy whose end has begun shows no window),
    // this copy claims the file itself. Where the claim cannot be made at all, this copy runs
    // unclaimed.
    explicit TSingleInstance(const std::filesystem::path& progressFile);
    // Releases the claim (also when the process ends).
    ~TSingleInstance();

    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    [[nodiscard]] TClaimOutcome Outcome() const { return FOutcome; }

    // This copy holds the claim: later copies are sent to `window` from now on. Throws
    // std::system_error when the window cannot be published (no mapping could be made), for
    // the error box: later copies would find no window to send to, and say so in a box of
    // theirs; this copy keeps its claim and runs.
    void Publish(HWND window);

    // On the window's thread, as the end begins: later copies are sent to no window, and wait
    // for the claim instead.
    void StopAnswering();

  private:
    // Takes the mutex, abandoned or free, and makes the mapping; true when it did.
    bool Claim();

    std::wstring FName;
    TScopedHandle FMutex;
    TScopedHandle FMapping;
    // Why the mapping could not be made, if it could not.
    DWORD FMappingError = ERROR_SUCCESS;
    TClaimOutcome FOutcome = TClaimOutcome::Unclaimed;
};

}  // namespace pyramona
