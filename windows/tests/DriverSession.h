#pragma once
// One scenario of the test driver: the program's processes and windows it has found or
// started, and the commands that act on them, each answering with one line.

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>

#include "ScopedHandle.h"

namespace pyramona::driver {

// A command that cannot be carried out (unknown, a bad argument, no main window found yet).
struct TCommandError {
    std::wstring message;
};

class TDriverSession {
  public:
    TDriverSession() = default;
    ~TDriverSession();
    TDriverSession(const TDriverSession&) = delete;
    TDriverSession& operator=(const TDriverSession&) = delete;

    // On the driver's thread: carries out `command` ("name" or "name:argument"), waiting at most
    // for the time its argument gives, and returns its line. Throws TCommandError.
    std::wstring Run(const std::wstring& command);

  private:
    std::wstring SetEnvironment(const std::wstring& assignment);
    std::wstring Start(const std::wstring& commandLine, bool asProgram);
    std::wstring WaitForWindow(std::chrono::milliseconds timeout);
    std::wstring Controls();
    std::wstring Click();
    std::wstring Key(const std::wstring& key);
    std::wstring Label();
    std::wstring NextLabel(std::chrono::milliseconds timeout);
    std::wstring WaitForAnswer(std::chrono::milliseconds timeout);
    std::wstring WaitForBox(std::chrono::milliseconds timeout);
    std::wstring Ok();
    std::wstring Close();
    std::wstring Kill();
    // Waits for `process` to end, calling `meanwhile` at each look.
    std::wstring WaitForEnd(
        HANDLE process, std::chrono::milliseconds timeout,
        const std::function<void()>& meanwhile = [] {});
    // "; a box shows: <text>" while the main window's process shows a message box, else empty.
    std::wstring BoxShown() const;
    std::wstring Foreground();
    std::wstring Cover();
    std::wstring CountWindows();
    std::wstring Process();
    std::wstring Threads();
    std::wstring Layout();

    HWND MainWindow() const;
    HWND Control(int id) const;
    // Marks the moment the lines that follow measure from.
    void Mark(const wchar_t* what);

    // The last program started by the driver, and the process of the main window found.
    TScopedHandle FStarted;
    DWORD FStartedId = 0;
    HWND FMain = nullptr;
    TScopedHandle FMainProcess;
    HWND FBox = nullptr;
    HWND FCover = nullptr;
    std::chrono::steady_clock::time_point FMoment = std::chrono::steady_clock::now();
    std::wstring FMomentName = L"the driver's start";
};

}  // namespace pyramona::driver
