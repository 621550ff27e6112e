#include "MessageBoxes.h"

namespace pyramona {

void ShowMessage(const std::wstring& text, UINT icon) {
    const HWND window = MainWindow();
    const HWND owner = window != nullptr && IsWindowVisible(window) ? window : nullptr;
    // Without an owner the box is the program's own top window, in front of nothing else of it.
    MessageBoxW(owner, text.c_str(), kProgramTitle,
                MB_OK | icon | (owner == nullptr ? MB_TASKMODAL | MB_SETFOREGROUND : 0));
}

}  // namespace pyramona
