#pragma once
// The program's title and its modal message boxes.

#include <windows.h>

#include <string>

namespace pyramona {

// The application title: the caption of the main window and of every message box.
inline constexpr wchar_t kProgramTitle[] = L"Pyramona";

// On the window's thread: shows the system's modal box with `text`, `icon` (MB_ICONERROR, or
// 0 for none) and one OK button, captioned with the application title, and returns when the
// user has closed it. The box belongs to the main window while that is shown (the window is
// disabled meanwhile), and the system centres it on the screen.
void ShowMessage(const std::wstring& text, UINT icon);

// The main window's handle while it exists, else nullptr: the boxes' owner (uMain.cpp).
HWND MainWindow();

}  // namespace pyramona
