// What the X11 desktop says about its screen: its size, the panels that reserve its edges
// (dock windows with _NET_WM_STRUT_PARTIAL or _NET_WM_STRUT) and the work area left
// between them (the window manager's _NET_WORKAREA when it keeps one), the resolution
// from the X resources (Xft.dpi), and the pointer wherever it is. Each answer is asked of
// the server when wanted, so a panel that moves or restarts is seen at once; nothing here
// takes the user lock.
#pragma once

#include <windows.h>

#include <vector>

struct _XDisplay;

namespace platform {

// A panel: the edge it reserves (ABE_*), the strut's depth in pixels, and the strip of
// the screen it reserves.
struct X11Panel {
    UINT edge = 0;
    long depth = 0;
    RECT rect{};
    bool holdsTray = false;  // the system-tray manager's window is inside it
};

class X11Desktop {
public:
    explicit X11Desktop(_XDisplay* display);

    SIZE ScreenSize();
    // The panels that reserve an edge now, mapped ones only.
    std::vector<X11Panel> Panels();
    // The one Windows would call the taskbar: the panel holding the tray, else the
    // deepest at the bottom, top, left or right edge, in that order; false without one.
    bool Taskbar(UINT* edge, RECT* rect);
    RECT WorkArea();
    // Xft.dpi from the resources on the root window; 0 when they do not name it.
    int ResourceDpi();
    bool Pointer(POINT* at);
    void WarpPointer(POINT to);

private:
    std::vector<unsigned long> Cardinals(unsigned long xwin, const char* property);
    std::vector<unsigned long> Candidates();
    bool StrutOf(unsigned long xwin, X11Panel* panel);
    unsigned long TopLevelOf(unsigned long xwin);

    _XDisplay* display_;
};

// The edge and depth of a strut (left, right, top, bottom, then for a partial strut the
// start and end of each along its edge), or false when it reserves nothing. Exposed for
// the tests' tables.
bool EdgeOfStrut(const std::vector<unsigned long>& strut, UINT* edge, long* depth);
// The strip a strut reserves along its edge: a partial strut's start to end, all of the
// edge for a plain one.
RECT StrutRect(const std::vector<unsigned long>& strut, UINT edge, long depth, SIZE screen);

}  // namespace platform
