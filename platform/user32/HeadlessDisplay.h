// The headless display: an in-memory screen with a virtual mouse and keyboard. Input goes
// into the message queue of the thread that owns the target window, exactly where real
// input would arrive; a snapshot writes any window, as last painted, to a PNG file; the
// pump runs what is ready, and MessageBeep calls are counted. The display keeps a log of
// the window-state calls the window core makes (parent, style, icon, foreground and
// title and minimise), and the session's end can be played as a logoff would play it.
// Tests set the screen's panel and resolution.
#pragma once

#include <windows.h>

#include "platform/user32/NotificationArea.h"

#include <string>
#include <vector>

namespace headless {

SIZE ScreenSize();
void MoveMouse(int x, int y);                // screen coordinates
void MouseButton(UINT vkButton, bool down);  // VK_LBUTTON or VK_RBUTTON
void Click(int x, int y);                    // move, left down, left up
// Turns the wheel by delta (WHEEL_DELTA per notch, positive away from the user).
void Wheel(int delta);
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

// One call the window core made on the display: "ParentChanged", "StyleChanged",
// "IconChanged", "TextChanged", "ForegroundRequested" or "WindowMinimized", and its
// window.
struct DisplayCall {
    std::string call;
    HWND hwnd;
    bool operator==(const DisplayCall& other) const
    {
        return call == other.call && hwnd == other.hwnd;
    }
};
// The calls since the last ClearDisplayCalls, oldest first (the latest 256 are kept).
std::vector<DisplayCall> DisplayCalls();
void ClearDisplayCalls();
// Each opacity the window was shown with since the last ClearOpacities (a layered
// window's SetLayeredWindowAttributes; 255 without LWA_ALPHA), oldest first, the latest
// 256 kept. Thread-safe: fades set opacities from threads of their own.
std::vector<BYTE> Opacities(HWND hwnd);
void ClearOpacities();

// The test hook of the session's end: sends WM_QUERYENDSESSION and WM_ENDSESSION to the
// process's top-level windows as a logoff does (reason is their lParam, for example
// ENDSESSION_LOGOFF; with ENDSESSION_CRITICAL a refusal does not stop it) and answers
// whether the session ended. Unlike a real end (SIGTERM, a lost X server) it leaves the
// process running. Works on either display; call it on any thread but without the user
// lock.
bool EndSession(LPARAM reason);

// The screen's panel, where Windows has its taskbar: a 30-pixel bar along the bottom edge
// at the start. A test puts it at another edge (ABE_LEFT...) with its rectangle, takes it
// away, or puts the first one back; the work area is the screen less the panel.
void SetPanel(UINT edge, RECT rect);
void RemovePanel();
void ResetPanel();
// The screen's resolution in dots per inch: the "dpi" platform setting when the display
// started, else 96; a test sets another, and 0 goes back to the start's.
void SetDpi(int dpi);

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
