/*
 * Computes the window's geometry and font for one DPI from the form's places at 96 dpi. The caller
 * measures both label texts with MeasureText, in a font made from FormFont, and hands the sizes to
 * LayOut; FrameSize then turns the resulting client area into the outer window size. Nothing is
 * kept between calls, so a change of DPI or text means measuring and laying out again.
 */
#include "Layout.h"

#include <algorithm>

#include "Form.h"
#include "ScopedHandle.h"

namespace pyramona {
namespace {

// The form's layout at 96 dpi, in pixels, as both programs have it.
constexpr SIZE kClient{kClientWidth, kClientHeight};
constexpr POINT kCaption{kCaptionPlace.x, kCaptionPlace.y};
constexpr POINT kCount{kCountPlace.x, kCountPlace.y};
constexpr RECT kButton{kButtonPlace.left, kButtonPlace.top, kButtonPlace.left + kButtonPlace.width,
                       kButtonPlace.top + kButtonPlace.height};

RECT Place(int left, int top, SIZE size) {
    return RECT{left, top, left + size.cx, top + size.cy};
}

}  // namespace

int Scale(int pixels, UINT dpi) {
    // MulDiv rounds to the nearest pixel: 15 at 120 dpi is 18.75 and gives 19.
    return MulDiv(pixels, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

TLayout LayOut(UINT dpi, SIZE captionText, SIZE countText) {
    const int labelHeight = Scale(kLabelHeight, dpi);
    TLayout layout{};
    layout.Caption = Place(Scale(kCaption.x, dpi), Scale(kCaption.y, dpi),
                           SIZE{captionText.cx, std::max<LONG>(captionText.cy, labelHeight)});
    // The count keeps its form position until the caption's text reaches it. At 96 dpi, a count
    // placed at 100 after a caption ending at 120 with a gap of 8 would start at 128.
    const int countLeft = std::max(Scale(kCount.x, dpi),
                                   static_cast<int>(layout.Caption.right) + Scale(kLabelGap, dpi));
    layout.Count = Place(countLeft, Scale(kCount.y, dpi),
                         SIZE{countText.cx, std::max<LONG>(countText.cy, labelHeight)});
    layout.Button = RECT{Scale(kButton.left, dpi), Scale(kButton.top, dpi),
                         Scale(kButton.right, dpi), Scale(kButton.bottom, dpi)};
    layout.Client = SIZE{std::max(Scale(kClient.cx, dpi),
                                  static_cast<int>(layout.Count.right) + Scale(kRightMargin, dpi)),
                         Scale(kClient.cy, dpi)};
    return layout;
}

POINT FormPosition(UINT dpi) {
    return POINT{Scale(kFormPosition.x, dpi), Scale(kFormPosition.y, dpi)};
}

SIZE FrameSize(SIZE client, UINT dpi) {
    // The adjustment moves left and top below zero to make room for the frame, so the size is the
    // difference of the edges, not right and bottom alone.
    RECT frame{0, 0, client.cx, client.cy};
    AdjustWindowRectExForDpi(&frame, kFormStyle, FALSE, kFormExStyle, dpi);
    return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

LOGFONTW FormFont(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0, dpi)) {
        return metrics.lfMessageFont;
    }
    // The message font of Windows 10 and 11, should the system not say.
    LOGFONTW font{};
    // Nine points in pixels, 72 points to the inch: -12 at 96 dpi. The minus sign asks for the
    // character height rather than the cell height.
    font.lfHeight = -MulDiv(9, static_cast<int>(dpi), 72);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    lstrcpynW(font.lfFaceName, L"Segoe UI", LF_FACESIZE);
    return font;
}

SIZE MeasureText(HFONT font, const std::wstring& text) {
    const TScopedMemoryDc dc(CreateCompatibleDC(nullptr));
    const HGDIOBJ previous = SelectObject(dc.Get(), font);
    RECT bounds{0, 0, 0, 0};
    // DT_CALCRECT draws nothing and only grows the rectangle to fit the text; DT_NOPREFIX keeps an
    // "&" as a character that counts towards the width.
    DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &bounds,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | DT_LEFT);
    // The font must not stay selected in a DC, or its owner could not delete it properly.
    SelectObject(dc.Get(), previous);
    return SIZE{bounds.right - bounds.left, bounds.bottom - bounds.top};
}

}  // namespace pyramona
