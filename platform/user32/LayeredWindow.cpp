// Layered windows: the constant opacity and colour key of a WS_EX_LAYERED top-level
// window, which the display applies to the window on screen.
#include "Display.h"
#include "Window.h"

#include <map>

namespace {

struct Layering {
    COLORREF key = 0;
    BYTE alpha = 255;
    DWORD flags = 0;
};

std::map<HWND, Layering>& Layerings()
{
    static auto* layerings = new std::map<HWND, Layering>();  // guarded by UserLock()
    return *layerings;
}

// The layered top-level window of a handle, or null with the last error set.
Window* CheckLayered(HWND hwnd)
{
    Window* w = CheckWindow(hwnd);
    if (w == nullptr)
        return nullptr;
    if (!(w->exStyle & WS_EX_LAYERED) || w->parent != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return w;
}

}  // namespace

BOOL WINAPI SetLayeredWindowAttributes(HWND hwnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags)
{
    if (dwFlags & ~(DWORD)(LWA_COLORKEY | LWA_ALPHA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        std::lock_guard lock(UserLock());
        if (CheckLayered(hwnd) == nullptr)
            return FALSE;
        Layerings()[hwnd] = Layering{crKey, bAlpha, dwFlags};
    }
    CurrentDisplay().OpacityChanged(hwnd, (dwFlags & LWA_ALPHA) ? bAlpha : 255);
    return TRUE;
}

BOOL WINAPI GetLayeredWindowAttributes(HWND hwnd, COLORREF* pcrKey, BYTE* pbAlpha, DWORD* pdwFlags)
{
    std::lock_guard lock(UserLock());
    if (CheckLayered(hwnd) == nullptr)
        return FALSE;
    auto found = Layerings().find(hwnd);
    if (found == Layerings().end()) {
        // Windows fails for a layered window that UpdateLayeredWindow drives; here a
        // layered window whose attributes were never set.
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (pcrKey != nullptr) *pcrKey = found->second.key;
    if (pbAlpha != nullptr) *pbAlpha = found->second.alpha;
    if (pdwFlags != nullptr) *pdwFlags = found->second.flags;
    return TRUE;
}

// Found at run time through GetProcAddress, as the program looks it up.
extern "C" FARPROC QuillonExport_SetLayeredWindowAttributes()
{
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&SetLayeredWindowAttributes));
}
