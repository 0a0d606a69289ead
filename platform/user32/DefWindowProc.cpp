// The default window procedure: one switch over the message, one small function per
// message it answers. It keeps the window's text and icons, answers the non-client
// messages (the client rule, hit tests, the frame's painting, caption buttons and the
// move and size loops a drag on the frame starts), system commands and keys, painting
// and erasing, control colours, cursors and WM_PRINT; every other message gets 0.
#include "platform/user32/Capture.h"
#include "platform/user32/Display.h"
#include "platform/user32/MenuBar.h"
#include "platform/user32/MessageQueue.h"
#include "platform/user32/NonClient.h"
#include "platform/user32/SessionWindows.h"
#include "platform/user32/SizeMove.h"
#include "platform/user32/Window.h"
#include "platform/user32/WindowClass.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace platform;

namespace {

POINT PointOf(LPARAM lParam)
{
    return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

HDC DcOf(WPARAM wParam)
{
    return reinterpret_cast<HDC>(wParam);
}

// Marks the frame for repainting and wakes the window's thread to do it.
void FrameChanged(Window* w)
{
    w->frameDirty = true;
    w->queue->Wake();
}

LRESULT OnNcCreate(HWND hwnd, const CREATESTRUCTA* cs)
{
    if (cs != nullptr && cs->lpszName != nullptr && !IS_INTRESOURCE(cs->lpszName)) {
        std::lock_guard lock(UserLock());
        if (Window* w = LookupWindow(hwnd))
            w->text = cs->lpszName;
    }
    return TRUE;
}

LRESULT OnNcCalcSize(HWND hwnd, NCCALCSIZE_PARAMS* params)
{
    std::lock_guard lock(UserLock());
    Window* w = LookupWindow(hwnd);
    if (w != nullptr && params != nullptr) {
        RECT r = params->rgrc[0];
        RECT client = DefaultClientRect(w, r.right - r.left, r.bottom - r.top);
        OffsetRect(&client, r.left, r.top);
        params->rgrc[0] = client;
    }
    return 0;
}

LRESULT OnNcHitTest(HWND hwnd, POINT screen)
{
    std::lock_guard lock(UserLock());
    Window* w = LookupWindow(hwnd);
    return w != nullptr ? DefaultHitTest(w, screen) : HTNOWHERE;
}

// Paints the frame only: the client area keeps what its own painting put there, which
// may already be done when a pending WM_NCPAINT comes from BeginPaint.
LRESULT OnNcPaint(HWND hwnd)
{
    RECT client{};
    {
        std::lock_guard lock(UserLock());
        if (Window* w = LookupWindow(hwnd))
            client = w->client;
    }
    HDC hdc = GetWindowDC(hwnd);
    if (hdc != nullptr) {
        ExcludeClipRect(hdc, client.left, client.top, client.right, client.bottom);
        PaintNonClient(hwnd, hdc, GetActiveWindow() == GetAncestor(hwnd, GA_ROOT));
        ReleaseDC(hwnd, hdc);
    }
    return 0;
}

LRESULT OnNcActivate(HWND hwnd)
{
    std::lock_guard lock(UserLock());
    if (Window* w = LookupWindow(hwnd))
        FrameChanged(w);
    return TRUE;
}

// A press on the frame: the caption moves, the caption buttons act when released over
// them, the edges size.
void PressOnFrame(HWND hwnd, WPARAM hit, LPARAM lParam)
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
            SendMessageA(hwnd, WM_SYSCOMMAND,
                         (IsZoomed(hwnd) || IsIconic(hwnd)) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        break;
    case HTLEFT:
    case HTRIGHT:
    case HTTOP:
    case HTTOPLEFT:
    case HTTOPRIGHT:
    case HTBOTTOM:
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT:
        SendMessageA(hwnd, WM_SYSCOMMAND, SC_SIZE + (hit - HTLEFT + WMSZ_LEFT), lParam);
        break;
    default: break;
    }
}

LRESULT OnNcLButtonDown(HWND hwnd, WPARAM hit, LPARAM lParam)
{
    if (hit == HTMENU || hit == HTSYSMENU)
        MenuBarClick(hwnd, hit, PointOf(lParam));
    else
        PressOnFrame(hwnd, hit, lParam);
    return 0;
}

LRESULT OnNcLButtonDblClk(HWND hwnd, WPARAM hit, LPARAM lParam)
{
    if (hit == HTCAPTION && (GetWindowLongA(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX))
        SendMessageA(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
    return 0;
}

LRESULT OnSysCommand(HWND hwnd, WPARAM command, LPARAM lParam)
{
    // A mouse-started move or size carries the screen point of the button press.
    POINT anchor = PointOf(lParam);
    if (lParam == 0)
        GetCursorPos(&anchor);
    switch (command & 0xFFF0) {
    case SC_MOVE: MoveLoop(hwnd, anchor); return 0;
    case SC_SIZE: {
        int edge = static_cast<int>(command & 0x000F);
        if (edge != 0 && (GetWindowLongA(hwnd, GWL_STYLE) & WS_THICKFRAME))
            SizeLoop(hwnd, edge, anchor);
        return 0;
    }
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
    case SC_KEYMENU: MenuBarKey(hwnd, static_cast<WPARAM>(lParam)); return 0;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
    case SC_CLOSE: SendMessageA(hwnd, WM_CLOSE, 0, 0); return 0;
    default: return 0;
    }
}

// Alt with a character opens the menu of that mnemonic, Alt+Space the system menu.
LRESULT OnSysChar(HWND hwnd, WPARAM character)
{
    SendMessageA(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU,
                 static_cast<LPARAM>(character));
    return 0;
}

// Alt+F4 closes the top-level window.
LRESULT OnSysKeyDown(HWND hwnd, WPARAM vk, LPARAM lParam)
{
    if (vk == VK_F4 && (HIWORD(lParam) & 0x2000))
        SendMessageA(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
}

// F10 opens the menu bar from the keyboard.
LRESULT OnSysKeyUp(HWND hwnd, WPARAM vk, LPARAM lParam)
{
    if (vk == VK_F10 && !(HIWORD(lParam) & 0x2000))
        SendMessageA(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
    return 0;
}

LRESULT OnClose(HWND hwnd)
{
    DestroyWindow(hwnd);
    return 0;
}

LRESULT OnSetText(HWND hwnd, LPCSTR text)
{
    bool title;
    {
        std::lock_guard lock(UserLock());
        Window* w = LookupWindow(hwnd);
        if (w == nullptr)
            return FALSE;
        w->text = text != nullptr ? text : "";
        FrameChanged(w);
        title = !(w->style & WS_CHILD);
    }
    if (title) {
        CurrentDisplay().TextChanged(hwnd);
        PublishTopWindow(hwnd);  // other programs find it by its new title
    }
    return TRUE;
}

LRESULT OnGetText(HWND hwnd, WPARAM size, LPSTR buffer)
{
    std::lock_guard lock(UserLock());
    Window* w = LookupWindow(hwnd);
    if (w == nullptr || buffer == nullptr || size == 0)
        return 0;
    size_t copied = std::min(w->text.size(), static_cast<size_t>(size) - 1);
    memcpy(buffer, w->text.data(), copied);
    buffer[copied] = '\0';
    return static_cast<LRESULT>(copied);
}

LRESULT OnGetTextLength(HWND hwnd)
{
    std::lock_guard lock(UserLock());
    Window* w = LookupWindow(hwnd);
    return w != nullptr ? static_cast<LRESULT>(w->text.size()) : 0;
}

LRESULT OnPaint(HWND hwnd)
{
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    return 0;
}

// The class background brush fills the client area; without one nothing is erased.
LRESULT OnEraseBkgnd(HWND hwnd, HDC hdc)
{
    HBRUSH brush;
    {
        std::lock_guard lock(UserLock());
        Window* w = LookupWindow(hwnd);
        brush = w != nullptr ? w->windowClass->background : nullptr;
    }
    if (brush == nullptr)
        return 0;
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(hdc, &client, brush);
    return 1;
}

LRESULT OnIconEraseBkgnd(HWND hwnd, HDC hdc)
{
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(hdc, &client, GetSysColorBrush(COLOR_DESKTOP));
    return 1;
}

// Prints the visible children, bottom of the z-order first, each clipped to itself.
void PrintChildren(HWND hwnd, HDC hdc, LPARAM flags, POINT clientOrigin)
{
    std::vector<HWND> children;
    for (HWND c = GetWindow(hwnd, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
        children.insert(children.begin(), c);
    for (HWND child : children) {
        if (!IsWindowVisible(child))
            continue;
        RECT cr;
        GetWindowRect(child, &cr);
        SetViewportOrgEx(hdc, clientOrigin.x + cr.left, clientOrigin.y + cr.top, nullptr);
        int state = SaveDC(hdc);
        POINT org;
        GetViewportOrgEx(hdc, &org);
        SetViewportOrgEx(hdc, 0, 0, nullptr);
        IntersectClipRect(hdc, org.x, org.y, org.x + cr.right - cr.left,
                          org.y + cr.bottom - cr.top);
        SetViewportOrgEx(hdc, org.x, org.y, nullptr);
        SendMessageA(child, WM_PRINT, reinterpret_cast<WPARAM>(hdc), flags | PRF_NONCLIENT);
        RestoreDC(hdc, state);
    }
}

// Prints the visible top-level windows hwnd owns, each at its place relative to hwnd (a
// hidden tooltip of a dialog stays out of the picture).
void PrintOwned(HWND hwnd, HDC hdc, LPARAM flags, POINT saved, const RECT& windowRect)
{
    std::vector<HWND> owned;
    {
        std::lock_guard lock(UserLock());
        for (HWND top : TopLevelWindows())
            if (Window* t = LookupWindow(top);
                t != nullptr && t->owner == hwnd && (t->style & WS_VISIBLE))
                owned.push_back(top);
    }
    for (HWND o : owned) {
        RECT orc;
        GetWindowRect(o, &orc);
        SetViewportOrgEx(hdc, saved.x + orc.left - windowRect.left,
                         saved.y + orc.top - windowRect.top, nullptr);
        SendMessageA(o, WM_PRINT, reinterpret_cast<WPARAM>(hdc), flags | PRF_NONCLIENT);
    }
}

LRESULT OnPrint(HWND hwnd, HDC hdc, LPARAM flags)
{
    if ((flags & PRF_CHECKVISIBLE) && !IsWindowVisible(hwnd))
        return 0;
    RECT windowRect;
    GetWindowRect(hwnd, &windowRect);
    POINT clientOnScreen{0, 0};
    ClientToScreen(hwnd, &clientOnScreen);
    POINT saved;
    GetViewportOrgEx(hdc, &saved);
    if (flags & PRF_NONCLIENT)
        PaintNonClient(hwnd, hdc, GetActiveWindow() == hwnd);
    // The client area prints at the client origin, which is the DC's origin unless the
    // frame is printed too.
    int dx = clientOnScreen.x - windowRect.left, dy = clientOnScreen.y - windowRect.top;
    if (!(flags & PRF_NONCLIENT))
        dx = dy = 0;
    SetViewportOrgEx(hdc, saved.x + dx, saved.y + dy, nullptr);
    if (flags & PRF_ERASEBKGND)
        SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
    if (flags & PRF_CLIENT)
        SendMessageA(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(hdc), flags);
    if (flags & PRF_CHILDREN)
        PrintChildren(hwnd, hdc, flags,
                      POINT{saved.x + dx - clientOnScreen.x, saved.y + dy - clientOnScreen.y});
    if (flags & PRF_OWNED)
        PrintOwned(hwnd, hdc, flags, saved, windowRect);
    SetViewportOrgEx(hdc, saved.x, saved.y, nullptr);
    return 0;
}

LRESULT OnCtlColor(HDC hdc, UINT message)
{
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX) {
        SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

// A child's parent may set the cursor first; the client area shows the class cursor,
// the frame the cursor of its part.
LRESULT OnSetCursor(HWND hwnd, WPARAM cursorWindow, LPARAM lParam)
{
    HWND parent = GetParent(hwnd);
    if ((GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) && parent != nullptr &&
        SendMessageA(parent, WM_SETCURSOR, cursorWindow, lParam))
        return TRUE;
    short hit = static_cast<short>(LOWORD(lParam));
    // A parent asked on behalf of a child leaves the child's client cursor alone.
    if (reinterpret_cast<HWND>(cursorWindow) != hwnd)
        return FALSE;
    if (hit == HTCLIENT) {
        SetCursor(reinterpret_cast<HCURSOR>(GetClassLongPtrA(hwnd, GCLP_HCURSOR)));
        return TRUE;
    }
    SetCursor(LoadCursorA(nullptr, CursorForHitTest(hit)));
    return FALSE;
}

// WM_MOVE with the client origin (in the parent's client coordinates for a child) and
// WM_SIZE with the client size, for the parts of the position that changed.
LRESULT OnWindowPosChanged(HWND hwnd, const WINDOWPOS* pos)
{
    if (!(pos->flags & SWP_NOMOVE)) {
        POINT client{0, 0};
        ClientToScreen(hwnd, &client);
        HWND parent = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
        if (parent != nullptr)
            ScreenToClient(parent, &client);
        SendMessageA(hwnd, WM_MOVE, 0,
                     MAKELPARAM(static_cast<WORD>(static_cast<short>(client.x)),
                                static_cast<WORD>(static_cast<short>(client.y))));
    }
    if (!(pos->flags & SWP_NOSIZE)) {
        RECT client;
        GetClientRect(hwnd, &client);
        WPARAM kind =
            IsIconic(hwnd) ? SIZE_MINIMIZED : (IsZoomed(hwnd) ? SIZE_MAXIMIZED : SIZE_RESTORED);
        SendMessageA(hwnd, WM_SIZE, kind, MAKELPARAM(client.right, client.bottom));
    }
    return 0;
}

LRESULT OnSetIcon(HWND hwnd, WPARAM which, HICON icon)
{
    HICON old;
    {
        std::lock_guard lock(UserLock());
        Window* w = LookupWindow(hwnd);
        if (w == nullptr)
            return 0;
        HICON& slot = which == ICON_BIG ? w->iconBig : w->iconSmall;
        old = slot;
        slot = icon;
        w->frameDirty = true;
    }
    CurrentDisplay().IconChanged(hwnd);
    return reinterpret_cast<LRESULT>(old);
}

LRESULT OnGetIcon(HWND hwnd, WPARAM which)
{
    std::lock_guard lock(UserLock());
    Window* w = LookupWindow(hwnd);
    if (w == nullptr)
        return 0;
    return reinterpret_cast<LRESULT>(which == ICON_BIG ? w->iconBig : w->iconSmall);
}

LRESULT OnQueryDragIcon(HWND hwnd)
{
    return static_cast<LRESULT>(GetClassLongPtrA(hwnd, GCLP_HICON));
}

// WM_CONTEXTMENU, WM_HELP and WM_MOUSEWHEEL go up to the parent of a child.
LRESULT PassToParent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND parent = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
    return parent != nullptr ? SendMessageA(parent, message, wParam, lParam) : 0;
}

}  // namespace

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    switch (Msg) {
    case WM_NCCREATE: return OnNcCreate(hWnd, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    case WM_NCCALCSIZE: return OnNcCalcSize(hWnd, reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam));
    case WM_NCHITTEST: return OnNcHitTest(hWnd, PointOf(lParam));
    case WM_NCPAINT: return OnNcPaint(hWnd);
    case WM_NCACTIVATE: return OnNcActivate(hWnd);
    case WM_NCLBUTTONDOWN: return OnNcLButtonDown(hWnd, wParam, lParam);
    case WM_NCLBUTTONDBLCLK: return OnNcLButtonDblClk(hWnd, wParam, lParam);
    case WM_SYSCOMMAND: return OnSysCommand(hWnd, wParam, lParam);
    case WM_SYSCHAR: return OnSysChar(hWnd, wParam);
    case WM_SYSKEYDOWN: return OnSysKeyDown(hWnd, wParam, lParam);
    case WM_SYSKEYUP: return OnSysKeyUp(hWnd, wParam, lParam);
    case WM_CLOSE: return OnClose(hWnd);
    case WM_SETTEXT: return OnSetText(hWnd, reinterpret_cast<LPCSTR>(lParam));
    case WM_GETTEXT: return OnGetText(hWnd, wParam, reinterpret_cast<LPSTR>(lParam));
    case WM_GETTEXTLENGTH: return OnGetTextLength(hWnd);
    case WM_PAINT: return OnPaint(hWnd);
    case WM_ERASEBKGND: return OnEraseBkgnd(hWnd, DcOf(wParam));
    case WM_ICONERASEBKGND: return OnIconEraseBkgnd(hWnd, DcOf(wParam));
    case WM_PRINT: return OnPrint(hWnd, DcOf(wParam), lParam);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: return OnCtlColor(DcOf(wParam), Msg);
    case WM_SETCURSOR: return OnSetCursor(hWnd, wParam, lParam);
    case WM_MOUSEACTIVATE: return MA_ACTIVATE;
    case WM_GETMINMAXINFO: return 0;  // the caller's defaults stand
    case WM_WINDOWPOSCHANGED:
        return OnWindowPosChanged(hWnd, reinterpret_cast<const WINDOWPOS*>(lParam));
    case WM_SETICON: return OnSetIcon(hWnd, wParam, reinterpret_cast<HICON>(lParam));
    case WM_GETICON: return OnGetIcon(hWnd, wParam);
    case WM_QUERYDRAGICON: return OnQueryDragIcon(hWnd);
    case WM_CONTEXTMENU:
    case WM_HELP:
    case WM_MOUSEWHEEL: return PassToParent(hWnd, Msg, wParam, lParam);
    // Every window of the platform is an 8-bit window.
    case WM_NOTIFYFORMAT: return lParam == NF_QUERY ? NFR_ANSI : 0;
    case WM_QUERYENDSESSION: return TRUE;
    default: return 0;
    }
}
