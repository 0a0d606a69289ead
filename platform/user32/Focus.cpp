// Keyboard focus, activation and enabling. One window has the focus and one top-level
// window is active on the virtual seat; a disabled window takes neither the focus nor
// the mouse. Changes are announced with WM_KILLFOCUS before WM_SETFOCUS, and to the
// window being deactivated before the one being activated.
#include "platform/user32/Focus.h"

#include "platform/user32/Display.h"
#include "platform/user32/SessionWindows.h"
#include "platform/user32/Window.h"

#include <algorithm>

using namespace platform;

namespace {

// The focus and the active window, guarded by UserLock().
HWND g_focus = nullptr;
HWND g_active = nullptr;

// The window being activated becomes the last active pop-up of itself and of each of its
// owners (caller holds the user lock).
void RecordLastActivePopup(HWND hwnd)
{
    for (Window* w = LookupWindow(hwnd); w != nullptr; w = LookupWindow(w->owner))
        w->lastActivePopup = hwnd;
}

bool IsOwnedBy(HWND hwnd, HWND owner)
{
    for (Window* w = LookupWindow(hwnd); w != nullptr; w = LookupWindow(w->owner))
        if (w->owner == owner)
            return true;
    return false;
}

}  // namespace

namespace platform {

HWND KeyboardTarget()
{
    return g_focus != nullptr ? g_focus : g_active;
}

void ForgetFocus(HWND hwnd)
{
    if (g_focus == hwnd)
        g_focus = nullptr;
}

void ForgetActivation(HWND hwnd)
{
    if (g_active == hwnd)
        g_active = nullptr;
}

}  // namespace platform

HWND WINAPI SetFocus(HWND hWnd)
{
    HWND old;
    {
        std::lock_guard lock(UserLock());
        old = g_focus;
        if (hWnd != nullptr) {
            Window* w = CheckWindow(hWnd);
            if (w == nullptr)
                return nullptr;
            if (w->style & WS_DISABLED)
                return nullptr;
        }
        if (old == hWnd)
            return old;
    }
    if (hWnd != nullptr) {
        HWND top = GetAncestor(hWnd, GA_ROOT);
        if (top != GetActiveWindow())
            SetActiveWindow(top);
    }
    {
        std::lock_guard lock(UserLock());
        g_focus = hWnd;
    }
    if (old != nullptr && IsWindow(old))
        SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    if (hWnd != nullptr && GetFocus() == hWnd)
        SendMessageA(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND WINAPI GetFocus(void)
{
    std::lock_guard lock(UserLock());
    return g_focus;
}

HWND WINAPI SetActiveWindow(HWND hWnd)
{
    HWND old;
    {
        std::lock_guard lock(UserLock());
        old = g_active;
        if (hWnd != nullptr) {
            Window* w = CheckWindow(hWnd);
            if (w == nullptr)
                return nullptr;
            w = TopLevelOf(w);
            hWnd = w->handle;
        }
        if (old == hWnd)
            return old;
        g_active = hWnd;
        if (hWnd != nullptr) {
            RecordLastActivePopup(hWnd);
            auto& tops = TopLevelWindows();
            tops.erase(std::remove(tops.begin(), tops.end(), hWnd), tops.end());
            tops.insert(tops.begin(), hWnd);
        }
    }
    if (old != nullptr && IsWindow(old)) {
        SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageA(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hWnd));
    }
    // The focus lies within the active window: a focus left in another top-level window
    // (a dialog's control after its owner took the activation back) goes.
    if (HWND focus = GetFocus(); focus != nullptr && GetAncestor(focus, GA_ROOT) != hWnd)
        SetFocus(nullptr);
    if (hWnd != nullptr) {
        SendMessageA(hWnd, WM_NCACTIVATE, TRUE, 0);
        SendMessageA(hWnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    }
    CurrentDisplay().WindowActivated(hWnd);
    return old;
}

HWND WINAPI GetActiveWindow(void)
{
    std::lock_guard lock(UserLock());
    return g_active;
}

HWND WINAPI GetLastActivePopup(HWND hWnd)
{
    std::unique_lock lock(UserLock());
    Window* w = LookupWindow(hWnd);
    if (w == nullptr) {
        lock.unlock();
        uint64_t popup = 0;
        if (!IsForeignWindow(hWnd) ||
            !QueryForeignWindow(hWnd, host::WindowQuery::LastActivePopup, &popup)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        return reinterpret_cast<HWND>(static_cast<uintptr_t>(popup));
    }
    HWND popup = w->lastActivePopup;
    if (popup != nullptr && popup != hWnd && LookupWindow(popup) != nullptr &&
        IsOwnedBy(popup, hWnd))
        return popup;
    return hWnd;
}

BOOL WINAPI SetForegroundWindow(HWND hWnd)
{
    bool local;
    {
        std::lock_guard lock(UserLock());
        local = LookupWindow(hWnd) != nullptr;
    }
    if (!local) {
        // Another process's window comes to the front by its own thread.
        LRESULT result = 0;
        return IsForeignWindow(hWnd) &&
               SendToForeignWindow(hWnd, host::Delivery::SetForeground, 0, 0, 0, INFINITE, false,
                                   &result) &&
               result != 0;
    }
    SetActiveWindow(hWnd);
    // The window manager activates and raises it, even when it is our active window
    // already and another program's window is in front.
    CurrentDisplay().ForegroundRequested(GetAncestor(hWnd, GA_ROOT));
    return TRUE;
}

HWND WINAPI GetForegroundWindow(void)
{
    return GetActiveWindow();
}

BOOL WINAPI IsWindowEnabled(HWND hWnd)
{
    std::lock_guard lock(UserLock());
    Window* w = LookupWindow(hWnd);
    return w != nullptr && !(w->style & WS_DISABLED);
}

BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable)
{
    bool wasDisabled;
    {
        std::lock_guard lock(UserLock());
        Window* w = CheckWindow(hWnd);
        if (w == nullptr)
            return FALSE;
        wasDisabled = w->style & WS_DISABLED;
        if (wasDisabled == !bEnable)
            return wasDisabled;
        if (bEnable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
    }
    if (!bEnable) {
        if (GetFocus() == hWnd || IsChild(hWnd, GetFocus()))
            SetFocus(nullptr);
        if (GetCapture() == hWnd)
            ReleaseCapture();
    }
    SendMessageA(hWnd, WM_ENABLE, bEnable, 0);
    InvalidateRect(hWnd, nullptr, TRUE);
    return wasDisabled;
}
