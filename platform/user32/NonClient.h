// Our own non-client area: frame and caption metrics, the client rectangle they leave,
// hit testing, and drawing of the frame, caption and system buttons (classic look).
#pragma once

#include "Window.h"

// Frame width on each side for a style.
int FrameWidth(DWORD style, DWORD exStyle);
bool HasCaption(DWORD style);
// The client rectangle, in window coordinates, of a window of that size and style.
RECT ClientRectFor(int width, int height, DWORD style, DWORD exStyle);
// Caption button rectangle in window coordinates (HTCLOSE, HTMAXBUTTON, HTMINBUTTON,
// HTSYSMENU); empty when the window has no such button.
RECT CaptionButtonRect(const Window* window, int hit);
// Default WM_NCHITTEST answer for a screen point.
LRESULT DefaultHitTest(Window* window, POINT screen);
// Draws the non-client area into a DC whose origin is the window's top-left.
void PaintNonClient(HWND hwnd, HDC hdc, bool active);
