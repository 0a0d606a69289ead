// Keyboard focus, activation and enabling: SetFocus, SetActiveWindow and the foreground
// window, EnableWindow, and what the rest of the module asks of them.
#pragma once

#include <windows.h>

namespace platform {

// The window keys go to: the focus, or the active window when nothing has the focus
// (caller holds the user lock).
HWND KeyboardTarget();
// Clears the focus or the activation when it is hwnd, without messages (caller holds
// the user lock): hwnd is being hidden or destroyed.
void ForgetFocus(HWND hwnd);
void ForgetActivation(HWND hwnd);

}  // namespace platform
