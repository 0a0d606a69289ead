// Keyboard and mouse input of the one virtual seat: the mouse position and the key
// states (physical, and as of the message last retrieved), delivering device events to
// the thread that will take them, and turning them into window messages when that thread
// retrieves them: the hit test with WM_NCHITTEST, WM_SETCURSOR, activation by a click,
// double clicks (quick and within the double-click rectangle), TranslateMessage's
// characters, and TrackMouseEvent's WM_MOUSELEAVE.
#include "platform/user32/Input.h"

#include "platform/user32/Clock.h"
#include "platform/user32/Focus.h"
#include "platform/user32/HeadlessDisplay.h"
#include "platform/user32/Display.h"
#include "platform/user32/MessageQueue.h"
#include "platform/user32/Window.h"
#include "platform/user32/WindowClass.h"

#include <cstdlib>
#include <vector>

using namespace platform;

namespace {

// Input state of the one virtual seat, guarded by UserLock().
POINT g_cursor{512, 384};
BYTE g_keys[256];       // synchronous key state: bit 0x80 down, as of the message last retrieved
BYTE g_asyncKeys[256];  // physical state: as of the last injected event
HWND g_lastClickWindow = nullptr;
UINT g_lastClickMessage = 0;
DWORD g_lastClickTime = 0;
HWND g_leaveTracked = nullptr;  // the window TrackMouseEvent watches for WM_MOUSELEAVE
POINT g_lastClickPoint{0, 0};

WPARAM MouseKeyState()
{
    WPARAM state = 0;
    if (g_keys[VK_LBUTTON] & 0x80)
        state |= MK_LBUTTON;
    if (g_keys[VK_RBUTTON] & 0x80)
        state |= MK_RBUTTON;
    if (g_keys[VK_SHIFT] & 0x80)
        state |= MK_SHIFT;
    if (g_keys[VK_CONTROL] & 0x80)
        state |= MK_CONTROL;
    return state;
}

// A second press makes a double click only within the double-click rectangle centred
// on the first.
bool WithinDoubleClickRect(POINT first, POINT second)
{
    return abs(second.x - first.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
           abs(second.y - first.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
}

MessageQueue* QueueOfWindow(HWND hwnd)
{
    Window* w = LookupWindow(hwnd);
    return w != nullptr ? w->queue : nullptr;
}

// Activates the top-level window of a click, as WM_MOUSEACTIVATE allows.
void ActivateOnClick(HWND hwnd)
{
    HWND top = GetAncestor(hwnd, GA_ROOT);
    if (top != nullptr && top != GetActiveWindow() && IsWindowEnabled(top))
        SetActiveWindow(top);
}

// The window under a screen point as the mouse finds it: the topmost visible window
// whose WM_NCHITTEST answer is not HTTRANSPARENT, searching children before their parent
// and going on below a transparent sibling.
HWND HitTestIn(const std::vector<HWND>& candidates, POINT screen, LRESULT* hit)
{
    for (HWND hwnd : candidates) {
        std::vector<HWND> children;
        bool inside = false, inClient = false;
        {
            std::lock_guard lock(UserLock());
            Window* w = LookupWindow(hwnd);
            if (w == nullptr || !(w->style & WS_VISIBLE))
                continue;
            RECT r = WindowRectOnScreen(w);
            inside = PtInRect(&r, screen);
            RECT client = ClientRectOnScreen(w);
            inClient = PtInRect(&client, screen);
            if (inClient)
                children = w->children;
        }
        if (!inside)
            continue;
        if (inClient && !(GetWindowLongA(hwnd, GWL_STYLE) & WS_MINIMIZE))
            if (HWND child = HitTestIn(children, screen, hit))
                return child;
        LRESULT code = SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
        if (code == HTTRANSPARENT)
            continue;
        *hit = code;
        return hwnd;
    }
    return nullptr;
}

HWND HitTestAt(POINT screen, LRESULT* hit)
{
    std::vector<HWND> tops;
    {
        std::lock_guard lock(UserLock());
        tops = TopLevelWindows();
    }
    return HitTestIn(tops, screen, hit);
}

// Whether the pointer is over the window's client area and no other window covers it
// there (caller holds the user lock).
bool PointerOverClient(Window* w)
{
    RECT client = ClientRectOnScreen(w);
    return PtInRect(&client, g_cursor) && WindowFromPoint(g_cursor) == w->handle;
}

// Ends the leave tracking when the pointer is no longer over the tracked window; the
// WM_MOUSELEAVE it owes goes into *leave for the caller to post once the user lock is
// released (caller holds the user lock). False when nothing is owed.
bool PointerLeft(DWORD time, MessageQueue** queue, MSG* leave)
{
    if (g_leaveTracked == nullptr)
        return false;
    Window* w = LookupWindow(g_leaveTracked);
    if (w != nullptr && PointerOverClient(w))
        return false;
    HWND left = g_leaveTracked;
    g_leaveTracked = nullptr;
    if (w == nullptr)
        return false;
    *queue = w->queue;
    *leave = MSG{left, WM_MOUSELEAVE, 0, 0, time, g_cursor};
    return true;
}

}  // namespace

namespace platform {

void DeliverInput(UINT kind, WPARAM vk)
{
    MessageQueue* queue = nullptr;
    RawInput input{kind, {}, vk, MessageTime()};
    MessageQueue* leaveQueue = nullptr;
    MSG leave{};
    bool left = false;
    {
        std::lock_guard lock(UserLock());
        input.point = g_cursor;
        if (kind == WM_CHAR || kind == WM_MOUSEWHEEL) {
            queue = QueueOfWindow(KeyboardTarget());
        } else if (kind == WM_KEYDOWN || kind == WM_KEYUP) {
            g_asyncKeys[vk & 0xFF] = kind == WM_KEYDOWN ? 0x80 : 0;
            queue = QueueOfWindow(KeyboardTarget());
        } else {
            HWND target = GetCapture() != nullptr ? GetCapture() : WindowFromPoint(g_cursor);
            // Over the bare screen the event still goes to the active window's thread, so
            // that a drag ending outside every window ends a mouse loop there.
            if (target == nullptr)
                target = GetActiveWindow();
            queue = QueueOfWindow(target);
            left = PointerLeft(input.time, &leaveQueue, &leave);
        }
    }
    if (left)
        leaveQueue->Post(leave);
    if (queue == nullptr)
        queue = MessageQueue::Current();
    if (queue != nullptr)
        queue->PostInput(input);
}

void SetMousePosition(POINT screen)
{
    std::lock_guard lock(UserLock());
    g_cursor = screen;
}

void SetPhysicalKey(UINT vk, bool down)
{
    std::lock_guard lock(UserLock());
    g_asyncKeys[vk & 0xFF] = down ? 0x80 : 0;
}

bool TranslateRawInput(const RawInput& input, MSG* msg)
{
    if (input.kind == WM_CHAR) {
        // A character typed without a key of its own (VK_PACKET input).
        std::lock_guard lock(UserLock());
        HWND target = KeyboardTarget();
        if (target == nullptr)
            return false;
        *msg = MSG{target, WM_CHAR, input.vk, 1, input.time, input.point};
        return true;
    }
    if (input.kind == WM_MOUSEWHEEL) {
        // The wheel turns for the focus window, with the pointer's screen position.
        std::lock_guard lock(UserLock());
        HWND target = KeyboardTarget();
        if (target == nullptr)
            return false;
        *msg = MSG{target,
                   WM_MOUSEWHEEL,
                   MAKEWPARAM(MouseKeyState(), static_cast<WORD>(input.vk)),
                   MAKELPARAM(input.point.x, input.point.y),
                   input.time,
                   input.point};
        return true;
    }
    if (input.kind == WM_KEYDOWN || input.kind == WM_KEYUP) {
        HWND target;
        bool alt, focused;
        {
            std::lock_guard lock(UserLock());
            g_keys[input.vk & 0xFF] = input.kind == WM_KEYDOWN ? 0x80 : 0;
            target = KeyboardTarget();
            focused = GetFocus() != nullptr;
            alt = g_keys[VK_MENU] & 0x80;
        }
        if (target == nullptr)
            return false;
        UINT message = input.kind;
        // Without a focus, keys go to the active window as system keys.
        if (alt || input.vk == VK_MENU || input.vk == VK_F10 || !focused)
            message = input.kind == WM_KEYDOWN ? WM_SYSKEYDOWN : WM_SYSKEYUP;
        LPARAM lParam = 1 | (input.kind == WM_KEYUP ? static_cast<LPARAM>(0xC0000000u) : 0) |
                        (alt ? 0x20000000 : 0);
        *msg = MSG{target, message, input.vk, lParam, input.time, input.point};
        return true;
    }
    HWND target;
    bool captured;
    {
        std::lock_guard lock(UserLock());
        if (input.kind != WM_MOUSEMOVE) {
            UINT vk = (input.kind == WM_RBUTTONDOWN || input.kind == WM_RBUTTONUP) ? VK_RBUTTON
                                                                                   : VK_LBUTTON;
            bool down = input.kind == WM_LBUTTONDOWN || input.kind == WM_RBUTTONDOWN;
            g_keys[vk] = down ? 0x80 : 0;
        }
        target = GetCapture();
        captured = target != nullptr;
    }
    LRESULT hit = HTCLIENT;
    if (!captured)
        target = HitTestAt(input.point, &hit);
    if (target == nullptr)
        return false;
    if (!captured) {
        // Disabled windows pass the mouse to their parent.
        while (target != nullptr && !IsWindowEnabled(target)) {
            HWND parent = GetParent(target);
            if (parent == nullptr || !(GetWindowLongA(target, GWL_STYLE) & WS_CHILD)) {
                if (!IsWindowEnabled(target) && input.kind == WM_LBUTTONDOWN)
                    MessageBeep(0);
                if (!IsWindowEnabled(target))
                    return false;
                break;
            }
            target = parent;
            hit = SendMessageA(target, WM_NCHITTEST, 0, MAKELPARAM(input.point.x, input.point.y));
        }
        UINT mouseMessage = input.kind;
        SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                     MAKELPARAM(hit, mouseMessage));
        if (input.kind == WM_LBUTTONDOWN || input.kind == WM_RBUTTONDOWN)
            ActivateOnClick(target);
    }
    UINT message = input.kind;
    bool doubleClick = false;
    if (input.kind == WM_LBUTTONDOWN || input.kind == WM_RBUTTONDOWN) {
        std::lock_guard lock(UserLock());
        Window* w = LookupWindow(target);
        // The second click must come soon and within the double-click rectangle centred
        // on the first.
        doubleClick = w != nullptr && (w->windowClass->style & CS_DBLCLKS) &&
                      g_lastClickWindow == target && g_lastClickMessage == input.kind &&
                      input.time - g_lastClickTime < GetDoubleClickTime() &&
                      WithinDoubleClickRect(g_lastClickPoint, input.point);
        g_lastClickWindow = doubleClick ? nullptr : target;
        g_lastClickMessage = input.kind;
        g_lastClickTime = input.time;
        g_lastClickPoint = input.point;
    }
    if (doubleClick)
        message += 2;  // WM_LBUTTONDBLCLK follows WM_LBUTTONDOWN by two
    if (hit == HTCLIENT) {
        POINT client = input.point;
        ScreenToClient(target, &client);
        std::lock_guard lock(UserLock());
        *msg = MSG{target,     message,    MouseKeyState(), MAKELPARAM(client.x, client.y),
                   input.time, input.point};
    } else {
        *msg = MSG{target,
                   message - WM_MOUSEMOVE + WM_NCMOUSEMOVE,
                   static_cast<WPARAM>(hit),
                   MAKELPARAM(input.point.x, input.point.y),
                   input.time,
                   input.point};
    }
    return true;
}

void ForgetLastClick(HWND hwnd)
{
    if (g_lastClickWindow == hwnd)
        g_lastClickWindow = nullptr;
}

}  // namespace platform

SHORT WINAPI GetKeyState(int nVirtKey)
{
    std::lock_guard lock(UserLock());
    BYTE state = g_keys[nVirtKey & 0xFF];
    if ((nVirtKey == VK_SHIFT || nVirtKey == VK_CONTROL || nVirtKey == VK_MENU) &&
        !(state & 0x80)) {
        int left =
            nVirtKey == VK_SHIFT ? VK_LSHIFT : (nVirtKey == VK_CONTROL ? VK_LCONTROL : VK_LMENU);
        state = g_keys[left] | g_keys[left + 1];
    }
    return (state & 0x80) ? static_cast<SHORT>(0xFF80) : 0;
}

SHORT WINAPI GetAsyncKeyState(int vKey)
{
    std::lock_guard lock(UserLock());
    return (g_asyncKeys[vKey & 0xFF] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}

BOOL WINAPI GetCursorPos(LPPOINT lpPoint)
{
    if (lpPoint == nullptr)
        return FALSE;
    // A real pointer is asked where it is: it may have left our windows, which then hear
    // of it no more.
    if (CurrentDisplay().PointerPosition(lpPoint))
        return TRUE;
    std::lock_guard lock(UserLock());
    *lpPoint = g_cursor;
    return TRUE;
}

BOOL WINAPI SetCursorPos(int X, int Y)
{
    CurrentDisplay().MovePointer(POINT{X, Y});
    headless::MoveMouse(X, Y);
    return TRUE;
}

BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack)
{
    if (lpEventTrack == nullptr || lpEventTrack->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    MessageQueue* queue = nullptr;
    MSG leave{};
    {
        std::lock_guard lock(UserLock());
        DWORD flags = lpEventTrack->dwFlags;
        if (flags & TME_QUERY) {
            lpEventTrack->dwFlags = g_leaveTracked != nullptr ? TME_LEAVE : 0;
            lpEventTrack->hwndTrack = g_leaveTracked;
            lpEventTrack->dwHoverTime = 0;
            return TRUE;
        }
        if (flags & (TME_HOVER | TME_NONCLIENT)) {
            // Only the client-area leave is watched for.
            SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
            return FALSE;
        }
        Window* w = CheckWindow(lpEventTrack->hwndTrack);
        if (w == nullptr)
            return FALSE;
        if (!(flags & TME_LEAVE))
            return TRUE;
        if (flags & TME_CANCEL) {
            if (g_leaveTracked == w->handle)
                g_leaveTracked = nullptr;
            return TRUE;
        }
        if (PointerOverClient(w)) {
            g_leaveTracked = w->handle;
            return TRUE;
        }
        // The pointer is elsewhere already: the leave comes at once.
        queue = w->queue;
        leave = MSG{w->handle, WM_MOUSELEAVE, 0, 0, MessageTime(), g_cursor};
    }
    queue->Post(leave);
    return TRUE;
}

BOOL WINAPI DragDetect(HWND, POINT)
{
    return FALSE;
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg)
{
    if (lpMsg == nullptr || (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN))
        return FALSE;
    UINT vk = static_cast<UINT>(lpMsg->wParam);
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool control = GetKeyState(VK_CONTROL) < 0;
    int ch = 0;
    if (vk >= 'A' && vk <= 'Z')
        ch = static_cast<int>(control ? vk - 'A' + 1 : (shift ? vk : vk - 'A' + 'a'));
    else if (vk >= '0' && vk <= '9')
        ch = shift ? ")!@#$%^&*("[vk - '0'] : static_cast<int>(vk);
    else if (vk == VK_SPACE)
        ch = ' ';
    else if (vk == VK_RETURN)
        ch = '\r';
    else if (vk == VK_ESCAPE)
        ch = 0x1B;
    else if (vk == VK_BACK)
        ch = 8;
    else if (vk == VK_TAB)
        ch = '\t';
    else if (vk == VK_OEM_PERIOD)
        ch = shift ? '>' : '.';
    else if (vk == VK_OEM_COMMA)
        ch = shift ? '<' : ',';
    else if (vk == VK_OEM_MINUS)
        ch = shift ? '_' : '-';
    else if (vk == VK_OEM_5)
        ch = shift ? '|' : '\\';
    else if (vk == VK_OEM_2)
        ch = shift ? '?' : '/';
    else if (vk == VK_OEM_1)
        ch = shift ? ':' : ';';
    if (ch == 0)
        return FALSE;
    UINT message = lpMsg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // The character goes to the front of the queue, ahead of what follows the key.
    MessageQueue::Current()->Post(
        MSG{lpMsg->hwnd, message, static_cast<WPARAM>(ch), lpMsg->lParam, lpMsg->time, lpMsg->pt});
    return TRUE;
}
