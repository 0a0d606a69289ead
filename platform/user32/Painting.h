// Update regions and painting: invalidation, WM_PAINT selection, and window and client
// DCs over the top-level backing surface.
#pragma once

#include "platform/user32/Window.h"

namespace platform {

// Adds a client-coordinate rectangle (null: all) to a window's update region; windows
// without WS_CLIPCHILDREN pass it on to their children. Caller holds the user lock.
void InvalidateLocked(Window* window, const RECT* rect, bool erase, bool children);
// Paints every pending window of the tree of hwnd now (UpdateWindow for a whole tree).
void PaintTreeNow(HWND hwnd);
// A DC onto a window: client area (clientArea) or whole window.
HDC MakeWindowDC(HWND hwnd, bool clientArea, const cairo_region_t* limit);
// Finds a window of this thread that needs painting, parents before children.
HWND FindWindowToPaint(DWORD threadId, HWND filter);

}  // namespace platform
