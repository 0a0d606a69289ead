// A window's menu bar and system menu: the bar's place in the non-client area, its items'
// rectangles, drawing with the lit item, and the mouse and keyboard ways into the menu
// loop (a click on the bar, Alt with a mnemonic, F10, Alt+Space for the system menu). The
// lit item and the system menu copy live in the window's menu bar slot (WindowState.h).
#pragma once

#include "platform/user32/Window.h"

namespace platform {

// Height of a window's menu bar, 0 without one (caller holds the user lock).
int MenuBarHeight(const Window* window);
// The bar in window coordinates (empty without one).
RECT MenuBarRect(HWND hwnd);
// An item of the bar on the screen.
RECT MenuBarItemRect(HWND hwnd, int index);
// The bar item under a screen point, or -1.
int MenuBarItemAt(HWND hwnd, POINT screen);
// Lights a bar item (-1: none) and redraws the bar.
void SetMenuBarHot(HWND hwnd, int index);
// Draws the bar into a DC whose origin is the window's top-left.
void PaintMenuBar(HWND hwnd, HDC hdc);
// WM_NCLBUTTONDOWN on HTMENU or HTSYSMENU: runs the menu loop from the bar or the icon.
void MenuBarClick(HWND hwnd, WPARAM hit, POINT screen);
// WM_SYSCOMMAND SC_KEYMENU: Alt with a character (' ' for the system menu), or 0 for F10.
void MenuBarKey(HWND hwnd, WPARAM character);
// Frees the lit item and the system menu copy of a window (being destroyed, or reverting
// its system menu).
void ForgetSystemMenu(HWND hwnd);

}  // namespace platform
