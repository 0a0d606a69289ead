// Window device contexts: making and deleting them, and the table of which DC draws for
// which window.
#include "platform/gdi32/SurfaceDC.h"

#include "platform/gdi32/DeviceContext.h"

#include <mutex>
#include <unordered_map>

namespace platform {
namespace {
std::mutex g_surfaceDcLock;
std::unordered_map<HDC, HWND> g_windowOfDc;  // guarded by g_surfaceDcLock
}  // namespace

HDC CreateSurfaceDC(cairo_surface_t* surface, POINT origin, const cairo_region_t* visible,
                    HWND window)
{
    HDC hdc = (new DeviceContext(surface, origin, visible))->Handle();
    std::lock_guard lock(g_surfaceDcLock);
    g_windowOfDc[hdc] = window;
    return hdc;
}

bool DeleteSurfaceDC(HDC hdc)
{
    {
        std::lock_guard lock(g_surfaceDcLock);
        if (g_windowOfDc.erase(hdc) == 0)
            return false;
    }
    delete DeviceContext::FromHandle(hdc);
    return true;
}

HWND SurfaceDCWindow(HDC hdc)
{
    std::lock_guard lock(g_surfaceDcLock);
    auto found = g_windowOfDc.find(hdc);
    return found == g_windowOfDc.end() ? nullptr : found->second;
}

}  // namespace platform
