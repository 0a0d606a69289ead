// Image lists: a 32-bit list keeps each icon's alpha through adding, drawing and
// ImageList_GetIcon, where lists of fewer colours reduce it to a mask (or to black without
// one); ILD_NORMAL draws the list's background colour under the clear parts and
// ILD_TRANSPARENT does not; a selected image is blended with the highlight; icons of
// another size are scaled; and handles, indexes and sizes that are wrong fail.
#include "CommonControlsFixture.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using controls_test::ColorText;
using controls_test::IconOfPixels;
using controls_test::Near;
using controls_test::SolidIcon;

constexpr int kSize = 16;
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A 24-bit memory canvas filled with one colour, to draw into and read back.
class Canvas {
public:
    explicit Canvas(COLORREF fill, int width = 64, int height = 32)
        : dc_(CreateCompatibleDC(nullptr)), bitmap_(CreateBitmap(width, height, 1, 24, nullptr))
    {
        old_ = SelectObject(dc_, bitmap_);
        HBRUSH brush = CreateSolidBrush(fill);
        RECT all{0, 0, width, height};
        FillRect(dc_, &all, brush);
        DeleteObject(brush);
    }
    ~Canvas()
    {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC Dc() const { return dc_; }
    COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

// Columns 0-3 opaque red, 4-7 red at half alpha, 8-11 red at a quarter, 12-15 clear
// (premultiplied ARGB).
HICON StripedIcon()
{
    std::vector<uint32_t> pixels(kSize * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            pixels[y * kSize + x] = x < 4    ? 0xFFFF0000u
                                    : x < 8  ? 0x80800000u
                                    : x < 12 ? 0x40400000u
                                             : 0;
    return IconOfPixels(kSize, kSize, pixels);
}

struct DepthCase {
    const char* name;
    UINT flags;
    COLORREF opaque, half, quarter, clear;  // each stripe drawn over white
};

// Over white: alpha kept gives pink shades; a mask keeps what is at least half covered,
// at its full colour; without a mask the picture lies on black.
const DepthCase kDepths[] = {
    {"32-bit with mask", ILC_COLOR32 | ILC_MASK, RGB(255, 0, 0), RGB(255, 127, 127),
     RGB(255, 191, 191), kWhite},
    {"32-bit", ILC_COLOR32, RGB(255, 0, 0), RGB(255, 127, 127), RGB(255, 191, 191), kWhite},
    {"24-bit with mask", ILC_COLOR24 | ILC_MASK, RGB(255, 0, 0), RGB(255, 0, 0), kWhite, kWhite},
    {"24-bit without mask", ILC_COLOR24, RGB(255, 0, 0), RGB(128, 0, 0), RGB(64, 0, 0),
     RGB(0, 0, 0)},
};

TEST(ImageLists, ThirtyTwoBitListsKeepTheAlphaAndOthersReduceIt)
{
    HICON icon = StripedIcon();
    ASSERT_NE(icon, nullptr);
    for (const DepthCase& c : kDepths) {
        SCOPED_TRACE(c.name);
        HIMAGELIST list = ImageList_Create(kSize, kSize, c.flags, 2, 1);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(ImageList_AddIcon(list, icon), 0);
        EXPECT_EQ(ImageList_GetImageCount(list), 1);
        Canvas canvas(kWhite);
        ASSERT_TRUE(ImageList_Draw(list, 0, canvas.Dc(), 4, 4, ILD_TRANSPARENT));
        const COLORREF expected[] = {c.opaque, c.half, c.quarter, c.clear};
        for (int stripe = 0; stripe < 4; ++stripe) {
            COLORREF seen = canvas.At(4 + stripe * 4 + 1, 10);
            EXPECT_TRUE(Near(seen, expected[stripe]))
                << "stripe " << stripe << ": " << ColorText(seen);
        }
        // The icon made back from the list draws the same pixels.
        HICON back = ImageList_GetIcon(list, 0, ILD_NORMAL);
        ASSERT_NE(back, nullptr);
        Canvas again(kWhite);
        DrawIconEx(again.Dc(), 4, 4, back, 0, 0, 0, nullptr, DI_NORMAL);
        for (int stripe = 0; stripe < 4; ++stripe)
            EXPECT_TRUE(Near(again.At(4 + stripe * 4 + 1, 10), expected[stripe]))
                << "icon, stripe " << stripe;
        DestroyIcon(back);
        EXPECT_TRUE(ImageList_Destroy(list));
    }
    DestroyIcon(icon);
}

TEST(ImageLists, NormalDrawingShowsTheBackgroundColourAndTransparentDoesNot)
{
    HIMAGELIST list = ImageList_Create(kSize, kSize, ILC_COLOR32 | ILC_MASK, 1, 1);
    HICON icon = StripedIcon();
    ASSERT_EQ(ImageList_AddIcon(list, icon), 0);
    EXPECT_EQ(ImageList_GetBkColor(list), (COLORREF)CLR_NONE);
    EXPECT_EQ(ImageList_SetBkColor(list, RGB(0, 255, 0)), (COLORREF)CLR_NONE);

    struct Case {
        const char* name;
        COLORREF background;  // ImageList_DrawEx's
        UINT style;
        COLORREF clear;  // what the clear stripe shows over white
    };
    const Case cases[] = {
        {"normal, list colour", CLR_DEFAULT, ILD_NORMAL, RGB(0, 255, 0)},
        {"transparent", CLR_DEFAULT, ILD_TRANSPARENT, kWhite},
        {"normal, no colour", CLR_NONE, ILD_NORMAL, kWhite},
        {"normal, own colour", RGB(0, 0, 255), ILD_NORMAL, RGB(0, 0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(kWhite);
        ASSERT_TRUE(
            ImageList_DrawEx(list, 0, canvas.Dc(), 0, 0, 0, 0, c.background, CLR_DEFAULT, c.style));
        EXPECT_EQ(canvas.At(14, 8), c.clear) << ColorText(canvas.At(14, 8));
        EXPECT_EQ(canvas.At(1, 8), RGB(255, 0, 0));
        // Nothing outside the image's cell.
        EXPECT_EQ(canvas.At(kSize + 1, 8), kWhite);
    }
    // A part of the image only: the first 6 by 6 pixels.
    Canvas part(kWhite);
    ASSERT_TRUE(ImageList_DrawEx(list, 0, part.Dc(), 0, 0, 6, 6, CLR_NONE, CLR_NONE, ILD_NORMAL));
    EXPECT_EQ(part.At(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(part.At(1, 7), kWhite);
    DestroyIcon(icon);
    ImageList_Destroy(list);
}

TEST(ImageLists, SelectedImagesAreBlendedWithTheHighlight)
{
    HIMAGELIST list = ImageList_Create(kSize, kSize, ILC_COLOR32 | ILC_MASK, 1, 1);
    HICON red = SolidIcon(kSize, RGB(255, 0, 0));
    ImageList_AddIcon(list, red);
    Canvas canvas(kWhite);
    ASSERT_TRUE(ImageList_Draw(list, 0, canvas.Dc(), 0, 0, ILD_SELECTED));
    COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    COLORREF half =
        RGB((255 + GetRValue(highlight)) / 2, GetGValue(highlight) / 2, GetBValue(highlight) / 2);
    EXPECT_TRUE(Near(canvas.At(8, 8), half)) << ColorText(canvas.At(8, 8));
    // With a colour of the caller's, a quarter of it.
    ASSERT_TRUE(ImageList_DrawEx(list, 0, canvas.Dc(), 20, 0, 0, 0, CLR_NONE, RGB(0, 0, 255),
                                 ILD_FOCUS | ILD_TRANSPARENT));
    EXPECT_TRUE(Near(canvas.At(28, 8), RGB(191, 0, 63))) << ColorText(canvas.At(28, 8));
    DestroyIcon(red);
    ImageList_Destroy(list);
}

TEST(ImageLists, IconsOfAnotherSizeAreScaledToTheList)
{
    HIMAGELIST list = ImageList_Create(kSize, kSize, ILC_COLOR32 | ILC_MASK, 1, 1);
    // 32 by 32: blue left half, green right half.
    std::vector<uint32_t> pixels(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            pixels[y * 32 + x] = x < 16 ? 0xFF0000FFu : 0xFF00FF00u;
    HICON big = IconOfPixels(32, 32, pixels);
    ASSERT_EQ(ImageList_AddIcon(list, big), 0);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
    EXPECT_EQ(cx, kSize);
    EXPECT_EQ(cy, kSize);
    Canvas canvas(kWhite);
    ImageList_Draw(list, 0, canvas.Dc(), 0, 0, ILD_NORMAL);
    EXPECT_EQ(canvas.At(3, 8), RGB(0, 0, 255));
    EXPECT_EQ(canvas.At(12, 8), RGB(0, 255, 0));
    EXPECT_EQ(canvas.At(kSize + 2, 8), kWhite);
    DestroyIcon(big);
    ImageList_Destroy(list);
}

TEST(ImageLists, ReplaceRemoveAndCountKeepTheirPlaces)
{
    HIMAGELIST list = ImageList_Create(kSize, kSize, ILC_COLOR32 | ILC_MASK, 6, 1);
    HICON red = SolidIcon(kSize, RGB(255, 0, 0));
    HICON blue = SolidIcon(kSize, RGB(0, 0, 255));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ImageList_AddIcon(list, red), i);
    EXPECT_EQ(ImageList_ReplaceIcon(list, 1, blue), 1);
    EXPECT_EQ(ImageList_GetImageCount(list), 3);
    Canvas canvas(kWhite);
    ImageList_Draw(list, 1, canvas.Dc(), 0, 0, ILD_NORMAL);
    EXPECT_EQ(canvas.At(8, 8), RGB(0, 0, 255));
    ASSERT_TRUE(ImageList_Remove(list, 0));
    ImageList_Draw(list, 0, canvas.Dc(), 20, 0, ILD_NORMAL);
    EXPECT_EQ(canvas.At(28, 8), RGB(0, 0, 255));
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    ASSERT_TRUE(ImageList_RemoveAll(list));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    DestroyIcon(red);
    DestroyIcon(blue);
    ImageList_Destroy(list);
}

TEST(ImageLists, WrongHandlesIndexesAndSizesFail)
{
    EXPECT_EQ(ImageList_Create(0, 16, ILC_COLOR32, 1, 1), nullptr);
    EXPECT_EQ(ImageList_Create(16, -1, ILC_COLOR32, 1, 1), nullptr);
    HIMAGELIST list = ImageList_Create(kSize, kSize, ILC_COLOR32 | ILC_MASK, 1, 1);
    HICON red = SolidIcon(kSize, RGB(255, 0, 0));
    ImageList_AddIcon(list, red);
    Canvas canvas(kWhite);
    EXPECT_FALSE(ImageList_Draw(list, 1, canvas.Dc(), 0, 0, ILD_NORMAL));
    EXPECT_FALSE(ImageList_Draw(list, -1, canvas.Dc(), 0, 0, ILD_NORMAL));
    EXPECT_EQ(ImageList_GetIcon(list, 1, 0), nullptr);
    EXPECT_EQ(ImageList_ReplaceIcon(list, 5, red), -1);
    EXPECT_EQ(ImageList_AddIcon(list, nullptr), -1);
    EXPECT_EQ(canvas.At(8, 8), kWhite);
    ASSERT_TRUE(ImageList_Destroy(list));
    // The handle is gone: every call on it fails and draws nothing.
    EXPECT_FALSE(ImageList_Destroy(list));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    EXPECT_FALSE(ImageList_Draw(list, 0, canvas.Dc(), 0, 0, ILD_NORMAL));
    int cx = 0, cy = 0;
    EXPECT_FALSE(ImageList_GetIconSize(list, &cx, &cy));
    EXPECT_EQ(ImageList_AddIcon(list, red), -1);
    EXPECT_EQ(canvas.At(8, 8), kWhite);
    DestroyIcon(red);
}

}  // namespace
