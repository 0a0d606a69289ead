// The headless display: an in-memory screen with a virtual mouse and keyboard. Input goes
// into the message queue of the thread that owns the target window, exactly where real
// input would arrive; a snapshot writes any window, as last painted, to a PNG file; the
// pump runs what is ready, and MessageBeep calls are counted.
#pragma once

#include <windows.h>

#include "platform/user32/NotificationArea.h"

#include <vector>

namespace headless {

SIZE ScreenSize();
void MoveMouse(int x, int y);                // screen coordinates
void MouseButton(UINT vkButton, bool down);  // VK_LBUTTON or VK_RBUTTON
void Click(int x, int y);                    // move, left down, left up
void Key(UINT vk, bool down);
void PressKey(UINT vk);  // down and up
// Enters one Unicode character the way a key without a virtual key of its own does.
void TypeCharacter(unsigned codePoint);
// Types ASCII text as key strokes (with Shift where needed).
void TypeText(const char* text);
// Paints what is pending for the windows of the calling thread, then writes the window
// (with its frame) to a PNG file.
bool Snapshot(HWND hwnd, const char* pngPath);
// Processes every message that is ready for the calling thread, without waiting.
void PumpMessages();
// Counts MessageBeep calls (ES_NUMBER refusals and message boxes beep).
int BeepCount();

// The notification area: a tray that runs from the start. Its icons, in the order added.
std::vector<platform::TrayIcon> TrayIcons();
// A click on an icon with VK_LBUTTON or VK_RBUTTON (button down, then up); a double click
// (down, up, double click, up); the mouse moving over it. False without such an icon.
bool ClickTrayIcon(HWND hwnd, UINT id, UINT vkButton);
bool DoubleClickTrayIcon(HWND hwnd, UINT id);
bool HoverTrayIcon(HWND hwnd, UINT id);
// Ends the tray (its icons are gone; NIM_ADD fails), starts a new one (every top-level window
// hears "TaskbarCreated"), or both, as when the desktop's shell restarts.
void StopTray();
void StartTray();
void RestartTray();

}  // namespace headless
