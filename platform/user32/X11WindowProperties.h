// What desktops, window managers and their tools read about our X windows (ICCCM and
// EWMH): the title (WM_NAME as compound text, so non-ASCII titles survive, and
// _NET_WM_NAME), WM_CLASS from the program's name, _NET_WM_PID and WM_CLIENT_MACHINE,
// WM_TRANSIENT_FOR, _NET_WM_WINDOW_TYPE, _NET_WM_STATE (taskbar and stacking) and
// _NET_WM_ICON; and the requests to and answers from a window manager (activation, the
// iconic state, whether one runs). The description of a window is taken from its record
// under the user lock; writing it is Xlib only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct _XDisplay;
struct Window;

namespace platform {

// How a window appears on the X server.
enum class XPresence {
    Own,     // a top-level window: an X window of its own
    Parked,  // a non-child window under a hidden window (SetParent to an invisible owner):
             // its X window stays, withdrawn and without a taskbar entry
    Inside,  // drawn inside its (visible) parent's X window
};
XPresence PresenceOf(::Window* w);  // caller holds the user lock

enum class XWindowType { Normal, Dialog, Tooltip, PopupMenu, Combo };

// What the X side shows of a window that has an X window of its own.
struct WindowDescription {
    std::string title;
    XWindowType type = XWindowType::Normal;
    HWND transientFor = nullptr;  // top-level owner, or the window it is parked under
    bool skipTaskbar = false;     // no taskbar (and pager) entry
    bool above = false;           // WS_EX_TOPMOST
    HICON bigIcon = nullptr;      // WM_SETICON's, else the class icons
    HICON smallIcon = nullptr;
};
WindowDescription DescribeWindow(::Window* w);  // caller holds the user lock

// The _NET_WM_ICON contents for icons (null ones skipped): per image its width, its
// height and its pixels as non-premultiplied ARGB, one CARDINAL each.
std::vector<unsigned long> NetWmIconData(const std::vector<HICON>& icons);

// The program's name for WM_CLASS: the executable's base name (res_name) and the same
// with a capital first letter (res_class).
std::string ProgramName();
std::string ProgramClass();

class X11WindowProperties {
public:
    explicit X11WindowProperties(_XDisplay* display);

    // Written once per X window: WM_CLASS, WM_CLIENT_MACHINE and _NET_WM_PID.
    void SetIdentity(unsigned long xwin);
    void SetTitle(unsigned long xwin, const std::string& utf8);
    void SetType(unsigned long xwin, XWindowType type);
    // owner 0 removes WM_TRANSIENT_FOR.
    void SetTransientFor(unsigned long xwin, unsigned long owner);
    void SetIcons(unsigned long xwin, const std::vector<unsigned long>& netWmIcon);
    // Our part of _NET_WM_STATE (skip taskbar and pager, above). An unmapped window
    // carries the property itself; a mapped one asks the window manager by messages to
    // the root, and without a window manager it is written directly.
    void SetState(unsigned long xwin, bool mapped, const WindowDescription& before,
                  const WindowDescription& after);
    // Writes our part of _NET_WM_STATE into the property (a window about to be mapped).
    void WriteState(unsigned long xwin, const WindowDescription& description);

    // An EWMH window manager runs (its check window exists and names itself).
    bool WindowManagerRunning();
    // Asks the window manager to activate a window (_NET_ACTIVE_WINDOW), as the
    // application, at the time of our latest input event; current: our X window that
    // is active now, or 0.
    void RequestActivation(unsigned long xwin, unsigned long time, unsigned long current);
    // The ICCCM state the window manager gave the window (WM_STATE: NormalState,
    // IconicState...), or -1 when it gave none.
    long ManagedState(unsigned long xwin);

    unsigned long WmStateAtom() const { return wmState_; }

private:
    void SendState(unsigned long xwin, bool add, unsigned long atom);

    _XDisplay* display_;
    unsigned long root_;
    unsigned long utf8String_, netWmName_, netWmIconName_, netWmPid_, netWmIcon_, wmState_,
        netWmState_, skipTaskbar_, skipPager_, above_, netWmWindowType_, typeNormal_, typeDialog_,
        typeTooltip_, typePopupMenu_, typeCombo_, netActiveWindow_, supportingWmCheck_;
};

}  // namespace platform
