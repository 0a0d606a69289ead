// The modal loops a drag on a window's frame starts: moving, sizing and pressing a
// caption button. Each runs its own message loop with the capture; call without the
// user lock.
#pragma once

#include <windows.h>

namespace platform {

// Moves the window with the mouse from anchor (a screen point) until the button goes
// up, between WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE.
void MoveLoop(HWND hwnd, POINT anchor);
// Sizes the window by an edge or corner (WMSZ_*) the same way, within its track size.
void SizeLoop(HWND hwnd, int edge, POINT anchor);
// Presses a caption button (HTCLOSE...) until the mouse goes up; true when released
// over it.
bool TrackCaptionButton(HWND hwnd, int hit);

}  // namespace platform
