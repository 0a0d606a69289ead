// What a window carries besides its place: the window longs (GetWindowLongPtrA and
// SetWindowLongPtrA, with WM_STYLECHANGING and WM_STYLECHANGED around a style change, and
// the extra bytes of its class), its text (through WM_GETTEXT and WM_SETTEXT, which the
// window procedure may answer itself) and its properties.
#include "platform/user32/Display.h"
#include "platform/user32/Window.h"

#include <cstring>

namespace {

// The atom a property name given as MAKEINTATOM carries.
ATOM AtomOf(LPCSTR name)
{
    return static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
}

}  // namespace

LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex)
{
    std::lock_guard lock(UserLock());
    Window* w = CheckWindow(hWnd);
    if (w == nullptr)
        return 0;
    if (nIndex >= 0) {
        if (static_cast<size_t>(nIndex) + sizeof(LONG_PTR) > w->extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        LONG_PTR value;
        memcpy(&value, w->extra.data() + nIndex, sizeof value);
        return value;
    }
    switch (nIndex) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(w->parent != nullptr ? w->parent : w->owner);
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    case GWLP_ID: return w->id;
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
    }
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    LONG_PTR old;
    {
        std::lock_guard lock(UserLock());
        Window* w = CheckWindow(hWnd);
        if (w == nullptr)
            return 0;
        SetLastError(ERROR_SUCCESS);
        if (nIndex >= 0) {
            if (static_cast<size_t>(nIndex) + sizeof(LONG_PTR) > w->extra.size()) {
                SetLastError(ERROR_INVALID_INDEX);
                return 0;
            }
            memcpy(&old, w->extra.data() + nIndex, sizeof old);
            memcpy(w->extra.data() + nIndex, &dwNewLong, sizeof dwNewLong);
            return old;
        }
        switch (nIndex) {
        case GWLP_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w->proc);
            w->proc = reinterpret_cast<WNDPROC>(dwNewLong);
            return old;
        case GWLP_HINSTANCE:
            old = reinterpret_cast<LONG_PTR>(w->instance);
            w->instance = reinterpret_cast<HINSTANCE>(dwNewLong);
            return old;
        case GWLP_HWNDPARENT:
            old = reinterpret_cast<LONG_PTR>(w->owner);
            if (w->style & WS_CHILD)
                return old;
            w->owner = reinterpret_cast<HWND>(dwNewLong);
            break;
        case GWLP_USERDATA:
            old = w->userData;
            w->userData = dwNewLong;
            return old;
        case GWLP_ID:
            old = w->id;
            w->id = dwNewLong;
            return old;
        case GWL_STYLE:
        case GWL_EXSTYLE: break;
        default: SetLastError(ERROR_INVALID_INDEX); return 0;
        }
    }
    if (nIndex == GWLP_HWNDPARENT) {
        // A new owner changes the window's place for the window manager and the taskbar.
        CurrentDisplay().ParentChanged(hWnd);
        return old;
    }
    // Style changes are announced before and after, as on Windows.
    bool exStyle = nIndex == GWL_EXSTYLE;
    {
        std::lock_guard lock(UserLock());
        Window* w = LookupWindow(hWnd);
        old = exStyle ? w->exStyle : w->style;
    }
    struct {
        DWORD oldStyle, newStyle;
    } change{static_cast<DWORD>(old), static_cast<DWORD>(dwNewLong)};
    SendMessageA(hWnd, WM_STYLECHANGING, exStyle ? GWL_EXSTYLE : GWL_STYLE,
                 reinterpret_cast<LPARAM>(&change));
    {
        std::lock_guard lock(UserLock());
        Window* w = LookupWindow(hWnd);
        if (w == nullptr)
            return 0;
        if (exStyle)
            w->exStyle = change.newStyle;
        else
            w->style = change.newStyle;
    }
    SendMessageA(hWnd, WM_STYLECHANGED, exStyle ? GWL_EXSTYLE : GWL_STYLE,
                 reinterpret_cast<LPARAM>(&change));
    CurrentDisplay().StyleChanged(hWnd);
    return old;
}

LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex)
{
    return static_cast<LONG>(GetWindowLongPtrA(hWnd, nIndex));
}

LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong)
{
    return static_cast<LONG>(SetWindowLongPtrA(hWnd, nIndex, dwNewLong));
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount)
{
    if (lpString == nullptr || nMaxCount <= 0)
        return 0;
    lpString[0] = '\0';
    return static_cast<int>(
        SendMessageA(hWnd, WM_GETTEXT, nMaxCount, reinterpret_cast<LPARAM>(lpString)));
}

int WINAPI GetWindowTextLengthA(HWND hWnd)
{
    return static_cast<int>(SendMessageA(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString)
{
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return static_cast<BOOL>(SendMessageA(
        hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString != nullptr ? lpString : "")));
}

BOOL WINAPI SetPropA(HWND hWnd, LPCSTR lpString, HANDLE hData)
{
    std::lock_guard lock(UserLock());
    Window* w = CheckWindow(hWnd);
    if (w == nullptr || lpString == nullptr)
        return FALSE;
    if (IS_INTRESOURCE(lpString))
        w->atomProperties[AtomOf(lpString)] = hData;
    else
        w->properties[lpString] = hData;
    return TRUE;
}

HANDLE WINAPI GetPropA(HWND hWnd, LPCSTR lpString)
{
    std::lock_guard lock(UserLock());
    Window* w = LookupWindow(hWnd);
    if (w == nullptr || lpString == nullptr)
        return nullptr;
    if (IS_INTRESOURCE(lpString)) {
        auto found = w->atomProperties.find(AtomOf(lpString));
        return found == w->atomProperties.end() ? nullptr : found->second;
    }
    auto found = w->properties.find(lpString);
    return found == w->properties.end() ? nullptr : found->second;
}

HANDLE WINAPI RemovePropA(HWND hWnd, LPCSTR lpString)
{
    std::lock_guard lock(UserLock());
    Window* w = LookupWindow(hWnd);
    if (w == nullptr || lpString == nullptr)
        return nullptr;
    HANDLE old = nullptr;
    if (IS_INTRESOURCE(lpString)) {
        auto found = w->atomProperties.find(AtomOf(lpString));
        if (found != w->atomProperties.end()) {
            old = found->second;
            w->atomProperties.erase(found);
        }
    } else {
        auto found = w->properties.find(lpString);
        if (found != w->properties.end()) {
            old = found->second;
            w->properties.erase(found);
        }
    }
    return old;
}
