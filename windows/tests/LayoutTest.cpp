#include "Layout.h"

#include <gtest/gtest.h>

#include <string>

#include "ScopedHandle.h"

namespace pyramona {
namespace {

// The labels' texts measured in the window's font at `dpi`, as the window does.
struct TMeasured {
    explicit TMeasured(UINT dpi) : Dpi(dpi) {
        const LOGFONTW logFont = FormFont(dpi);
        Font.Reset(CreateFontIndirectW(&logFont));
    }
    TLayout For(const std::wstring& count) const {
        return LayOut(Dpi, MeasureText(Font.Get(), L"Testovan\u00FD objem:"),
                      MeasureText(Font.Get(), count));
    }
    const UINT Dpi;
    TScopedGdiObject<HFONT> Font;
};

int Width(const RECT& r) {
    return r.right - r.left;
}

class LayoutTest : public ::testing::TestWithParam<UINT> {};

// The form's layout, scaled: the client area 250 x 75 and the button 233 x 25 at (8, 48), at
// 96 dpi; the caption whole on one line, the count right of it, clear of it.
TEST_P(LayoutTest, ScalesTheFormAndShowsTheCaptionWhole) {
    const UINT dpi = GetParam();
    const TMeasured measured(dpi);
    const TLayout layout = measured.For(L"0");
    const SIZE caption = MeasureText(measured.Font.Get(), L"Testovan\u00FD objem:");
    EXPECT_EQ(layout.Client.cx, Scale(250, dpi)) << "dpi " << dpi;
    EXPECT_EQ(layout.Client.cy, Scale(75, dpi)) << "dpi " << dpi;
    EXPECT_EQ(layout.Button.left, Scale(8, dpi)) << "dpi " << dpi;
    EXPECT_EQ(layout.Button.top, Scale(48, dpi)) << "dpi " << dpi;
    EXPECT_EQ(Width(layout.Button), Scale(233, dpi)) << "dpi " << dpi;
    EXPECT_EQ(layout.Button.bottom - layout.Button.top, Scale(25, dpi)) << "dpi " << dpi;
    EXPECT_EQ(layout.Caption.left, Scale(40, dpi)) << "dpi " << dpi;
    EXPECT_GT(caption.cx, Scale(60, dpi)) << "the font at dpi " << dpi << " measures nothing";
    EXPECT_GE(Width(layout.Caption), caption.cx) << "dpi " << dpi;
    EXPECT_GE(layout.Caption.bottom - layout.Caption.top, caption.cy) << "dpi " << dpi;
    EXPECT_GE(layout.Count.left, Scale(136, dpi)) << "dpi " << dpi;
    EXPECT_GT(layout.Count.left, layout.Caption.right) << "dpi " << dpi;
    EXPECT_LE(layout.Caption.bottom, layout.Button.top) << "dpi " << dpi;
}

// The longest count, 19 digits and a sign, is shown whole: the client area widens for it.
TEST_P(LayoutTest, WidensTheWindowForTheLongestCount) {
    const UINT dpi = GetParam();
    const TMeasured measured(dpi);
    const std::wstring count = L"-9223372036854775808";
    const TLayout layout = measured.For(count);
    EXPECT_GE(Width(layout.Count), MeasureText(measured.Font.Get(), count).cx) << "dpi " << dpi;
    EXPECT_GE(layout.Client.cx, layout.Count.right + Scale(9, dpi)) << "dpi " << dpi;
    EXPECT_GE(layout.Client.cx, Scale(250, dpi)) << "dpi " << dpi;
}

INSTANTIATE_TEST_SUITE_P(Dpi, LayoutTest, ::testing::Values(96u, 144u, 192u));

// The frame is larger than the client area by a border and a caption that grow with the DPI.
TEST(FrameSize, AddsAFrameThatGrowsWithTheDpi) {
    const SIZE at96 = FrameSize(SIZE{250, 75}, 96);
    const SIZE at192 = FrameSize(SIZE{500, 150}, 192);
    EXPECT_GT(at96.cx, 250);
    EXPECT_GT(at96.cy, 75 + 10);
    EXPECT_GT(at192.cy - 150, at96.cy - 75);
}

}  // namespace
}  // namespace pyramona
