// Our own non-client area: frame and caption metrics, the one rule for the client
// rectangle they leave, hit testing, and drawing of the frame, caption and system buttons
// (classic look).
#pragma once

#include "platform/user32/Window.h"

// Frame width on each side for a style (outside the namespace: the menu bar uses it).
int FrameWidth(DWORD style, DWORD exStyle);

namespace platform {

bool HasCaption(DWORD style);
// The one client-area rule: the client rectangle, in window coordinates, that the frame,
// the caption and a menu bar of that height leave in a window of that size (never
// inside out). AdjustWindowRectEx runs it backwards.
RECT ClientRectFor(int width, int height, DWORD style, DWORD exStyle, int menuBarHeight);
// The rule for a window of that size with the window's own styles and menu bar: the
// default WM_NCCALCSIZE answer (caller holds the user lock).
RECT DefaultClientRect(const Window* window, int width, int height);
// Caption button rectangle in window coordinates (HTCLOSE, HTMAXBUTTON, HTMINBUTTON,
// HTSYSMENU); empty when the window has no such button.
RECT CaptionButtonRect(const Window* window, int hit);
// Default WM_NCHITTEST answer for a screen point.
LRESULT DefaultHitTest(Window* window, POINT screen);
// Draws the non-client area into a DC whose origin is the window's top-left.
void PaintNonClient(HWND hwnd, HDC hdc, bool active);

}  // namespace platform
