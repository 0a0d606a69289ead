// The link cursor loaded as the hyperlink control loads it: winhlp32.exe from the Windows
// folder, its cursor 106 copied with CopyIcon and the library released; then drawn, to
// see that the copy is a pointing hand whose hot spot is the finger's tip.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

const COLORREF kBackground = RGB(255, 0, 0);

HCURSOR LoadLinkCursor()
{
    char folder[MAX_PATH];
    if (GetWindowsDirectoryA(folder, sizeof folder) == 0)
        return nullptr;
    HMODULE library = LoadLibraryA((std::string(folder) + "\\winhlp32.exe").c_str());
    if (library == nullptr)
        return nullptr;
    HCURSOR copy = nullptr;
    if (HCURSOR hand = LoadCursorA(library, MAKEINTRESOURCE(106)))
        copy = static_cast<HCURSOR>(CopyIcon(hand));
    FreeLibrary(library);
    return copy;
}

TEST(LinkCursor, IsTheHandOfWinhlp32)
{
    HCURSOR cursor = LoadLinkCursor();
    ASSERT_NE(nullptr, cursor);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(cursor, &info));
    EXPECT_FALSE(info.fIcon) << "a cursor, not an icon";
    EXPECT_EQ(5u, info.xHotspot);
    EXPECT_EQ(0u, info.yHotspot);
    BITMAP picture{};
    GetObjectA(info.hbmColor, sizeof picture, &picture);
    EXPECT_EQ(32, picture.bmWidth);
    EXPECT_EQ(32, picture.bmHeight);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);

    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateCompatibleBitmap(dc, 32, 32);
    HGDIOBJ old = SelectObject(dc, target);
    RECT all{0, 0, 32, 32};
    HBRUSH red = CreateSolidBrush(kBackground);
    FillRect(dc, &all, red);
    ASSERT_TRUE(DrawIconEx(dc, 0, 0, cursor, 32, 32, 0, nullptr, DI_NORMAL));
    // The finger's tip is the hot spot and the only part of the top row.
    EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 5, 0));
    for (int x = 0; x < 32; ++x) {
        if (x != 5 && x != 6) {
            EXPECT_EQ(kBackground, GetPixel(dc, x, 0)) << "top row, x " << x;
        }
    }
    // A finger: white inside a black outline, the screen around it.
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 5, 3));
    EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 4, 3));
    EXPECT_EQ(kBackground, GetPixel(dc, 3, 3));
    EXPECT_EQ(kBackground, GetPixel(dc, 12, 3)) << "the other fingers are folded lower";
    // The hand below, and nothing past it.
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 9, 12));
    EXPECT_EQ(kBackground, GetPixel(dc, 25, 12));
    EXPECT_EQ(kBackground, GetPixel(dc, 8, 28));
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteObject(red);
    DeleteDC(dc);

    // The control sets it for WM_SETCURSOR.
    SetCursor(cursor);
    EXPECT_EQ(cursor, GetCursor());
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_TRUE(DestroyCursor(cursor));
}

TEST(LinkCursor, ALoadedCursorIsSharedAndAMissingOneIsNone)
{
    char folder[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryA(folder, sizeof folder), 0u);
    HMODULE library = LoadLibraryA((std::string(folder) + "\\winhlp32.exe").c_str());
    ASSERT_NE(nullptr, library);
    HCURSOR hand = LoadCursorA(library, MAKEINTRESOURCE(106));
    ASSERT_NE(nullptr, hand);
    EXPECT_EQ(hand, LoadCursorA(library, MAKEINTRESOURCE(106)));
    EXPECT_TRUE(DestroyCursor(hand));
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(hand, &info)) << "a shared cursor outlives DestroyCursor";
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    EXPECT_EQ(nullptr, LoadCursorA(library, MAKEINTRESOURCE(107)));
    EXPECT_EQ(static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND), GetLastError());
    EXPECT_TRUE(FreeLibrary(library));
}

}  // namespace
