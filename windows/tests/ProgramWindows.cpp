#include "ProgramWindows.h"

#include <stdexcept>

namespace pyramona::driver {

namespace {

struct TSearch {
    const wchar_t* className;
    const wchar_t* caption;  // any caption when nullptr
    DWORD processId;         // any process when 0
    bool visibleOnly;
    HWND found = nullptr;
    int count = 0;
};

BOOL CALLBACK Visit(HWND window, LPARAM parameter) {
    TSearch& search = *reinterpret_cast<TSearch*>(parameter);
    if (ClassName(window) != search.className) {
        return TRUE;
    }
    if (search.processId != 0 && OwnerProcess(window) != search.processId) {
        return TRUE;
    }
    if (search.visibleOnly && !IsWindowVisible(window)) {
        return TRUE;
    }
    if (search.caption != nullptr) {
        wchar_t caption[64] = {};
        GetWindowTextW(window, caption, 64);
        if (std::wstring_view(caption) != search.caption) {
            return TRUE;
        }
    }
    ++search.count;
    if (search.found == nullptr) {
        search.found = window;
    }
    return TRUE;
}

TSearch Search(TSearch search) {
    EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
    return search;
}

BOOL CALLBACK FindIcon(HWND control, LPARAM parameter) {
    bool& shown = *reinterpret_cast<bool*>(parameter);
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    DWORD_PTR icon = 0;
    if (ClassName(control) == L"Static" && (style & SS_TYPEMASK) == SS_ICON &&
        IsWindowVisible(control) &&
        SendMessageTimeoutW(control, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 2000, &icon) != 0 &&
        icon != 0) {
        shown = true;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

HWND FindMainWindow(DWORD processId) {
    return Search({MainWindowClass, nullptr, processId, true}).found;
}

int CountMainWindows() {
    return Search({MainWindowClass, nullptr, 0, false}).count;
}

HWND FindMessageBox(DWORD processId) {
    return Search({L"#32770", ProgramTitle, processId, true}).found;
}

std::wstring WindowText(HWND window) {
    wchar_t text[1024] = {};
    DWORD_PTR length = 0;
    if (SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text),
                            SMTO_ABORTIFHUNG, 2000, &length) == 0) {
        throw std::runtime_error("the window did not give its text within 2 s");
    }
    return std::wstring(text, length);
}

std::wstring ClassName(HWND window) {
    wchar_t name[256] = {};
    return std::wstring(name, GetClassNameW(window, name, 256));
}

bool ShowsIcon(HWND box) {
    bool shown = false;
    EnumChildWindows(box, FindIcon, reinterpret_cast<LPARAM>(&shown));
    return shown;
}

std::wstring BoxText(HWND box) {
    const HWND text = GetDlgItem(box, 0xFFFF);
    return text != nullptr ? WindowText(text) : std::wstring();
}

void PressOk(HWND box) {
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
}

DWORD OwnerProcess(HWND window) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    return processId;
}

}  // namespace pyramona::driver
