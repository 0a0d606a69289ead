// Window coordinates: the window and client rectangles, AdjustWindowRectEx (the client
// rule run backwards), mapping points between windows and the screen, and the window
// under a point.
#include "platform/user32/NonClient.h"
#include "platform/user32/Window.h"

using namespace platform;

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect)
{
    std::lock_guard lock(UserLock());
    Window* w = CheckWindow(hWnd);
    if (w == nullptr || lpRect == nullptr)
        return FALSE;
    *lpRect = WindowRectOnScreen(w);
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect)
{
    std::lock_guard lock(UserLock());
    Window* w = CheckWindow(hWnd);
    if (w == nullptr || lpRect == nullptr)
        return FALSE;
    *lpRect = ClientBounds(w);
    return TRUE;
}

BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle)
{
    if (lpRect == nullptr)
        return FALSE;
    // The client rule backwards: what the frame of a large window keeps around its client.
    constexpr int kLarge = 0x10000;
    RECT client =
        ClientRectFor(kLarge, kLarge, dwStyle, dwExStyle, bMenu ? GetSystemMetrics(SM_CYMENU) : 0);
    lpRect->left -= client.left;
    lpRect->top -= client.top;
    lpRect->right += kLarge - client.right;
    lpRect->bottom += kLarge - client.bottom;
    return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu)
{
    return AdjustWindowRectEx(lpRect, dwStyle, bMenu, 0);
}

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint)
{
    std::lock_guard lock(UserLock());
    Window* w = CheckWindow(hWnd);
    if (w == nullptr || lpPoint == nullptr)
        return FALSE;
    POINT origin = ClientOriginOnScreen(w);
    lpPoint->x -= origin.x;
    lpPoint->y -= origin.y;
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint)
{
    std::lock_guard lock(UserLock());
    Window* w = CheckWindow(hWnd);
    if (w == nullptr || lpPoint == nullptr)
        return FALSE;
    POINT origin = ClientOriginOnScreen(w);
    lpPoint->x += origin.x;
    lpPoint->y += origin.y;
    return TRUE;
}

int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints)
{
    std::lock_guard lock(UserLock());
    POINT from{0, 0}, to{0, 0};
    if (hWndFrom != nullptr && hWndFrom != GetDesktopWindow()) {
        Window* w = CheckWindow(hWndFrom);
        if (w == nullptr)
            return 0;
        from = ClientOriginOnScreen(w);
    }
    if (hWndTo != nullptr && hWndTo != GetDesktopWindow()) {
        Window* w = CheckWindow(hWndTo);
        if (w == nullptr)
            return 0;
        to = ClientOriginOnScreen(w);
    }
    int dx = from.x - to.x, dy = from.y - to.y;
    for (UINT i = 0; i < cPoints; ++i) {
        lpPoints[i].x += dx;
        lpPoints[i].y += dy;
    }
    return MAKELONG(dx, dy);
}

namespace {
HWND ChildAt(Window* parent, POINT screen, bool skipInvisible)
{
    for (HWND child : parent->children) {
        Window* c = LookupWindow(child);
        if (c == nullptr || (skipInvisible && !(c->style & WS_VISIBLE)))
            continue;
        RECT r = WindowRectOnScreen(c);
        if (PtInRect(&r, screen)) {
            RECT client = ClientRectOnScreen(c);
            if (PtInRect(&client, screen))
                if (HWND deeper = ChildAt(c, screen, skipInvisible))
                    return deeper;
            return child;
        }
    }
    return nullptr;
}
}  // namespace

HWND WINAPI WindowFromPoint(POINT Point)
{
    std::lock_guard lock(UserLock());
    for (HWND top : TopLevelWindows()) {
        Window* t = LookupWindow(top);
        if (t == nullptr || !(t->style & WS_VISIBLE))
            continue;
        RECT r = t->rect;
        if (!PtInRect(&r, Point))
            continue;
        RECT client = ClientRectOnScreen(t);
        if (PtInRect(&client, Point))
            if (HWND child = ChildAt(t, Point, true))
                return child;
        return top;
    }
    return nullptr;
}

HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT Point)
{
    std::lock_guard lock(UserLock());
    Window* parent = CheckWindow(hWndParent);
    if (parent == nullptr)
        return nullptr;
    POINT screen = Point;
    POINT origin = ClientOriginOnScreen(parent);
    screen.x += origin.x;
    screen.y += origin.y;
    for (HWND child : parent->children) {
        Window* c = LookupWindow(child);
        RECT r = WindowRectOnScreen(c);
        if (PtInRect(&r, screen))
            return child;
    }
    RECT client = ClientBounds(parent);
    return PtInRect(&client, Point) ? hWndParent : nullptr;
}
