// The X11 display: one real, undecorated X window per visible top-level window, showing
// the window's backing surface as we painted it, with the ICCCM and EWMH properties that
// desktops read (X11WindowProperties.h). A reader thread turns X input into the same raw
// input the headless devices make (mouse, capture, keys and UTF-8 text), keeps focus and
// activation in step with the X input focus (with or without a window manager), turns a
// window manager's iconify and restore into SC_MINIMIZE and SC_RESTORE, and receives
// files dropped by XDND sources as WM_DROPFILES. A window parked under an invisible window
// (SetParent) keeps its X window, withdrawn and without a taskbar entry. The screen, its
// panels, work area and resolution come from the desktop (X11Desktop.h).
#pragma once

#include "platform/user32/Display.h"

#include <cairo.h>

#include <map>
#include <memory>

namespace platform {

class X11Display : public DisplayDevice {
public:
    // Connects to the server named by DISPLAY; null when there is none.
    static X11Display* Open();
    ~X11Display() override;

    const char* Name() const override { return "x11"; }
    void WindowPlaced(HWND hwnd) override;
    void WindowDestroyed(HWND hwnd) override;
    void WindowPainted(HWND hwnd) override;
    void WindowActivated(HWND hwnd) override;
    void WindowMinimized(HWND hwnd) override;
    void ParentChanged(HWND hwnd) override;
    void StyleChanged(HWND hwnd) override;
    void IconChanged(HWND hwnd) override;
    void TextChanged(HWND hwnd) override;
    void ForegroundRequested(HWND hwnd) override;
    void OpacityChanged(HWND hwnd, BYTE alpha) override;
    void CursorChanged(HCURSOR cursor) override;
    void CaptureChanged(HWND hwnd) override;
    NotificationArea* Tray() override;  // X11Tray.cpp
    SIZE ScreenSize() override;
    bool Panel(UINT* edge, RECT* rect) override;
    RECT WorkArea() override;
    int Dpi() override;
    bool PointerPosition(POINT* at) override;
    void MovePointer(POINT to) override;
    void AnimateCaption(HWND hwnd, const RECT& from, const RECT& to) override;

    // The X window that shows a top-level window (0 when none does yet).
    unsigned long XWindowOf(HWND hwnd);
    // The X font-cursor shape (XC_*) last put on the windows; 0 while an image cursor is.
    unsigned ShownCursorShape();
    // The cursor of an image last put on the windows as an X cursor of its own, or null.
    HCURSOR ShownImageCursor();

    struct Impl;

private:
    explicit X11Display(std::unique_ptr<Impl> impl);
    // Brings a window's X window in line with its record (WindowPlaced, ParentChanged,
    // StyleChanged).
    void SyncWindow(HWND hwnd);
    // Brings an existing X window's properties in line with the record (title, icons).
    void RefreshProperties(HWND hwnd);
    void ShowImageCursor(HCURSOR cursor, const std::map<HCURSOR, unsigned>& shapes);
    cairo_surface_t* CaptionPicture(HWND hwnd, int captionHeight);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
