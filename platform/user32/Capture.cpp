// Mouse capture and the cursor: SetCapture and ReleaseCapture with WM_CAPTURECHANGED to
// the window that loses the capture, the cursor shown (SetCursor), and the standard
// cursor of each part of a window's frame. The display is told of both changes.
#include "platform/user32/Capture.h"

#include "platform/user32/Display.h"
#include "platform/user32/Window.h"

using namespace platform;

namespace {

// Guarded by UserLock().
HWND g_capture = nullptr;
HCURSOR g_currentCursor = nullptr;

}  // namespace

namespace platform {

void ForgetCapture(HWND hwnd)
{
    if (g_capture == hwnd)
        g_capture = nullptr;
}

LPCSTR CursorForHitTest(short hit)
{
    switch (hit) {
    case HTLEFT:
    case HTRIGHT: return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM: return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return IDC_SIZENESW;
    default: return IDC_ARROW;
    }
}

}  // namespace platform

HWND WINAPI SetCapture(HWND hWnd)
{
    HWND old;
    {
        std::lock_guard lock(UserLock());
        old = g_capture;
        g_capture = hWnd;
    }
    CurrentDisplay().CaptureChanged(hWnd);
    if (old != nullptr && old != hWnd && IsWindow(old))
        SendMessageA(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    return old;
}

HWND WINAPI GetCapture(void)
{
    std::lock_guard lock(UserLock());
    return g_capture;
}

BOOL WINAPI ReleaseCapture(void)
{
    HWND old;
    {
        std::lock_guard lock(UserLock());
        old = g_capture;
        g_capture = nullptr;
    }
    if (old != nullptr)
        CurrentDisplay().CaptureChanged(nullptr);
    if (old != nullptr && IsWindow(old))
        SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HCURSOR WINAPI SetCursor(HCURSOR hCursor)
{
    HCURSOR old;
    {
        std::lock_guard lock(UserLock());
        old = g_currentCursor;
        g_currentCursor = hCursor;
    }
    CurrentDisplay().CursorChanged(hCursor);
    return old;
}

HCURSOR WINAPI GetCursor(void)
{
    std::lock_guard lock(UserLock());
    return g_currentCursor;
}
