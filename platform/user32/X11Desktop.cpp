// The X11 desktop's screen: panels from the struts of the windows on the root (the window
// manager's client list when it keeps one, else the root's children, since docks are not
// framed), the work area, the resources' resolution and the pointer.
#include "platform/user32/X11Desktop.h"

#include <shellapi.h>

// Xlib's type Window is read in as XWindow so that it cannot clash with the platform's own Window.
// The macro ends right after the X headers, so it renames nothing in the code below.
#define Window XWindow
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#undef Window

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {
namespace {

// The order panels are preferred in when none holds the tray: where Windows puts its
// taskbar first.
int EdgeRank(UINT edge)
{
    switch (edge) {
    case ABE_BOTTOM: return 0;
    case ABE_TOP: return 1;
    case ABE_LEFT: return 2;
    default: return 3;
    }
}

// Xft.dpi's value in a resource database text, or 0.
int DpiInResources(const char* resources)
{
    if (resources == nullptr)
        return 0;
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (database == nullptr)
        return 0;
    char* type = nullptr;
    XrmValue value{};
    int dpi = 0;
    // The value's address points into the database, so the text has to be parsed before the
    // database is destroyed.
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
        double parsed = strtod(value.addr, nullptr);
        // Text that is no number parses as 0 and falls outside the range, so the result stays 0. A
        // fraction is rounded: 96.5 gives 97.
        if (parsed >= 72 && parsed <= 480)
            dpi = static_cast<int>(parsed + 0.5);
    }
    XrmDestroyDatabase(database);
    return dpi;
}

}  // namespace

bool EdgeOfStrut(const std::vector<unsigned long>& strut, UINT* edge, long* depth)
{
    // A window without the property arrives here as an empty vector; edge and depth are then left
    // untouched.
    if (strut.size() < 4)
        return false;
    static const UINT kEdges[4] = {ABE_LEFT, ABE_RIGHT, ABE_TOP, ABE_BOTTOM};
    long deepest = 0;
    // Only a strictly larger value replaces the deepest so far, so the earlier edge wins a tie.
    // {0, 0, 0, 40} gives ABE_BOTTOM and 40; all zeros leave the edge unset and return false.
    for (int i = 0; i < 4; ++i)
        if (static_cast<long>(strut[i]) > deepest) {
            deepest = static_cast<long>(strut[i]);
            *edge = kEdges[i];
        }
    *depth = deepest;
    return deepest > 0;
}

RECT StrutRect(const std::vector<unsigned long>& strut, UINT edge, long depth, SIZE screen)
{
    // Where along its edge a partial strut lies (start and end inclusive); all of the
    // edge for a plain one.
    size_t startAt = 0;
    switch (edge) {
    case ABE_LEFT: startAt = 4; break;
    case ABE_RIGHT: startAt = 6; break;
    case ABE_TOP: startAt = 8; break;
    default: startAt = 10; break;
    }
    LONG along = edge == ABE_LEFT || edge == ABE_RIGHT ? screen.cy : screen.cx;
    LONG start = 0, end = along;
    // The end is inclusive while a RECT's is not, hence the + 1: a bottom strut with 100 and 899
    // at indexes 10 and 11 spans 100 to 900. An end of 0 or one before the start counts as not
    // given, and the whole edge is taken.
    if (strut.size() >= 12 && strut[startAt + 1] >= strut[startAt] && strut[startAt + 1] != 0) {
        start = static_cast<LONG>(std::min<unsigned long>(strut[startAt], along));
        end = static_cast<LONG>(std::min<unsigned long>(strut[startAt + 1] + 1, along));
    }
    // The depth is measured across the edge, so it is capped by the other dimension of the screen.
    LONG deep =
        static_cast<LONG>(std::min<long>(depth, along == screen.cx ? screen.cy : screen.cx));
    switch (edge) {
    case ABE_LEFT: return RECT{0, start, deep, end};
    case ABE_RIGHT: return RECT{screen.cx - deep, start, screen.cx, end};
    case ABE_TOP: return RECT{start, 0, end, deep};
    default: return RECT{start, screen.cy - deep, end, screen.cy};
    }
}

X11Desktop::X11Desktop(_XDisplay* display) : display_(display)
{
    XrmInitialize();
}

SIZE X11Desktop::ScreenSize()
{
    int screen = DefaultScreen(display_);
    return SIZE{DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
}

std::vector<unsigned long> X11Desktop::Cardinals(unsigned long xwin, const char* property)
{
    std::vector<unsigned long> values;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is in 32-bit units, so at most 1024 values are read and a longer list is cut
    // there. A missing property also returns Success, with no items.
    if (XGetWindowProperty(display_, xwin, XInternAtom(display_, property, False), 0, 1024, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        // Xlib hands over format 32 items as longs, which are 8 bytes wide on 64-bit Linux, so
        // they cannot be read as 32-bit integers. The mask drops any sign extension in the upper
        // half.
        if (format == 32)
            for (unsigned long i = 0; i < count; ++i)
                values.push_back(reinterpret_cast<unsigned long*>(data)[i] & 0xFFFFFFFFUL);
        XFree(data);
    }
    return values;
}

std::vector<unsigned long> X11Desktop::Candidates()
{
    XWindow root = DefaultRootWindow(display_);
    std::vector<unsigned long> windows = Cardinals(root, "_NET_CLIENT_LIST");
    XWindow rootReturn = 0, parent = 0;
    XWindow* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, root, &rootReturn, &parent, &children, &count) && children) {
        // Root children are added even when there is a client list, since it may not name every
        // dock. Skipping those already listed keeps a panel from being counted twice.
        for (unsigned i = 0; i < count; ++i)
            if (std::find(windows.begin(), windows.end(), children[i]) == windows.end())
                windows.push_back(children[i]);
        XFree(children);
    }
    return windows;
}

bool X11Desktop::StrutOf(unsigned long xwin, X11Panel* panel)
{
    std::vector<unsigned long> strut = Cardinals(xwin, "_NET_WM_STRUT_PARTIAL");
    // Without all twelve values the partial strut is dropped for the plain one, which has depths
    // but no start and end.
    if (strut.size() < 12)
        strut = Cardinals(xwin, "_NET_WM_STRUT");
    if (!EdgeOfStrut(strut, &panel->edge, &panel->depth))
        return false;
    XWindowAttributes attributes;
    // IsViewable also requires every ancestor to be mapped, so a panel inside an unmapped frame
    // does not count.
    if (!XGetWindowAttributes(display_, xwin, &attributes) || attributes.map_state != IsViewable)
        return false;
    // The reserved strip, which is what the panel stands for wherever its window is put.
    panel->rect = StrutRect(strut, panel->edge, panel->depth, ScreenSize());
    return true;
}

unsigned long X11Desktop::TopLevelOf(unsigned long xwin)
{
    XWindow root = DefaultRootWindow(display_);
    // Climbs parent by parent until the next one up is the root. The root itself, a failed query
    // or more than 16 levels gives 0.
    for (int depth = 0; xwin != 0 && depth < 16; ++depth) {
        XWindow rootReturn = 0, parent = 0;
        XWindow* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, xwin, &rootReturn, &parent, &children, &count))
            return 0;
        if (children != nullptr)
            XFree(children);
        if (parent == root)
            return xwin;
        xwin = parent;
    }
    return 0;
}

std::vector<X11Panel> X11Desktop::Panels()
{
    std::string trayName = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display_));
    XWindow tray = XGetSelectionOwner(display_, XInternAtom(display_, trayName.c_str(), False));
    XWindow trayTop = tray != 0 ? TopLevelOf(tray) : 0;
    std::vector<X11Panel> panels;
    for (unsigned long xwin : Candidates()) {
        X11Panel panel;
        if (!StrutOf(xwin, &panel))
            continue;
        // Without the test for 0, a window whose own climb failed would match a missing tray.
        panel.holdsTray = trayTop != 0 && (xwin == trayTop || TopLevelOf(xwin) == trayTop);
        panels.push_back(panel);
    }
    return panels;
}

bool X11Desktop::Taskbar(UINT* edge, RECT* rect)
{
    std::vector<X11Panel> panels = Panels();
    auto better = [](const X11Panel& a, const X11Panel& b) {
        if (a.holdsTray != b.holdsTray)
            return a.holdsTray;
        if (EdgeRank(a.edge) != EdgeRank(b.edge))
            return EdgeRank(a.edge) < EdgeRank(b.edge);
        return a.depth > b.depth;
    };
    // The smallest element is the best panel: tray first, then edge rank, then greater depth. On a
    // full tie the earlier candidate wins.
    auto best = std::min_element(panels.begin(), panels.end(), better);
    if (best == panels.end())
        return false;
    *edge = best->edge;
    *rect = best->rect;
    return true;
}

RECT X11Desktop::WorkArea()
{
    SIZE screen = ScreenSize();
    XWindow root = DefaultRootWindow(display_);
    std::vector<unsigned long> area = Cardinals(root, "_NET_WORKAREA");
    std::vector<unsigned long> current = Cardinals(root, "_NET_CURRENT_DESKTOP");
    size_t desktop = current.size() == 1 ? current[0] : 0;
    // The property holds x, y, width and height for each desktop, so desktop 1 needs 8 values and
    // starts at index 4. With too few, the struts decide.
    if (area.size() >= 4 * (desktop + 1)) {
        const unsigned long* a = &area[4 * desktop];
        return RECT{static_cast<LONG>(a[0]), static_cast<LONG>(a[1]),
                    static_cast<LONG>(a[0] + a[2]), static_cast<LONG>(a[1] + a[3])};
    }
    // Without a window manager's word: the screen less every panel's strut.
    RECT work{0, 0, screen.cx, screen.cy};
    // Depths count from the screen's edge, so panels sharing an edge are not added up: 30 and 50
    // at the top leave the work area starting at 50.
    for (const X11Panel& panel : Panels()) {
        switch (panel.edge) {
        case ABE_LEFT: work.left = std::max<LONG>(work.left, panel.depth); break;
        case ABE_RIGHT: work.right = std::min<LONG>(work.right, screen.cx - panel.depth); break;
        case ABE_TOP: work.top = std::max<LONG>(work.top, panel.depth); break;
        default: work.bottom = std::min<LONG>(work.bottom, screen.cy - panel.depth); break;
        }
    }
    return work;
}

int X11Desktop::ResourceDpi()
{
    // Xlib read this string when the connection opened and still owns it, so it is not freed here
    // and later resource changes do not show.
    return DpiInResources(XResourceManagerString(display_));
}

bool X11Desktop::Pointer(POINT* at)
{
    XWindow root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    if (!XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rootX, &rootY, &x, &y,
                       &mask))
        return false;  // the pointer is on another screen
    *at = POINT{rootX, rootY};
    return true;
}

void X11Desktop::WarpPointer(POINT to)
{
    XWarpPointer(display_, 0, DefaultRootWindow(display_), 0, 0, 0, 0, to.x, to.y);
    // A warp has no reply to wait for, so without the flush it could sit in Xlib's buffer.
    XFlush(display_);
}

}  // namespace platform
