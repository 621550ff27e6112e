#pragma once
// Where the main window and its controls go, at the DPI of the monitor the window is on: the
// form's layout at 96 dpi, scaled, with each label as wide as its text in the window's font.

#include <windows.h>

#include <string>

namespace pyramona {

// The main window's frame: a dialog frame that cannot be resized, with no maximise button.
inline constexpr DWORD kFormStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
inline constexpr DWORD kFormExStyle = WS_EX_DLGMODALFRAME;

// `pixels` at 96 dpi, at `dpi`.
int Scale(int pixels, UINT dpi);

// The controls' places in the client area and the client area's size, at one DPI.
struct TLayout {
    RECT Caption;  // L_PopisObj
    RECT Count;    // L_Objem
    RECT Button;
    SIZE Client;
};

// The layout at `dpi` for the texts of L_PopisObj and L_Objem, measured in the window's font at
// that DPI (see MeasureText). Each label is as wide and at least as tall as its text; L_Objem
// stands right of L_PopisObj, and the client area is widened for a count it would not hold.
TLayout LayOut(UINT dpi, SIZE captionText, SIZE countText);

// The frame's top-left corner on the screen at `dpi`.
POINT FormPosition(UINT dpi);

// The frame's size for a client area of `client` at `dpi`.
SIZE FrameSize(SIZE client, UINT dpi);

// The system's message font at `dpi`: the font of every control of the window.
LOGFONTW FormFont(UINT dpi);

// The size of `text` on one line in `font`, as a static control draws it. Needs no window.
SIZE MeasureText(HFONT font, const std::wstring& text);

}  // namespace pyramona
