// Layered windows: the constant opacity and colour key of a WS_EX_LAYERED top-level
// window, kept in the window's layering slot, which the display applies to the window on
// screen.
#include "platform/user32/Display.h"
#include "platform/user32/Window.h"

#include <memory>
#include <mutex>

namespace platform {
namespace {

struct Layering : WindowState {
    Layering(COLORREF colorKey, BYTE opacity, DWORD what)
        : key(colorKey), alpha(opacity), flags(what)
    {
    }
    COLORREF key;
    BYTE alpha;
    DWORD flags;  // LWA_COLORKEY, LWA_ALPHA
};

// The layered top-level window of a handle, or null with the last error set (caller
// holds the user lock).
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
}  // namespace platform

using namespace platform;

BOOL WINAPI SetLayeredWindowAttributes(HWND hwnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags)
{
    if (dwFlags & ~static_cast<DWORD>(LWA_COLORKEY | LWA_ALPHA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        std::lock_guard lock(UserLock());
        if (CheckLayered(hwnd) == nullptr)
            return FALSE;
        SetWindowState(hwnd, StateSlot::Layering,
                       std::make_unique<Layering>(crKey, bAlpha, dwFlags));
    }
    CurrentDisplay().OpacityChanged(hwnd, (dwFlags & LWA_ALPHA) ? bAlpha : 255);
    return TRUE;
}

BOOL WINAPI GetLayeredWindowAttributes(HWND hwnd, COLORREF* pcrKey, BYTE* pbAlpha, DWORD* pdwFlags)
{
    std::lock_guard lock(UserLock());
    if (CheckLayered(hwnd) == nullptr)
        return FALSE;
    const Layering* layering = WindowStateAs<Layering>(hwnd, StateSlot::Layering);
    if (layering == nullptr) {
        // Windows fails for a layered window that UpdateLayeredWindow drives; here a
        // layered window whose attributes were never set.
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (pcrKey != nullptr)
        *pcrKey = layering->key;
    if (pbAlpha != nullptr)
        *pbAlpha = layering->alpha;
    if (pdwFlags != nullptr)
        *pdwFlags = layering->flags;
    return TRUE;
}

// Found at run time through GetProcAddress, as the program looks it up.
extern "C" FARPROC QuillonExport_SetLayeredWindowAttributes()
{
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&SetLayeredWindowAttributes));
}
