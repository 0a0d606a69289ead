// The menu loop: pop-up menu windows, their layout and drawing, and the modal loop that
// follows the mouse and keyboard until an item is chosen or the menu is dismissed. It
// serves TrackPopupMenu, a window's menu bar and its system menu.
#pragma once

#include "platform/user32/Menu.h"

namespace platform {

struct MenuLoopStart {
    HWND owner = nullptr;
    MenuObject* popup = nullptr;  // the first pop-up to open (null: only the bar item is lit)
    POINT at{};                   // its top-left on the screen, before alignment
    UINT flags = 0;               // TPM_*
    MenuObject* bar = nullptr;    // the menu bar the loop started from, if any
    int barIndex = -1;            // the bar item whose pop-up is open
    bool system = false;          // the system menu: choices arrive as WM_SYSCOMMAND
    bool selectFirst = false;     // opened from the keyboard: the first item is lit
};

// Runs the menu loop; answers the chosen command, or 0.
UINT RunMenuLoop(const MenuLoopStart& start);
// True while the calling thread runs a menu loop.
bool InMenuLoop();

}  // namespace platform
