// What a window carries besides its place: the window longs (GetWindowLongPtrA and
// SetWindowLongPtrA, with WM_STYLECHANGING and WM_STYLECHANGED around a style change, and
// the extra bytes of its class), its text (through WM_GETTEXT and WM_SETTEXT, which the
// window procedure may answer itself) and its properties.
#include "Window.h"

#include <cstring>

LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex)
{
    std::lock_guard lock(UserLock());
    Window* w = CheckWindow(hWnd);
    if (w == nullptr)
        return 0;
    if (nIndex >= 0) {
        if ((size_t)nIndex + sizeof(LONG_PTR) > w->extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        LONG_PTR value;
        memcpy(&value, w->extra.data() + nIndex, sizeof value);
        return value;
    }
    switch (nIndex) {
    case GWLP_WNDPROC: return (LONG_PTR)w->proc;
    case GWLP_HINSTANCE: return (LONG_PTR)w->instance;
    case GWLP_HWNDPARENT: return (LONG_PTR)(w->parent != nullptr ? w->parent : w->owner);
    case GWL_STYLE: return (LONG)w->style;
    case GWL_EXSTYLE: return (LONG)w->exStyle;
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
            if ((size_t)nIndex + sizeof(LONG_PTR) > w->extra.size()) {
                SetLastError(ERROR_INVALID_INDEX);
                return 0;
            }
            memcpy(&old, w->extra.data() + nIndex, sizeof old);
            memcpy(w->extra.data() + nIndex, &dwNewLong, sizeof dwNewLong);
            return old;
        }
        switch (nIndex) {
        case GWLP_WNDPROC:
            old = (LONG_PTR)w->proc;
            w->proc = (WNDPROC)dwNewLong;
            return old;
        case GWLP_HINSTANCE: old = (LONG_PTR)w->instance; w->instance = (HINSTANCE)dwNewLong; return old;
        case GWLP_HWNDPARENT:
            old = (LONG_PTR)w->owner;
            if (!(w->style & WS_CHILD))
                w->owner = (HWND)dwNewLong;
            return old;
        case GWLP_USERDATA: old = w->userData; w->userData = dwNewLong; return old;
        case GWLP_ID: old = w->id; w->id = dwNewLong; return old;
        case GWL_STYLE:
        case GWL_EXSTYLE: break;
        default: SetLastError(ERROR_INVALID_INDEX); return 0;
        }
    }
    // Style changes are announced before and after, as on Windows.
    bool exStyle = nIndex == GWL_EXSTYLE;
    {
        std::lock_guard lock(UserLock());
        Window* w = LookupWindow(hWnd);
        old = exStyle ? w->exStyle : w->style;
    }
    struct { DWORD oldStyle, newStyle; } change{(DWORD)old, (DWORD)dwNewLong};
    SendMessageA(hWnd, WM_STYLECHANGING, exStyle ? GWL_EXSTYLE : GWL_STYLE, (LPARAM)&change);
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
    SendMessageA(hWnd, WM_STYLECHANGED, exStyle ? GWL_EXSTYLE : GWL_STYLE, (LPARAM)&change);
    return old;
}

LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex) { return (LONG)GetWindowLongPtrA(hWnd, nIndex); }

LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong)
{
    return (LONG)SetWindowLongPtrA(hWnd, nIndex, dwNewLong);
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount)
{
    if (lpString == nullptr || nMaxCount <= 0)
        return 0;
    lpString[0] = '\0';
    return (int)SendMessageA(hWnd, WM_GETTEXT, nMaxCount, (LPARAM)lpString);
}

int WINAPI GetWindowTextLengthA(HWND hWnd) { return (int)SendMessageA(hWnd, WM_GETTEXTLENGTH, 0, 0); }

BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString)
{
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return (BOOL)SendMessageA(hWnd, WM_SETTEXT, 0, (LPARAM)(lpString != nullptr ? lpString : ""));
}

BOOL WINAPI SetPropA(HWND hWnd, LPCSTR lpString, HANDLE hData)
{
    std::lock_guard lock(UserLock());
    Window* w = CheckWindow(hWnd);
    if (w == nullptr || lpString == nullptr)
        return FALSE;
    if (IS_INTRESOURCE(lpString))
        w->atomProperties[(ATOM)(ULONG_PTR)lpString] = hData;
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
        auto found = w->atomProperties.find((ATOM)(ULONG_PTR)lpString);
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
        auto found = w->atomProperties.find((ATOM)(ULONG_PTR)lpString);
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
