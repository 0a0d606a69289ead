// Keyboard and mouse input of the one virtual seat: the mouse position and the physical
// key state the devices set, the raw input they deliver to the thread that will take it,
// and its translation into a window message at retrieval (hit test, capture, focus,
// double clicks).
#pragma once

#include "platform/user32/MessageQueue.h"

namespace platform {

// Queues a device event (WM_MOUSEMOVE, a button message, WM_KEYDOWN or WM_KEYUP with its
// virtual key, WM_CHAR with a character, WM_MOUSEWHEEL with the wheel's signed 16-bit
// turn) at the mouse position: mouse input for the thread of the window with the capture
// or under the mouse, keys and the wheel for the thread of the focus or the active window.
void DeliverInput(UINT kind, WPARAM vk);
// Where the mouse is, in screen coordinates; a device sets it before it delivers the move.
void SetMousePosition(POINT screen);
// The physical state of a key or button, as GetAsyncKeyState reports it.
void SetPhysicalKey(UINT vk, bool down);
// Converts a raw input event into the window message it makes, at retrieval time (hit
// test, capture, focus). False when no window takes it.
bool TranslateRawInput(const RawInput& input, MSG* msg);
// Forgets the last click when it went to hwnd, so no double click starts from a window
// being destroyed (caller holds the user lock).
void ForgetLastClick(HWND hwnd);

}  // namespace platform
