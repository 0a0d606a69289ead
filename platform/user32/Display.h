// The display the window system shows its top-level windows on. The headless display
// keeps everything in memory; the X11 display mirrors each top-level window into a real
// undecorated X window and feeds X input back as raw input. Window code tells the display
// what changed through this interface; every call is made without the user lock held.
#pragma once

#include <windows.h>

namespace platform {

class NotificationArea;

class DisplayDevice {
public:
    virtual ~DisplayDevice() = default;
    virtual const char* Name() const = 0;
    // A top-level window was moved, sized, shown, hidden or restacked.
    virtual void WindowPlaced(HWND) {}
    // A top-level window is being destroyed.
    virtual void WindowDestroyed(HWND) {}
    // Drawing into a window's top-level surface finished (a DC was released).
    virtual void WindowPainted(HWND) {}
    // A top-level window became the active one (null: none is).
    virtual void WindowActivated(HWND) {}
    // A top-level window was minimised.
    virtual void WindowMinimized(HWND) {}
    // A window got a new parent (SetParent) or a top-level window a new owner
    // (GWLP_HWNDPARENT): whether and how it shows as a window of its own follows.
    virtual void ParentChanged(HWND) {}
    // A window's style or extended style was set directly (SetWindowLongA), WS_VISIBLE
    // among them: showing and hiding that way reach the screen too.
    virtual void StyleChanged(HWND) {}
    // A window's big or small icon changed (WM_SETICON).
    virtual void IconChanged(HWND) {}
    // The text of a window that is not a child (its title) changed (WM_SETTEXT).
    virtual void TextChanged(HWND) {}
    // The program asked to bring a top-level window to the front (SetForegroundWindow),
    // also when it is the active window already.
    virtual void ForegroundRequested(HWND) {}
    // The opacity of a layered top-level window changed (255: opaque).
    virtual void OpacityChanged(HWND, BYTE) {}
    virtual void CursorChanged(HCURSOR) {}
    // Mouse capture moved to a window (null: released).
    virtual void CaptureChanged(HWND) {}
    // The desktop's notification area (null: the display has none).
    virtual NotificationArea* Tray() { return nullptr; }

    // The screen's size in pixels.
    virtual SIZE ScreenSize() { return SIZE{1024, 768}; }
    // The panel that reserves an edge of the screen, as the taskbar does: its edge
    // (ABE_LEFT, ABE_TOP, ABE_RIGHT or ABE_BOTTOM) and its rectangle; false when the
    // desktop has none.
    virtual bool Panel(UINT* edge, RECT* rect);
    // The screen less what its panels reserve.
    virtual RECT WorkArea();
    // The screen's resolution in dots per inch.
    virtual int Dpi() { return 96; }
    // Where the pointer is now, also outside the program's windows; false when the display
    // knows of no pointer but the one it moves itself.
    virtual bool PointerPosition(POINT*) { return false; }
    // Puts the pointer somewhere else (SetCursorPos).
    virtual void MovePointer(POINT) {}
    // Shows a window's caption moving from one screen rectangle to another and returns
    // when it has arrived (DrawAnimatedRects with IDANI_CAPTION).
    virtual void AnimateCaption(HWND, const RECT&, const RECT&) {}
};

// The screen less a panel at one edge.
RECT ScreenLessPanel(SIZE screen, UINT edge, const RECT& panel);

// The headless display (HeadlessDisplay.cpp); its devices are in HeadlessDisplay.h.
DisplayDevice* OpenHeadlessDisplay();
// The headless display's tray (HeadlessTray.cpp).
NotificationArea* HeadlessTray();

}  // namespace platform

// The display of the process, picked on first use: the "display" platform setting or the
// QUILLON_DISPLAY environment variable ("x11", "headless" or "auto"); "auto" takes X11
// when DISPLAY is set and the server answers, headless otherwise.
// (Outside the namespace: layered windows tell the display of their opacity.)
platform::DisplayDevice& CurrentDisplay();
