// Default message processing: texts, painting and erasing, the non-client area (hit
// tests, caption buttons, the move and size loops that a caption or frame drag starts),
// system commands, control colours, cursors and WM_PRINT.
#include "Capture.h"
#include "MenuBar.h"
#include "MessageQueue.h"
#include "NonClient.h"
#include "Painting.h"
#include "Window.h"
#include "WindowClass.h"

#include <algorithm>
#include <cstring>

namespace {

LRESULT GetText(HWND hwnd, WPARAM size, LPSTR buffer)
{
    std::lock_guard lock(UserLock());
    Window* w = LookupWindow(hwnd);
    if (w == nullptr || buffer == nullptr || size == 0)
        return 0;
    size_t copied = std::min(w->text.size(), (size_t)size - 1);
    memcpy(buffer, w->text.data(), copied);
    buffer[copied] = '\0';
    return (LRESULT)copied;
}

POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

// Runs a modal mouse loop until the left button goes up; calls track for every move
// with the screen point. Escape cancels (returns false).
template <class Track> bool MouseLoop(HWND hwnd, Track track)
{
    SetCapture(hwnd);
    bool completed = true;
    for (;;) {
        if (GetKeyState(VK_LBUTTON) >= 0 && GetCapture() == hwnd) {
            // The button may already be up when the loop starts (for example after a
            // keyboard-started move); the queue holds any move still to apply.
        }
        MSG msg;
        if (!GetMessageA(&msg, nullptr, 0, 0)) {
            PostQuitMessage((int)msg.wParam);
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

void MoveLoop(HWND hwnd, POINT anchor)
{
    RECT start;
    GetWindowRect(hwnd, &start);
    SendMessageA(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    bool parentRelative = GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD;
    bool completed = MouseLoop(hwnd, [&](POINT pt) {
        RECT r = start;
        OffsetRect(&r, pt.x - anchor.x, pt.y - anchor.y);
        SendMessageA(hwnd, WM_MOVING, 0, (LPARAM)&r);
        POINT topLeft{r.left, r.top};
        if (parentRelative)
            ScreenToClient(GetParent(hwnd), &topLeft);
        SetWindowPos(hwnd, nullptr, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    });
    if (!completed)
        SetWindowPos(hwnd, nullptr, start.left, start.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageA(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

MINMAXINFO MinMaxInfo(HWND hwnd)
{
    MINMAXINFO info{};
    info.ptMaxSize = POINT{GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
    info.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    info.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    SendMessageA(hwnd, WM_GETMINMAXINFO, 0, (LPARAM)&info);
    return info;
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
        if (left) r.left += dx;
        if (right) r.right += dx;
        if (top) r.top += dy;
        if (bottom) r.bottom += dy;
        int width = std::clamp<int>(r.right - r.left, info.ptMinTrackSize.x, info.ptMaxTrackSize.x);
        int height = std::clamp<int>(r.bottom - r.top, info.ptMinTrackSize.y, info.ptMaxTrackSize.y);
        if (left) r.left = r.right - width; else r.right = r.left + width;
        if (top) r.top = r.bottom - height; else r.bottom = r.top + height;
        SendMessageA(hwnd, WM_SIZING, edge, (LPARAM)&r);
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
        RECT client;
        GetClientRect(hwnd, &client);
        SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    });
    if (!completed)
        SetWindowPos(hwnd, nullptr, start.left, start.top, start.right - start.left, start.bottom - start.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageA(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

// Presses a caption button until the mouse goes up; true when released over it.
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

void NcLeftButtonDown(HWND hwnd, WPARAM hit, LPARAM lParam)
{
    switch (hit) {
    case HTCAPTION: {
        HWND top = GetAncestor(hwnd, GA_ROOT);
        if (top != GetActiveWindow())
            SetActiveWindow(top);
        if (!(GetWindowLongA(hwnd, GWL_STYLE) & WS_MAXIMIZE))
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
        break;
    }
    case HTCLOSE:
        if (TrackCaptionButton(hwnd, HTCLOSE))
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
        break;
    case HTMINBUTTON:
        if (TrackCaptionButton(hwnd, HTMINBUTTON))
            SendMessageA(hwnd, WM_SYSCOMMAND, IsIconic(hwnd) ? SC_RESTORE : SC_MINIMIZE, lParam);
        break;
    case HTMAXBUTTON:
        if (TrackCaptionButton(hwnd, HTMAXBUTTON))
            SendMessageA(hwnd, WM_SYSCOMMAND, (IsZoomed(hwnd) || IsIconic(hwnd)) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        break;
    case HTLEFT: case HTRIGHT: case HTTOP: case HTTOPLEFT: case HTTOPRIGHT:
    case HTBOTTOM: case HTBOTTOMLEFT: case HTBOTTOMRIGHT:
        SendMessageA(hwnd, WM_SYSCOMMAND, SC_SIZE + (hit - HTLEFT + WMSZ_LEFT), lParam);
        break;
    default: break;
    }
}

LRESULT SysCommand(HWND hwnd, WPARAM command, LPARAM lParam)
{
    // A mouse-started move or size carries the screen point of the button press.
    POINT anchor = PointOf(lParam);
    if (lParam == 0)
        GetCursorPos(&anchor);
    switch (command & 0xFFF0) {
    case SC_MOVE: MoveLoop(hwnd, anchor); return 0;
    case SC_SIZE: {
        int edge = (int)(command & 0x000F);
        if (edge != 0 && (GetWindowLongA(hwnd, GWL_STYLE) & WS_THICKFRAME))
            SizeLoop(hwnd, edge, anchor);
        return 0;
    }
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
    case SC_KEYMENU: MenuBarKey(hwnd, (WPARAM)lParam); return 0;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
    case SC_CLOSE: SendMessageA(hwnd, WM_CLOSE, 0, 0); return 0;
    default: return 0;
    }
}

HBRUSH ControlColor(HDC hdc, UINT message)
{
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX) {
        SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
        return GetSysColorBrush(COLOR_WINDOW);
    }
    SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
    return GetSysColorBrush(COLOR_BTNFACE);
}

void Print(HWND hwnd, HDC hdc, LPARAM flags)
{
    if ((flags & PRF_CHECKVISIBLE) && !IsWindowVisible(hwnd))
        return;
    RECT windowRect, clientOnScreen;
    GetWindowRect(hwnd, &windowRect);
    POINT clientOrigin{0, 0};
    ClientToScreen(hwnd, &clientOrigin);
    clientOnScreen = RECT{clientOrigin.x, clientOrigin.y, 0, 0};
    POINT saved;
    GetViewportOrgEx(hdc, &saved);
    if (flags & PRF_NONCLIENT) {
        bool active = GetActiveWindow() == hwnd;
        PaintNonClient(hwnd, hdc, active);
    }
    // Client-area printing uses the client origin.
    int dx = clientOnScreen.left - windowRect.left, dy = clientOnScreen.top - windowRect.top;
    if (!(flags & PRF_NONCLIENT))
        dx = dy = 0;
    SetViewportOrgEx(hdc, saved.x + dx, saved.y + dy, nullptr);
    if (flags & PRF_ERASEBKGND)
        SendMessageA(hwnd, WM_ERASEBKGND, (WPARAM)hdc, 0);
    if (flags & PRF_CLIENT)
        SendMessageA(hwnd, WM_PRINTCLIENT, (WPARAM)hdc, flags);
    if (flags & PRF_CHILDREN) {
        std::vector<HWND> children;
        for (HWND c = GetWindow(hwnd, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
            children.insert(children.begin(), c);  // bottom of the z-order first
        for (HWND child : children) {
            if (!IsWindowVisible(child))
                continue;
            RECT cr;
            GetWindowRect(child, &cr);
            SetViewportOrgEx(hdc, saved.x + dx + cr.left - clientOnScreen.left, saved.y + dy + cr.top - clientOnScreen.top,
                             nullptr);
            int state = SaveDC(hdc);
            POINT org;
            GetViewportOrgEx(hdc, &org);
            SetViewportOrgEx(hdc, 0, 0, nullptr);
            IntersectClipRect(hdc, org.x, org.y, org.x + cr.right - cr.left, org.y + cr.bottom - cr.top);
            SetViewportOrgEx(hdc, org.x, org.y, nullptr);
            SendMessageA(child, WM_PRINT, (WPARAM)hdc, flags | PRF_NONCLIENT);
            RestoreDC(hdc, state);
        }
    }
    if (flags & PRF_OWNED) {
        std::vector<HWND> owned;
        {
            std::lock_guard lock(UserLock());
            for (HWND top : TopLevelWindows())
                if (Window* t = LookupWindow(top); t != nullptr && t->owner == hwnd)
                    owned.push_back(top);
        }
        for (HWND o : owned) {
            RECT orc;
            GetWindowRect(o, &orc);
            SetViewportOrgEx(hdc, saved.x + orc.left - windowRect.left, saved.y + orc.top - windowRect.top, nullptr);
            SendMessageA(o, WM_PRINT, (WPARAM)hdc, flags | PRF_NONCLIENT);
        }
    }
    SetViewportOrgEx(hdc, saved.x, saved.y, nullptr);
}

}  // namespace

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    switch (Msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        if (cs != nullptr && cs->lpszName != nullptr && !IS_INTRESOURCE(cs->lpszName)) {
            std::lock_guard lock(UserLock());
            if (Window* w = LookupWindow(hWnd))
                w->text = cs->lpszName;
        }
        return TRUE;
    }
    case WM_NCCALCSIZE: {
        auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
        std::lock_guard lock(UserLock());
        Window* w = LookupWindow(hWnd);
        if (w != nullptr && params != nullptr) {
            RECT r = params->rgrc[0];
            RECT client = DefaultClientRect(w, r.right - r.left, r.bottom - r.top);
            OffsetRect(&client, r.left, r.top);
            params->rgrc[0] = client;
        }
        return 0;
    }
    case WM_NCHITTEST: {
        std::lock_guard lock(UserLock());
        Window* w = LookupWindow(hWnd);
        return w != nullptr ? DefaultHitTest(w, PointOf(lParam)) : HTNOWHERE;
    }
    case WM_NCPAINT: {
        HDC hdc = GetWindowDC(hWnd);
        if (hdc != nullptr) {
            PaintNonClient(hWnd, hdc, GetActiveWindow() == GetAncestor(hWnd, GA_ROOT));
            ReleaseDC(hWnd, hdc);
        }
        return 0;
    }
    case WM_NCACTIVATE: {
        {
            std::lock_guard lock(UserLock());
            if (Window* w = LookupWindow(hWnd)) {
                w->frameDirty = true;
                w->queue->Wake();
            }
        }
        return TRUE;
    }
    case WM_NCLBUTTONDOWN:
        if (wParam == HTMENU || wParam == HTSYSMENU)
            MenuBarClick(hWnd, wParam, PointOf(lParam));
        else
            NcLeftButtonDown(hWnd, wParam, lParam);
        return 0;
    case WM_SYSCHAR:
        // Alt with a character opens the menu of that mnemonic, Alt+Space the system menu.
        SendMessageA(GetAncestor(hWnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, (LPARAM)wParam);
        return 0;
    case WM_NCLBUTTONDBLCLK:
        if (wParam == HTCAPTION && (GetWindowLongA(hWnd, GWL_STYLE) & WS_MAXIMIZEBOX))
            SendMessageA(hWnd, WM_SYSCOMMAND, IsZoomed(hWnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        return 0;
    case WM_SYSCOMMAND: return SysCommand(hWnd, wParam, lParam);
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (HIWORD(lParam) & 0x2000))
            SendMessageA(GetAncestor(hWnd, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSKEYUP:
        // F10 opens the menu bar from the keyboard.
        if (wParam == VK_F10 && !(HIWORD(lParam) & 0x2000))
            SendMessageA(GetAncestor(hWnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
        return 0;
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_SETTEXT: {
        {
            std::lock_guard lock(UserLock());
            Window* w = LookupWindow(hWnd);
            if (w == nullptr)
                return FALSE;
            w->text = lParam != 0 ? reinterpret_cast<LPCSTR>(lParam) : "";
            w->frameDirty = true;
            w->queue->Wake();
        }
        return TRUE;
    }
    case WM_GETTEXT: return GetText(hWnd, wParam, reinterpret_cast<LPSTR>(lParam));
    case WM_GETTEXTLENGTH: {
        std::lock_guard lock(UserLock());
        Window* w = LookupWindow(hWnd);
        return w != nullptr ? (LRESULT)w->text.size() : 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hWnd, &ps);
        EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush;
        {
            std::lock_guard lock(UserLock());
            Window* w = LookupWindow(hWnd);
            brush = w != nullptr ? w->windowClass->background : nullptr;
        }
        if (brush == nullptr)
            return 0;
        RECT client;
        GetClientRect(hWnd, &client);
        FillRect((HDC)wParam, &client, brush);
        return 1;
    }
    case WM_ICONERASEBKGND: {
        RECT client;
        GetClientRect(hWnd, &client);
        FillRect((HDC)wParam, &client, GetSysColorBrush(COLOR_DESKTOP));
        return 1;
    }
    case WM_PRINT: Print(hWnd, (HDC)wParam, lParam); return 0;
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
        return (LRESULT)ControlColor((HDC)wParam, Msg);
    case WM_SETCURSOR: {
        HWND parent = GetParent(hWnd);
        if ((GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD) && parent != nullptr &&
            SendMessageA(parent, WM_SETCURSOR, wParam, lParam))
            return TRUE;
        short hit = (short)LOWORD(lParam);
        // A parent asked on behalf of a child leaves the child's client cursor alone.
        if ((HWND)wParam != hWnd)
            return FALSE;
        if (hit == HTCLIENT) {
            SetCursor((HCURSOR)GetClassLongPtrA(hWnd, GCLP_HCURSOR));
            return TRUE;
        }
        SetCursor(LoadCursorA(nullptr, platform::CursorForHitTest(hit)));
        return FALSE;
    }
    case WM_MOUSEACTIVATE: return MA_ACTIVATE;
    case WM_GETMINMAXINFO: return 0;
    case WM_WINDOWPOSCHANGED: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        if (!(pos->flags & SWP_NOMOVE)) {
            RECT r;
            GetWindowRect(hWnd, &r);
            POINT client{0, 0};
            ClientToScreen(hWnd, &client);
            HWND parent = (GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD) ? GetParent(hWnd) : nullptr;
            if (parent != nullptr)
                ScreenToClient(parent, &client);
            SendMessageA(hWnd, WM_MOVE, 0, MAKELPARAM((WORD)(short)client.x, (WORD)(short)client.y));
        }
        if (!(pos->flags & SWP_NOSIZE)) {
            RECT client;
            GetClientRect(hWnd, &client);
            WPARAM kind = IsIconic(hWnd) ? SIZE_MINIMIZED : (IsZoomed(hWnd) ? SIZE_MAXIMIZED : SIZE_RESTORED);
            SendMessageA(hWnd, WM_SIZE, kind, MAKELPARAM(client.right, client.bottom));
        }
        return 0;
    }
    case WM_SETICON: {
        std::lock_guard lock(UserLock());
        Window* w = LookupWindow(hWnd);
        if (w == nullptr)
            return 0;
        HICON& slot = wParam == ICON_BIG ? w->iconBig : w->iconSmall;
        HICON old = slot;
        slot = (HICON)lParam;
        w->frameDirty = true;
        return (LRESULT)old;
    }
    case WM_GETICON: {
        std::lock_guard lock(UserLock());
        Window* w = LookupWindow(hWnd);
        if (w == nullptr)
            return 0;
        return (LRESULT)(wParam == ICON_BIG ? w->iconBig : w->iconSmall);
    }
    case WM_QUERYDRAGICON: return (LRESULT)GetClassLongPtrA(hWnd, GCLP_HICON);
    case WM_CONTEXTMENU:
    case WM_HELP: {
        HWND parent = (GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD) ? GetParent(hWnd) : nullptr;
        return parent != nullptr ? SendMessageA(parent, Msg, wParam, lParam) : 0;
    }
    case WM_QUERYENDSESSION: return TRUE;
    default: return 0;
    }
}
