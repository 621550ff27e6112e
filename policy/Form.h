#pragma once
// The main window as both programs draw it: its texts (UTF-8), its layout at 96 dpi in pixels,
// and how often it shows the count. Each program builds it in its own toolkit (ui/uMain.cpp;
// windows/Layout.cpp, scaled to its monitor's DPI).

#include <chrono>

namespace pyramona {

struct TFormPoint {
    int x;
    int y;
};
struct TFormRect {
    int left;
    int top;
    int width;
    int height;
};

inline constexpr char kButtonText[] = "Spustit";
inline constexpr char kCaptionText[] = "Testovan\xC3\xBD objem:";
inline constexpr char kCountAtStart[] = "0";
// The success message, in a box of its own.
inline constexpr char kSolutionText[] =
    "M\xC3\xA1me \xC5\x99"
    "e\xC5\xA1"
    "en\xC3\xAD !!! :-)";

// The frame's top-left corner on the screen.
inline constexpr TFormPoint kFormPosition{232, 190};
// The client area, widened only for a count it would not hold.
inline constexpr int kClientWidth = 250;
inline constexpr int kClientHeight = 75;
// L_PopisObj's and L_Objem's top-left corners; each label is as wide as its text, and at least
// kLabelHeight tall.
inline constexpr TFormPoint kCaptionPlace{40, 16};
inline constexpr TFormPoint kCountPlace{136, 16};
inline constexpr int kLabelHeight = 13;
inline constexpr TFormRect kButtonPlace{8, 48, 233, 25};
// The room right of the count, as right of the button.
inline constexpr int kRightMargin = 9;
// The least room between the caption's text and the count's, should the font be wide: the count
// then moves right.
inline constexpr int kLabelGap = 4;

// How often the window shows the count under test.
inline constexpr std::chrono::milliseconds kRefreshInterval{2000};

}  // namespace pyramona
