// What the common-control tests share: a visible, active parent window on the headless
// display with the tooltip and progress classes registered, the theme set for the test
// and put back after it, pumping and waiting on the real clock with a safety net,
// reading pixels, icons of solid colours, and the folder snapshots go to
// (QUILLON_SNAPSHOT_DIR keeps them for a person to look at).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "platform/comctl32/TooltipAndProgress.h"
#include "platform/user32/Theme.h"
#include "platform/user32/HeadlessDisplay.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace controls_test {

// What the parent window answers WM_NOTIFY with, while a test sets it.
inline std::function<LRESULT(NMHDR*)>*& NotifyHandler()
{
    static std::function<LRESULT(NMHDR*)>* handler = nullptr;
    return handler;
}

inline LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NOTIFY && NotifyHandler() != nullptr)
        return (*NotifyHandler())(reinterpret_cast<NMHDR*>(lParam));
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Sends the parent's WM_NOTIFY messages to a handler while it lives.
class NotifyScope {
public:
    explicit NotifyScope(std::function<LRESULT(NMHDR*)> handler) : handler_(std::move(handler))
    {
        NotifyHandler() = &handler_;
    }
    ~NotifyScope() { NotifyHandler() = nullptr; }
    NotifyScope(const NotifyScope&) = delete;
    NotifyScope& operator=(const NotifyScope&) = delete;

private:
    std::function<LRESULT(NMHDR*)> handler_;
};

inline const char* ParentClass()
{
    static const char* name = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = "QuillonControlsParent";
        RegisterClassA(&wc);
        return "QuillonControlsParent";
    }();
    return name;
}

// Sets the theme for a test and restores the one before.
class ThemeFor {
public:
    explicit ThemeFor(bool on) : before_(platform::ThemeActive()) { platform::SetThemeActive(on); }
    ~ThemeFor() { platform::SetThemeActive(before_); }
    ThemeFor(const ThemeFor&) = delete;
    ThemeFor& operator=(const ThemeFor&) = delete;

private:
    bool before_;
};

// Processes what is ready, including paints.
inline void Pump()
{
    headless::PumpMessages();
}

// Runs the message loop (timers included) until done() holds; false after the safety
// net (ten seconds unless given). A thread timer wakes the loop at least every 50 ms.
inline bool PumpUntil(const std::function<bool()>& done, ULONGLONG timeoutMs = 10000)
{
    UINT_PTR wake = SetTimer(nullptr, 0, 50, nullptr);
    ULONGLONG end = GetTickCount64() + timeoutMs;
    bool reached = done();
    while (!reached && GetTickCount64() < end) {
        MSG msg;
        if (GetMessageA(&msg, nullptr, 0, 0) <= 0)
            break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        reached = done();
    }
    KillTimer(nullptr, wake);
    return reached;
}

inline COLORREF PixelOf(HWND hwnd, int x, int y)
{
    HDC hdc = GetDC(hwnd);
    COLORREF color = GetPixel(hdc, x, y);
    ReleaseDC(hwnd, hdc);
    return color;
}

inline bool Near(COLORREF a, COLORREF b, int tolerance = 2)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
           std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

inline std::string ColorText(COLORREF c)
{
    return "RGB(" + std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," +
           std::to_string(GetBValue(c)) + ")";
}

// An icon whose pixels are given as premultiplied ARGB values, row after row.
inline HICON IconOfPixels(int width, int height, const std::vector<uint32_t>& pixels)
{
    HBITMAP color = CreateBitmap(width, height, 1, 32, pixels.data());
    ICONINFO info{TRUE, 0, 0, nullptr, color};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(color);
    return icon;
}

inline HICON SolidIcon(int size, COLORREF c)
{
    uint32_t pixel = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    return IconOfPixels(size, size, std::vector<uint32_t>(size * size, pixel));
}

// The folder the snapshots go to.
class SnapshotFolder {
public:
    SnapshotFolder()
    {
        const char* keep = getenv("QUILLON_SNAPSHOT_DIR");
        path_ = keep != nullptr ? std::string(keep) : temp_.Path();
    }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    testing_support::TempDir temp_;
    std::string path_;
};

// A test with a shown, active top-level window to put controls in.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::RegisterTooltipAndProgressClasses();
        parent =
            CreateWindowExA(0, ParentClass(), "Controls", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE,
                            100, 100, 480, 360, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
        Pump();
    }
    void TearDown() override
    {
        if (IsWindow(parent))
            DestroyWindow(parent);
        headless::MoveMouse(1000, 700);
        Pump();
    }

    HWND Child(const char* className, const char* text, DWORD style, int x, int y, int cx, int cy,
               int id = 0)
    {
        HWND hwnd =
            CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr) << className;
        return hwnd;
    }
    // The centre of a child on the screen.
    POINT CentreOf(HWND hwnd)
    {
        RECT r;
        GetWindowRect(hwnd, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    HWND parent = nullptr;
};

}  // namespace controls_test
