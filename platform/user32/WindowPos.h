// Window positions and showing: SetWindowPos, MoveWindow, the deferred positions, the
// z-order, ShowWindow with minimising and maximising, the placement; and the client
// rectangle a window gets when it is made, moved or sized.
#pragma once

#include "platform/user32/Window.h"

namespace platform {

// Gives a window the client rectangle the default rule leaves in its window rectangle
// (caller holds the user lock).
void ResetClientRect(Window* window);
// Asks the window procedure for its client rectangle (WM_NCCALCSIZE) and keeps the
// answer; called without the user lock.
void AskClientRect(HWND hwnd);

}  // namespace platform
