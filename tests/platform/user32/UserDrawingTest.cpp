// The user-interface drawing helpers checked on a memory bitmap: 3-D edges, frame
// controls, focus rectangles, bitmap and icon statics (their images and their sizes),
// shared icons, and the classic colour scheme.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/platform/user32/resources/PathDialogIds.h"

namespace {

class Canvas : public ::testing::Test {
protected:
    void SetUp() override
    {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, 64, 64);
        old = SelectObject(dc, bitmap);
        RECT all{0, 0, 64, 64};
        FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    }
    void TearDown() override
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

TEST_F(Canvas, EdgesUseTheClassicShades)
{
    struct Case {
        UINT edge;
        int outerTopLeft, outerBottomRight;
    };
    const Case cases[] = {
        {EDGE_SUNKEN, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT},
        {EDGE_RAISED, COLOR_3DLIGHT, COLOR_3DDKSHADOW},
        {EDGE_ETCHED, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT},
    };
    for (const Case& c : cases) {
        RECT r{4, 4, 30, 30};
        ASSERT_TRUE(DrawEdge(dc, &r, c.edge, BF_RECT | BF_ADJUST));
        EXPECT_EQ(GetPixel(dc, 4, 10), GetSysColor(c.outerTopLeft)) << c.edge;
        EXPECT_EQ(GetPixel(dc, 29, 10), GetSysColor(c.outerBottomRight)) << c.edge;
        // BF_ADJUST shrinks the rectangle by the two rings.
        EXPECT_EQ(r.left, 6);
        EXPECT_EQ(r.bottom, 28);
    }
}

TEST_F(Canvas, CheckBoxFrameControlShowsItsTick)
{
    RECT box{10, 10, 23, 23};
    DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK);
    EXPECT_EQ(GetPixel(dc, 15, 16), GetSysColor(COLOR_WINDOW));
    DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    int dark = 0;
    for (int y = 12; y < 21; ++y)
        for (int x = 12; x < 21; ++x)
            if (GetPixel(dc, x, y) == RGB(0, 0, 0))
                ++dark;
    EXPECT_GT(dark, 8);
}

TEST_F(Canvas, FocusRectangleInvertsAndDrawingItTwiceRestores)
{
    RECT r{8, 8, 40, 30};
    COLORREF before = GetPixel(dc, 8, 8);
    DrawFocusRect(dc, &r);
    EXPECT_NE(GetPixel(dc, 8, 8), before);
    EXPECT_EQ(GetPixel(dc, 20, 20), before);  // the inside stays
    DrawFocusRect(dc, &r);
    EXPECT_EQ(GetPixel(dc, 8, 8), before);
}

TEST(Statics, BitmapStaticShowsItsBitmapCentred)
{
    HWND parent = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    HWND picture =
        CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_BITMAP | SS_CENTERIMAGE, 10, 10,
                        40, 40, parent, (HMENU)1, nullptr, nullptr);
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    RECT all{0, 0, 8, 8};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(memory, &all, red);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    SendMessageA(picture, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)bitmap);
    EXPECT_EQ((HBITMAP)SendMessageA(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), bitmap);
    UpdateWindow(parent);
    HDC hdc = GetDC(picture);
    EXPECT_EQ(GetPixel(hdc, 20, 20), RGB(255, 0, 0));  // centre of 40x40
    EXPECT_NE(GetPixel(hdc, 2, 2), RGB(255, 0, 0));
    ReleaseDC(picture, hdc);
    DestroyWindow(parent);
    DeleteObject(bitmap);
    DeleteObject(red);
}

// LR_SHARED hands out one icon per resource and size, and DestroyIcon leaves it alone;
// without it every load is an icon of its own.
TEST(Images, SharedIconsAreLoadedOnce)
{
    HINSTANCE program = GetModuleHandleA(nullptr);
    auto load = [&](int size, UINT flags) {
        return static_cast<HICON>(
            LoadImageA(program, MAKEINTRESOURCE(IDI_SHARED), IMAGE_ICON, size, size, flags));
    };
    HICON shared = load(16, LR_SHARED);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(load(16, LR_SHARED), shared);
    HICON larger = load(32, LR_SHARED);
    EXPECT_NE(larger, shared) << "another size is another icon";
    EXPECT_EQ(load(32, LR_SHARED), larger);
    HICON own = load(16, 0);
    EXPECT_NE(own, shared);
    EXPECT_TRUE(DestroyIcon(own));
    DestroyIcon(shared);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(load(16, LR_SHARED), &info)) << "still there after DestroyIcon";
    BITMAP picture{};
    GetObjectA(info.hbmColor, sizeof picture, &picture);
    EXPECT_EQ(picture.bmWidth, 16);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
}

// An image static takes its image's size with its border, when it is created with one and
// when it is given one, unless it centres the image or keeps its own size.
TEST(Statics, ImageStaticsTakeTheirImagesSize)
{
    HWND parent = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                                  nullptr, nullptr, nullptr);
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 12, 7);
    ReleaseDC(nullptr, screen);
    HICON icon = LoadIconA(nullptr, IDI_APPLICATION);
    struct Case {
        DWORD style;
        int width, height;  // of the window afterwards
    };
    const Case cases[] = {
        {SS_BITMAP, 12, 7},
        {SS_BITMAP | WS_BORDER, 14, 9},
        {SS_BITMAP | SS_CENTERIMAGE, 40, 30},
        {SS_BITMAP | SS_REALSIZECONTROL, 40, 30},
        {SS_ICON, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)},
        {SS_ICON | SS_CENTERIMAGE, 40, 30},
    };
    for (const Case& c : cases) {
        HWND picture = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | c.style, 10, 10, 40,
                                       30, parent, (HMENU)1, nullptr, nullptr);
        bool isIcon = (c.style & SS_TYPEMASK) == SS_ICON;
        SendMessageA(picture, STM_SETIMAGE, isIcon ? IMAGE_ICON : IMAGE_BITMAP,
                     isIcon ? (LPARAM)icon : (LPARAM)bitmap);
        RECT r;
        GetWindowRect(picture, &r);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, 10) << std::hex << c.style;  // the place stays
        EXPECT_EQ(r.top, 10) << std::hex << c.style;
        EXPECT_EQ(r.right - r.left, c.width) << std::hex << c.style;
        EXPECT_EQ(r.bottom - r.top, c.height) << std::hex << c.style;
        DestroyWindow(picture);
    }
    DestroyWindow(parent);
    DeleteObject(bitmap);
}

TEST(SystemColours, ClassicSchemeAndBrushes)
{
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(10, 36, 106));
    LOGBRUSH lb{};
    ASSERT_EQ(GetObjectA(GetSysColorBrush(COLOR_BTNFACE), sizeof lb, &lb), (int)sizeof lb);
    EXPECT_EQ(lb.lbColor, GetSysColor(COLOR_BTNFACE));
    // System colour brushes are not deleted.
    EXPECT_TRUE(DeleteObject(GetSysColorBrush(COLOR_BTNFACE)));
    EXPECT_NE(GetObjectType(GetSysColorBrush(COLOR_BTNFACE)), 0u);
}

}  // namespace
