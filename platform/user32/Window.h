// The window record and the window tree. One process-wide lock (the user lock) guards the
// tree and every window's fields; window procedures are always called without it.
// Child rectangles are kept in the parent's client coordinates, top-level ones in screen
// coordinates; each top-level window owns a backing surface that it and its children
// paint into.
#pragma once

#include <windows.h>

#include "platform/user32/WindowState.h"

#include <cairo.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
class MessageQueue;
struct WindowClass;
}  // namespace platform

// The window record and the three calls below stay outside the namespace: the controls,
// dialogs and menus name them unqualified.
struct Window {
    HWND handle = nullptr;
    platform::WindowClass* windowClass = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;       // the parent of a child window; null for top-level windows
    HWND owner = nullptr;        // the owner of a top-level window
    std::vector<HWND> children;  // in z-order, topmost first
    RECT rect{};                 // window rectangle: parent client (child) or screen (top-level)
    RECT client{};               // client rectangle in window coordinates
    RECT restoreRect{};          // normal position while minimised or maximised
    std::string text;
    LONG_PTR id = 0;  // control identifier (child) or menu handle
    LONG_PTR userData = 0;
    HINSTANCE instance = nullptr;
    std::vector<BYTE> extra;  // cbWndExtra bytes
    std::map<std::string, HANDLE> properties;
    std::map<ATOM, HANDLE> atomProperties;
    platform::MessageQueue* queue = nullptr;  // queue of the creating thread
    DWORD threadId = 0;
    cairo_region_t* update = nullptr;  // invalid client area, client coordinates
    bool erase = false;                // WM_ERASEBKGND due with the next paint
    bool internalPaint = false;
    bool frameDirty = false;  // WM_NCPAINT due
    bool destroying = false;
    bool created = false;
    HICON iconBig = nullptr;
    HICON iconSmall = nullptr;
    cairo_surface_t* surface = nullptr;  // top-level windows only
    int hiliteButton = 0;                // caption button drawn pushed (HTCLOSE...)
    // Of the windows it owns and itself, the one last active (GetLastActivePopup).
    HWND lastActivePopup = nullptr;
    // user32's own state of the window, one owned slot per concern (WindowState.h).
    std::unique_ptr<platform::WindowState> states[platform::kStateSlots];

    ~Window();
};

// The user lock and the window table.
std::recursive_mutex& UserLock();
// The window of a handle, or null (caller holds the user lock).
Window* LookupWindow(HWND hwnd);
// Same, setting ERROR_INVALID_WINDOW_HANDLE when there is none.
Window* CheckWindow(HWND hwnd);

namespace platform {

HWND InsertWindow(std::unique_ptr<Window> window);
void RemoveWindow(HWND hwnd);
std::vector<HWND>& TopLevelWindows();  // in z-order, topmost first
// Current thread's identifier for the window system.
DWORD CurrentThreadId();

// Geometry helpers (caller holds the user lock).
POINT ClientOriginOnScreen(Window* window);
// The client area in client coordinates (0, 0, width, height) and on the screen.
RECT ClientBounds(const Window* window);
RECT ClientRectOnScreen(Window* window);
RECT WindowRectOnScreen(Window* window);
Window* TopLevelOf(Window* window);
// Offset of a window's top-left inside its top-level window's surface.
POINT OffsetInTopLevel(Window* window);
bool IsVisibleOnScreen(Window* window);

// The sibling list a window is in (its parent's children, or the top-level windows),
// taking it out of it and putting it in at the top or the bottom of the z-order (caller
// holds the user lock).
std::vector<HWND>& SiblingsOf(Window* window);
void Unlink(Window* window);
void LinkAtTop(Window* window);
void LinkAtBottom(Window* window);
// Gives a top-level window a backing surface of its size (children paint into their
// top-level window's).
void EnsureSurface(Window* window);

}  // namespace platform
