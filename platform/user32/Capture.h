// Mouse capture and the cursor: SetCapture, ReleaseCapture, SetCursor, and the standard
// cursor each part of a window's frame shows. The cursors themselves are loaded with the
// icons (LoadCursorA, UserDrawing.cpp).
#pragma once

#include <windows.h>

namespace platform {

// Clears the capture when hwnd has it, without messages (caller holds the user lock):
// hwnd is being destroyed.
void ForgetCapture(HWND hwnd);
// The standard cursor (IDC_*) for a WM_NCHITTEST answer: the sizing arrows on the frame
// edges and corners, the arrow elsewhere.
LPCSTR CursorForHitTest(short hit);

}  // namespace platform
