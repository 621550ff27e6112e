/*
 * Two kinds of question are answered here: which top-level windows exist, and what a message box
 * shows. The finders fill in a set of criteria and enumerate the desktop once, so their answer
 * holds for that moment and a caller that expects a window has to ask again. The icon is
 * recognised by its pixels: the screen area under it is copied, each system icon is drawn at the
 * same size, and the two pictures are compared. Messages that need an answer are sent with a time
 * limit, so a hung program cannot hang the caller.
 */
#include "ProgramWindows.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "ScopedHandle.h"

namespace pyramona::driver {

namespace {

// The callers fill the first four fields by position, so their order matters; the last two are the
// result and start empty.
struct TSearch {
    const wchar_t* className;
    const wchar_t* caption;  // any caption when nullptr
    DWORD processId;         // any process when 0
    bool visibleOnly;
    HWND found = nullptr;
    int count = 0;
};

// Returns TRUE even after a match, so that the enumeration goes on and count covers every match,
// while found keeps the first.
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
        // A caption longer than 63 characters arrives cut short, which still cannot equal a short
        // one such as the program's title.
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
    HWND& found = *reinterpret_cast<HWND*>(parameter);
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    DWORD_PTR icon = 0;
    // The kind of a static control is a number in the style's low bits, not a flag, so it is
    // masked out before comparing: 0x50000003 gives 3, SS_ICON. The message goes last, only to
    // controls that passed the cheaper checks; no answer within 2 s counts as no icon.
    if (ClassName(control) == L"Static" && (style & SS_TYPEMASK) == SS_ICON &&
        IsWindowVisible(control) &&
        SendMessageTimeoutW(control, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 2000, &icon) != 0 &&
        icon != 0) {
        found = control;
        return FALSE;
    }
    return TRUE;
}

// A picture of `width` × `height` pixels, 32 bits each, that `draw` makes on a device context.
template <typename Draw>
std::vector<DWORD> Picture(int width, int height, Draw draw) {
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    // A negative height puts the top row first, so the first pixel is the top left corner, which
    // IconShown takes as the box's colour.
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const TScopedGdiObject<HBITMAP> bitmap(
        CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
    std::vector<DWORD> pixels;
    if (bitmap) {
        const TScopedMemoryDc context(CreateCompatibleDC(nullptr));
        const HGDIOBJ before = SelectObject(context.Get(), bitmap.Get());
        draw(context.Get());
        // GDI may batch its drawing; the bits are read directly below, so it has to be finished
        // first.
        GdiFlush();
        const auto* first = static_cast<const DWORD*>(bits);
        // Rows of 32-bit pixels have no padding, so a 32 x 32 picture is 1024 consecutive values.
        pixels.assign(first, first + width * height);
        // The bitmap goes after the context, and out of it.
        SelectObject(context.Get(), before);
    }
    return pixels;
}

// A pixel's colour, without the byte above it, which a copy of the screen and a drawing need not
// fill alike (under Wine 10 they do not).
DWORD ColourOf(DWORD pixel) {
    return pixel & 0x00FFFFFF;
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
    // A result of 0 means failure or timeout; an empty text succeeds with length 0. Text beyond
    // 1023 characters is cut off.
    if (SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text),
                            SMTO_ABORTIFHUNG, 2000, &length) == 0) {
        throw std::runtime_error("the window did not give its text within 2 s");
    }
    return std::wstring(text, length);
}

std::wstring ClassName(HWND window) {
    wchar_t name[256] = {};
    // A window that has gone meanwhile gives length 0, thus an empty name, which matches no class
    // searched for.
    return std::wstring(name, GetClassNameW(window, name, 256));
}

std::wstring BoxText(HWND box) {
    const HWND text = GetDlgItem(box, 0xFFFF);
    return text != nullptr ? WindowText(text) : std::wstring();
}

std::wstring IconShown(HWND box) {
    HWND control = nullptr;
    EnumChildWindows(box, FindIcon, reinterpret_cast<LPARAM>(&control));
    if (control == nullptr) {
        return L"";
    }
    RECT place{};
    GetWindowRect(control, &place);
    const int width = place.right - place.left;
    const int height = place.bottom - place.top;
    const std::vector<DWORD> shown = Picture(width, height, [&](HDC context) {
        const HDC screen = GetDC(nullptr);
        BitBlt(context, 0, 0, width, height, screen, place.left, place.top, SRCCOPY);
        ReleaseDC(nullptr, screen);
    });
    if (shown.empty()) {
        return L"unknown";
    }
    static const struct {
        const wchar_t* icon;
        const wchar_t* name;
    } kinds[] = {{IDI_ERROR, L"error"},
                 {IDI_WARNING, L"warning"},
                 {IDI_INFORMATION, L"information"},
                 {IDI_QUESTION, L"question"}};
    for (const auto& kind : kinds) {
        // The box's colour is the corner's, which the system's icons leave clear.
        const DWORD colour = shown.front();
        const std::vector<DWORD> drawn = Picture(width, height, [&](HDC context) {
            // A pixel holds red in bits 16 to 23, where a COLORREF holds blue, hence the swapped
            // getters: 0x00F0C8A0 gives RGB(0xF0, 0xC8, 0xA0).
            const TScopedGdiObject<HBRUSH> brush(
                CreateSolidBrush(RGB(GetBValue(colour), GetGValue(colour), GetRValue(colour))));
            const RECT all{0, 0, width, height};
            FillRect(context, &all, brush.Get());
            DrawIconEx(context, 0, 0, LoadIconW(nullptr, kind.icon), width, height, 0, nullptr,
                       DI_NORMAL);
        });
        // One differing pixel rules the icon out, so a box partly covered by another window can
        // end as "unknown".
        if (std::ranges::equal(drawn, shown, {}, ColourOf, ColourOf)) {
            return kind.name;
        }
    }
    return L"unknown";
}

void PressOk(HWND box) {
    // Posted rather than sent, so the call returns before the box has closed.
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
}

DWORD OwnerProcess(HWND window) {
    DWORD processId = 0;
    // The id stays 0 when the window no longer exists, so a search for a given process passes over
    // it.
    GetWindowThreadProcessId(window, &processId);
    return processId;
}

}  // namespace pyramona::driver
