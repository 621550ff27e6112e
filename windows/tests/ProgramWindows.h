#pragma once
// What the test driver sees of the program's windows: its main window, the controls in it and
// its message boxes, all read from outside through the Win32 API, as another program would.

#include <windows.h>

#include <string>

namespace pyramona::driver {

// The main window's class and caption, and its controls' ids.
inline constexpr wchar_t MainWindowClass[] = L"PyramonaMainForm";
inline constexpr wchar_t ProgramTitle[] = L"Pyramona";
inline constexpr int ButtonId = 100;
inline constexpr int CountLabelId = 101;
inline constexpr int CaptionLabelId = 102;

// A visible top-level window of the main window's class, of the process `processId` (of any
// process when 0); nullptr when there is none. Does not wait.
HWND FindMainWindow(DWORD processId);

// How many top-level windows of the main window's class exist, of any process.
int CountMainWindows();

// A visible message box of the process `processId`: a top-level dialog (class "#32770")
// captioned "Pyramona"; nullptr when there is none. Does not wait.
HWND FindMessageBox(DWORD processId);

// The text of `window`, asked for with WM_GETTEXT, which waits at most 2 s for its thread.
// Throws std::runtime_error when the window does not answer.
std::wstring WindowText(HWND window);

// The class name of `window`.
std::wstring ClassName(HWND window);

// Which of the system's icons the message box `box` shows: "error", "warning", "information"
// or "question", "unknown" for another, empty for none. The icon is a visible static control
// of the icon kind that holds one (Windows gives it the id 20, Wine another); its pixels on the
// screen are compared with each system icon drawn on the box's colour, as the box must be in
// view.
std::wstring IconShown(HWND box);

// The message box's text, its static control 0xFFFF; empty when it has none.
std::wstring BoxText(HWND box);

// Presses the OK button of the message box `box`, as its click would, without waiting.
void PressOk(HWND box);

// The id of the process that owns `window`.
DWORD OwnerProcess(HWND window);

}  // namespace pyramona::driver
