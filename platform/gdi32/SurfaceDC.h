// Device contexts onto a window's backing surface, made and released by the window
// manager (GetDC, BeginPaint); they remember the window they draw for.
#pragma once

#include <windows.h>

#include <cairo.h>

namespace platform {

HDC CreateSurfaceDC(cairo_surface_t* surface, POINT origin, const cairo_region_t* visible,
                    HWND window);
// Deletes a DC made by CreateSurfaceDC; false for any other handle.
bool DeleteSurfaceDC(HDC hdc);
HWND SurfaceDCWindow(HDC hdc);

}  // namespace platform
