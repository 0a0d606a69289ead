// The modal loops a drag on a window's frame starts: moving by the caption, sizing by an
// edge or a corner within the WM_GETMINMAXINFO track size, and pressing a caption
// button. Each takes the capture and runs its own message loop until the left button
// goes up; Escape cancels a move or a size and puts the window back.
#include "platform/user32/SizeMove.h"

#include "platform/user32/Window.h"

#include <algorithm>

namespace platform {
namespace {

// Runs a modal mouse loop until the left button goes up; calls track for every move
// with the screen point. Escape cancels (returns false).
template <class Track> bool MouseLoop(HWND hwnd, Track track)
{
    SetCapture(hwnd);
    bool completed = true;
    // The loop ends on a button-up message, not on the button's state: the button may
    // already be up when it starts (after a keyboard-started move) while the queue still
    // holds moves to apply.
    for (;;) {
        MSG msg;
        if (!GetMessageA(&msg, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (GetCapture() != hwnd)
            break;
        if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
            track(msg.pt);
            continue;
        }
        if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP) {
            track(msg.pt);
            break;
        }
        if (msg.message == WM_KEYDOWN && (msg.wParam == VK_ESCAPE || msg.wParam == VK_RETURN)) {
            completed = msg.wParam == VK_RETURN;
            break;
        }
        if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST)
            continue;
        DispatchMessageA(&msg);
    }
    if (GetCapture() == hwnd)
        ReleaseCapture();
    return completed;
}

MINMAXINFO MinMaxInfo(HWND hwnd)
{
    MINMAXINFO info{};
    info.ptMaxSize = POINT{GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
    info.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    info.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return info;
}

}  // namespace

void MoveLoop(HWND hwnd, POINT anchor)
{
    RECT start;
    GetWindowRect(hwnd, &start);
    SendMessageA(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    bool parentRelative = GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD;
    bool completed = MouseLoop(hwnd, [&](POINT pt) {
        RECT r = start;
        OffsetRect(&r, pt.x - anchor.x, pt.y - anchor.y);
        SendMessageA(hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
        POINT topLeft{r.left, r.top};
        if (parentRelative)
            ScreenToClient(GetParent(hwnd), &topLeft);
        SetWindowPos(hwnd, nullptr, topLeft.x, topLeft.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    });
    if (!completed)
        SetWindowPos(hwnd, nullptr, start.left, start.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageA(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

void SizeLoop(HWND hwnd, int edge, POINT anchor)
{
    RECT start;
    GetWindowRect(hwnd, &start);
    MINMAXINFO info = MinMaxInfo(hwnd);
    SendMessageA(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
    bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
    bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
    bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
    bool completed = MouseLoop(hwnd, [&](POINT pt) {
        RECT r = start;
        int dx = pt.x - anchor.x, dy = pt.y - anchor.y;
        if (left)
            r.left += dx;
        if (right)
            r.right += dx;
        if (top)
            r.top += dy;
        if (bottom)
            r.bottom += dy;
        int width = std::clamp<int>(r.right - r.left, info.ptMinTrackSize.x, info.ptMaxTrackSize.x);
        int height =
            std::clamp<int>(r.bottom - r.top, info.ptMinTrackSize.y, info.ptMaxTrackSize.y);
        if (left)
            r.left = r.right - width;
        else
            r.right = r.left + width;
        if (top)
            r.top = r.bottom - height;
        else
            r.bottom = r.top + height;
        SendMessageA(hwnd, WM_SIZING, edge, reinterpret_cast<LPARAM>(&r));
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        RECT client;
        GetClientRect(hwnd, &client);
        SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    });
    if (!completed)
        SetWindowPos(hwnd, nullptr, start.left, start.top, start.right - start.left,
                     start.bottom - start.top, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageA(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

bool TrackCaptionButton(HWND hwnd, int hit)
{
    auto setHilite = [&](int value) {
        {
            std::lock_guard lock(UserLock());
            Window* w = LookupWindow(hwnd);
            if (w == nullptr || w->hiliteButton == value)
                return;
            w->hiliteButton = value;
            w->frameDirty = true;
        }
        RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    };
    setHilite(hit);
    bool over = true;
    MouseLoop(hwnd, [&](POINT pt) {
        over = SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)) == hit;
        setHilite(over ? hit : 0);
    });
    setHilite(0);
    return over;
}

}  // namespace platform
