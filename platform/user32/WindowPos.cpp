// Window positions and showing: SetWindowPos and what is built on it (MoveWindow, the
// deferred positions, BringWindowToTop, the placement), the z-order among siblings,
// ShowWindow with minimising and maximising, and the client rectangle a move or a size
// gives a window (the default rule or the window procedure's WM_NCCALCSIZE answer).
#include "platform/user32/WindowPos.h"

#include "platform/user32/Display.h"
#include "platform/user32/Focus.h"
#include "platform/user32/HeadlessDisplay.h"
#include "platform/user32/NonClient.h"
#include "platform/user32/SessionWindows.h"
#include "platform/user32/Window.h"

#include <algorithm>

using namespace platform;

namespace {

// Places w in z-order after insertAfter (HWND_TOP, HWND_BOTTOM or a sibling).
void Reorder(Window* w, HWND insertAfter)
{
    Unlink(w);
    auto& siblings = SiblingsOf(w);
    if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        siblings.insert(siblings.begin(), w->handle);
        return;
    }
    if (insertAfter == HWND_BOTTOM) {
        siblings.push_back(w->handle);
        return;
    }
    auto at = std::find(siblings.begin(), siblings.end(), insertAfter);
    siblings.insert(at == siblings.end() ? siblings.end() : at + 1, w->handle);
}

}  // namespace

namespace platform {

void ResetClientRect(Window* w)
{
    w->client = DefaultClientRect(w, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top);
}

void AskClientRect(HWND hwnd)
{
    NCCALCSIZE_PARAMS params{};
    {
        std::lock_guard lock(UserLock());
        Window* w = LookupWindow(hwnd);
        if (w == nullptr)
            return;
        params.rgrc[0] = w->rect;
    }
    SendMessageA(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&params));
    std::lock_guard lock(UserLock());
    if (Window* w = LookupWindow(hwnd)) {
        RECT r = params.rgrc[0];
        OffsetRect(&r, -w->rect.left, -w->rect.top);
        w->client = r;
    }
}

}  // namespace platform

namespace {
// What another process answers about its window; false when there is no such window.
bool ForeignAnswer(HWND hwnd, host::WindowQuery what)
{
    uint64_t value = 0;
    return IsForeignWindow(hwnd) && QueryForeignWindow(hwnd, what, &value) && value != 0;
}
}  // namespace

BOOL WINAPI IsWindowVisible(HWND hWnd)
{
    {
        std::lock_guard lock(UserLock());
        if (Window* w = LookupWindow(hWnd))
            return IsVisibleOnScreen(w);
    }
    return ForeignAnswer(hWnd, host::WindowQuery::Visible);
}

BOOL WINAPI IsIconic(HWND hWnd)
{
    {
        std::lock_guard lock(UserLock());
        if (Window* w = LookupWindow(hWnd))
            return (w->style & WS_MINIMIZE) != 0;
    }
    return ForeignAnswer(hWnd, host::WindowQuery::Iconic);
}

BOOL WINAPI IsZoomed(HWND hWnd)
{
    std::lock_guard lock(UserLock());
    Window* w = LookupWindow(hWnd);
    return w != nullptr && (w->style & WS_MAXIMIZE);
}

BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags)
{
    WINDOWPOS pos{hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags};
    RECT oldRect;
    bool wasVisible;
    {
        std::lock_guard lock(UserLock());
        Window* w = CheckWindow(hWnd);
        if (w == nullptr)
            return FALSE;
        oldRect = w->rect;
        wasVisible = w->style & WS_VISIBLE;
        if (uFlags & SWP_NOMOVE) {
            pos.x = w->rect.left;
            pos.y = w->rect.top;
        }
        if (uFlags & SWP_NOSIZE) {
            pos.cx = w->rect.right - w->rect.left;
            pos.cy = w->rect.bottom - w->rect.top;
        }
    }
    if (!(uFlags & SWP_NOSENDCHANGING))
        SendMessageA(hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    bool moved, sized;
    {
        std::lock_guard lock(UserLock());
        Window* w = LookupWindow(hWnd);
        if (w == nullptr)
            return FALSE;
        pos.cx = std::max(0, pos.cx);
        pos.cy = std::max(0, pos.cy);
        w->rect = RECT{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
        moved = w->rect.left != oldRect.left || w->rect.top != oldRect.top;
        sized = (w->rect.right - w->rect.left) != (oldRect.right - oldRect.left) ||
                (w->rect.bottom - w->rect.top) != (oldRect.bottom - oldRect.top);
        if (!(uFlags & SWP_NOZORDER))
            Reorder(w, pos.hwndInsertAfter);
        if (uFlags & SWP_SHOWWINDOW)
            w->style |= WS_VISIBLE;
        if (uFlags & SWP_HIDEWINDOW)
            w->style &= ~WS_VISIBLE;
        // A plain move keeps the client area the window procedure's WM_NCCALCSIZE gave.
        if (sized || (uFlags & SWP_FRAMECHANGED))
            ResetClientRect(w);
        EnsureSurface(w);
    }
    if (sized || (uFlags & SWP_FRAMECHANGED))
        AskClientRect(hWnd);
    bool visibleNow = IsWindowVisible(hWnd);
    if (!(uFlags & SWP_NOREDRAW)) {
        HWND parent = GetAncestor(hWnd, GA_PARENT);
        if (wasVisible && (moved || sized || (uFlags & SWP_HIDEWINDOW)) && parent != nullptr &&
            parent != GetDesktopWindow()) {
            // Uncovered parent area repaints.
            RECT old = oldRect;
            InvalidateRect(parent, &old, TRUE);
        }
        if (visibleNow && (sized || moved || (uFlags & (SWP_SHOWWINDOW | SWP_FRAMECHANGED))))
            RedrawWindow(hWnd, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    CurrentDisplay().WindowPlaced(hWnd);
    SendMessageA(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint)
{
    return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                        SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

namespace {
struct DeferredPositions {
    std::vector<WINDOWPOS> positions;
};
}  // namespace

HDWP WINAPI BeginDeferWindowPos(int nNumWindows)
{
    if (nNumWindows < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* deferred = new DeferredPositions();
    deferred->positions.reserve(nNumWindows);
    return reinterpret_cast<HDWP>(deferred);
}

HDWP WINAPI DeferWindowPos(HDWP hWinPosInfo, HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx,
                           int cy, UINT uFlags)
{
    auto* deferred = reinterpret_cast<DeferredPositions*>(hWinPosInfo);
    if (deferred == nullptr) {
        SetLastError(ERROR_INVALID_DWP_HANDLE);
        return nullptr;
    }
    if (!IsWindow(hWnd)) {
        delete deferred;  // a failed DeferWindowPos frees the structure, as on Windows
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    deferred->positions.push_back(WINDOWPOS{hWnd, hWndInsertAfter, x, y, cx, cy, uFlags});
    return hWinPosInfo;
}

BOOL WINAPI EndDeferWindowPos(HDWP hWinPosInfo)
{
    auto* deferred = reinterpret_cast<DeferredPositions*>(hWinPosInfo);
    if (deferred == nullptr) {
        SetLastError(ERROR_INVALID_DWP_HANDLE);
        return FALSE;
    }
    BOOL ok = TRUE;
    for (const WINDOWPOS& p : deferred->positions)
        ok &= SetWindowPos(p.hwnd, p.hwndInsertAfter, p.x, p.y, p.cx, p.cy, p.flags);
    delete deferred;
    return ok;
}

BOOL WINAPI GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl)
{
    std::lock_guard lock(UserLock());
    Window* w = CheckWindow(hWnd);
    if (w == nullptr || lpwndpl == nullptr)
        return FALSE;
    lpwndpl->flags = 0;
    lpwndpl->showCmd = (w->style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                       : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                       : (w->style & WS_VISIBLE)  ? SW_SHOWNORMAL
                                                  : SW_HIDE;
    lpwndpl->ptMinPosition = POINT{-1, -1};
    lpwndpl->ptMaxPosition = POINT{-1, -1};
    lpwndpl->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->restoreRect : w->rect;
    return TRUE;
}

BOOL WINAPI SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl)
{
    if (lpwndpl == nullptr)
        return FALSE;
    const RECT& r = lpwndpl->rcNormalPosition;
    if (!SetWindowPos(hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                      SWP_NOZORDER | SWP_NOACTIVATE))
        return FALSE;
    return ShowWindow(hWnd, static_cast<int>(lpwndpl->showCmd)) || TRUE;
}

BOOL WINAPI BringWindowToTop(HWND hWnd)
{
    return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow)
{
    bool wasVisible, child;
    {
        std::unique_lock lock(UserLock());
        Window* w = LookupWindow(hWnd);
        if (w == nullptr) {
            // Another process's window is shown by its own thread, as a sent message is.
            lock.unlock();
            LRESULT result = 0;
            if (!IsForeignWindow(hWnd)) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return FALSE;
            }
            SendToForeignWindow(hWnd, host::Delivery::ShowWindow, 0, static_cast<WPARAM>(nCmdShow),
                                0, INFINITE, false, &result);
            return static_cast<BOOL>(result);
        }
        wasVisible = w->style & WS_VISIBLE;
        child = w->style & WS_CHILD;
    }
    switch (nCmdShow) {
    case SW_HIDE:
        if (!wasVisible)
            return FALSE;
        SendMessageA(hWnd, WM_SHOWWINDOW, FALSE, 0);
        SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
        if (GetFocus() == hWnd || IsChild(hWnd, GetFocus()))
            SetFocus(child ? GetParent(hWnd) : nullptr);
        if (!child) {
            std::lock_guard lock(UserLock());
            ForgetActivation(hWnd);
        }
        return TRUE;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE: {
        RECT placed;
        RECT work = CurrentDisplay().WorkArea();  // asked before the lock: it may ask the server
        {
            std::lock_guard lock(UserLock());
            Window* w = LookupWindow(hWnd);
            if (!(w->style & WS_MINIMIZE)) {
                w->restoreRect = w->rect;
                w->style |= WS_MINIMIZE;
                w->style &= ~WS_MAXIMIZE;
            }
            int height = GetSystemMetrics(SM_CYCAPTION) + 2 * FrameWidth(w->style, 0);
            placed = RECT{work.left, work.bottom - height,
                          work.left + GetSystemMetrics(SM_CXMINIMIZED), work.bottom};
        }
        if (!wasVisible)
            SendMessageA(hWnd, WM_SHOWWINDOW, TRUE, 0);
        SetWindowPos(hWnd, nullptr, placed.left, placed.top, placed.right - placed.left,
                     placed.bottom - placed.top, SWP_SHOWWINDOW | SWP_NOZORDER | SWP_FRAMECHANGED);
        SendMessageA(hWnd, WM_SIZE, SIZE_MINIMIZED, 0);
        if (!child)
            CurrentDisplay().WindowMinimized(hWnd);
        if (GetFocus() == hWnd || IsChild(hWnd, GetFocus()))
            SetFocus(nullptr);
        return wasVisible;
    }
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
    case SW_MAXIMIZE: {
        RECT target{};
        bool reposition = false;
        RECT work = CurrentDisplay().WorkArea();  // asked before the lock: it may ask the server
        {
            std::lock_guard lock(UserLock());
            Window* w = LookupWindow(hWnd);
            if (nCmdShow == SW_MAXIMIZE && !(w->style & WS_MAXIMIZE)) {
                if (!(w->style & WS_MINIMIZE))
                    w->restoreRect = w->rect;
                w->style |= WS_MAXIMIZE;
                w->style &= ~WS_MINIMIZE;
                // The work area with the frame outside it.
                int frame = FrameWidth(w->style, w->exStyle);
                target = RECT{work.left - frame, work.top - frame, work.right + frame,
                              work.bottom + frame};
                reposition = true;
            } else if (nCmdShow != SW_MAXIMIZE && (w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
                w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
                target = w->restoreRect;
                reposition = true;
            }
        }
        if (!wasVisible)
            SendMessageA(hWnd, WM_SHOWWINDOW, TRUE, 0);
        if (reposition)
            SetWindowPos(hWnd, nullptr, target.left, target.top, target.right - target.left,
                         target.bottom - target.top,
                         SWP_SHOWWINDOW | SWP_NOZORDER | SWP_FRAMECHANGED);
        else
            SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                         SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
        if (reposition) {
            RECT client;
            GetClientRect(hWnd, &client);
            SendMessageA(hWnd, WM_SIZE, nCmdShow == SW_MAXIMIZE ? SIZE_MAXIMIZED : SIZE_RESTORED,
                         MAKELPARAM(client.right, client.bottom));
        }
        if (!child)
            SetActiveWindow(hWnd);
        return wasVisible;
    }
    default:  // SW_SHOW, SW_SHOWNA, SW_SHOWNOACTIVATE
        if (!wasVisible) {
            SendMessageA(hWnd, WM_SHOWWINDOW, TRUE, 0);
            SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                         SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
        }
        if (!child && nCmdShow == SW_SHOW)
            SetActiveWindow(hWnd);
        return wasVisible;
    }
}
