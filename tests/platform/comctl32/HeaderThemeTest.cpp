// The header control's two looks, driven by the headless mouse and read back from
// snapshots: with the theme on, light gradient faces with thin grey dividers in place of
// the classic button-face items with their 3-D edges; the item under the pointer drawn hot
// (bluish) and back to normal once the pointer moves on or leaves; a darker face while
// pressed; the sort arrows as in the classic look; and a theme switch repainting the
// header in the other look.
#include "CommonControlsFixture.h"
#include "ControlTestSupport.h"

#include <windows.h>
#include <commctrl.h>
#include <uxtheme.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

using controls_test::ColorText;
using controls_test::Pump;
using controls_test::ThemeFor;

constexpr COLORREF kThemedDivider = RGB(213, 213, 213);
constexpr int kHeight = 24;

// A colour of the themed face at rest: near white and grey (no tint).
bool NeutralLight(COLORREF c)
{
    int low = std::min({GetRValue(c), GetGValue(c), GetBValue(c)});
    int high = std::max({GetRValue(c), GetGValue(c), GetBValue(c)});
    return c != CLR_INVALID && low >= 235 && high - low <= 4;
}

// A colour of a hot or pressed themed face: blue stronger than red.
bool Tinted(COLORREF c)
{
    return c != CLR_INVALID && GetBValue(c) > GetRValue(c) + 20;
}

class HeaderThemes : public controls_test::ControlsTest {
protected:
    // A header of three items, 100, 80 and 120 pixels wide, at the top of the parent.
    void Create()
    {
        InitCommonControls();
        header = Child(WC_HEADERA, "", HDS_HORZ | HDS_BUTTONS, 0, 0, 400, kHeight, 7);
        const char* titles[] = {"Drive", "Image File", "Size"};
        int widths[] = {100, 80, 120};
        for (int i = 0; i < 3; ++i) {
            HDITEMA item{};
            item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
            item.pszText = const_cast<char*>(titles[i]);
            item.cxy = widths[i];
            item.fmt = HDF_STRING | HDF_LEFT;
            ASSERT_EQ(Header_InsertItem(header, i, &item), i);
        }
        UpdateWindow(parent);
        Pump();
    }
    RECT ItemRect(int item)
    {
        RECT r{};
        EXPECT_TRUE(Header_GetItemRect(header, item, &r));
        return r;
    }
    // A point of an item's face that no text covers: near its right end, halfway down.
    POINT FaceOf(int item)
    {
        RECT r = ItemRect(item);
        return POINT{r.right - 8, kHeight / 2};
    }
    COLORREF Face(const comctl_test::Snapshot& shot, int item)
    {
        POINT p = FaceOf(item);
        return shot.At(header, p.x, p.y);
    }
    void PointAt(int item)
    {
        RECT r = ItemRect(item);
        POINT p = comctl_test::OnScreen(header, (r.left + r.right) / 2, kHeight / 2);
        headless::MoveMouse(p.x, p.y);
        Pump();
    }
    void PointAway()
    {
        headless::MoveMouse(1000, 700);
        Pump();
    }

    HWND header = nullptr;
};

// The classic item: button face inside a raised edge, white along the top, the dark
// shadow along the right. The themed item: a near-white face, a light grey divider on
// the right and a light grey line along the bottom.
void ExpectClassic(const comctl_test::Snapshot& shot, HWND header, RECT item, COLORREF face)
{
    EXPECT_EQ(face, GetSysColor(COLOR_BTNFACE)) << ColorText(face);
    EXPECT_EQ(shot.At(header, item.left + 10, 0), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(shot.At(header, item.right - 1, kHeight / 2), GetSysColor(COLOR_3DDKSHADOW));
}

void ExpectThemed(const comctl_test::Snapshot& shot, HWND header, RECT item, COLORREF face)
{
    EXPECT_TRUE(NeutralLight(face)) << ColorText(face);
    EXPECT_NE(face, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(shot.At(header, item.right - 1, kHeight / 2), kThemedDivider);
    EXPECT_EQ(shot.At(header, item.left + 10, kHeight - 1), kThemedDivider);
}

TEST_F(HeaderThemes, TheThemedLookDiffersFromTheClassicOne)
{
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "themed" : "classic");
        ThemeFor theme(on);
        Create();
        comctl_test::Snapshot shot(parent, on ? "header-themed" : "header-classic");
        for (int item = 0; item < 3; ++item) {
            SCOPED_TRACE(item);
            if (on)
                ExpectThemed(shot, header, ItemRect(item), Face(shot, item));
            else
                ExpectClassic(shot, header, ItemRect(item), Face(shot, item));
        }
        // The space right of the last item has the face of the look too.
        COLORREF rest = shot.At(header, 350, kHeight / 2);
        if (on)
            EXPECT_TRUE(NeutralLight(rest)) << ColorText(rest);
        else
            EXPECT_EQ(rest, GetSysColor(COLOR_BTNFACE));
        DestroyWindow(header);
    }
}

TEST_F(HeaderThemes, TheItemUnderThePointerIsDrawnHotUntilThePointerLeaves)
{
    ThemeFor theme(true);
    Create();
    PointAt(1);
    COLORREF hot;
    {
        comctl_test::Snapshot shot(parent, "header-hot");
        hot = Face(shot, 1);
        EXPECT_TRUE(Tinted(hot)) << ColorText(hot);
        EXPECT_TRUE(NeutralLight(Face(shot, 0))) << ColorText(Face(shot, 0));
        EXPECT_TRUE(NeutralLight(Face(shot, 2))) << ColorText(Face(shot, 2));
    }
    PointAt(0);
    {
        comctl_test::Snapshot shot(parent, "header-hot-moved");
        EXPECT_EQ(Face(shot, 0), hot);
        EXPECT_TRUE(NeutralLight(Face(shot, 1))) << ColorText(Face(shot, 1));
    }
    // Pressed, the item is darker than hot; released over it, it is hot again.
    headless::MouseButton(VK_LBUTTON, true);
    Pump();
    {
        comctl_test::Snapshot shot(parent, "header-pressed-themed");
        COLORREF pressed = Face(shot, 0);
        EXPECT_TRUE(Tinted(pressed)) << ColorText(pressed);
        EXPECT_LT(GetRValue(pressed), GetRValue(hot)) << ColorText(pressed);
    }
    headless::MouseButton(VK_LBUTTON, false);
    Pump();
    {
        comctl_test::Snapshot shot(parent, "header-released-themed");
        EXPECT_EQ(Face(shot, 0), hot);
    }
    PointAway();
    {
        comctl_test::Snapshot shot(parent, "header-left");
        for (int item = 0; item < 3; ++item)
            EXPECT_TRUE(NeutralLight(Face(shot, item)))
                << item << " " << ColorText(Face(shot, item));
    }
}

TEST_F(HeaderThemes, TheClassicLookHasNoHotItem)
{
    ThemeFor theme(false);
    Create();
    PointAt(1);
    comctl_test::Snapshot shot(parent, "header-classic-pointed");
    EXPECT_EQ(Face(shot, 1), GetSysColor(COLOR_BTNFACE));
}

TEST_F(HeaderThemes, SortArrowsAreDrawnInTheThemedLookAsInTheClassic)
{
    comctl_test::WritePlatformConf("");
    ThemeFor theme(true);
    Create();
    HDITEMA item{};
    item.mask = HDI_FORMAT;
    item.fmt = HDF_STRING | HDF_SORTUP;
    ASSERT_TRUE(Header_SetItem(header, 2, &item));
    UpdateWindow(parent);
    comctl_test::Snapshot shot(parent, "header-themed-arrow");
    COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    RECT arrowed = ItemRect(2), plain = ItemRect(1);
    // The triangle's rows are 1, 3, 5, 7 and 9 pixels wide.
    EXPECT_EQ(shot.Count(header, arrowed, shadow), 25);
    EXPECT_EQ(shot.Count(header, plain, shadow), 0);
}

TEST_F(HeaderThemes, ASwitchOfTheThemeRepaintsTheHeaderInTheOtherLook)
{
    ThemeFor theme(true);
    Create();
    // The header itself asks for a repaint when told of a change.
    ValidateRect(header, nullptr);
    SendMessageA(header, WM_THEMECHANGED, 0, 0);
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(header, &update, FALSE));
    Pump();

    ASSERT_EQ(EnableTheming(FALSE), S_OK);
    Pump();
    {
        comctl_test::Snapshot shot(parent, "header-switched-classic");
        ExpectClassic(shot, header, ItemRect(1), Face(shot, 1));
    }
    ASSERT_EQ(EnableTheming(TRUE), S_OK);
    Pump();
    {
        comctl_test::Snapshot shot(parent, "header-switched-themed");
        ExpectThemed(shot, header, ItemRect(1), Face(shot, 1));
    }
}

}  // namespace
