// The ICCCM and EWMH properties of our X windows, and what a window's record says they
// should hold. The record is read under the user lock by the X11 display; the writes
// here go over its connection and never take the lock.
#include "platform/user32/X11WindowProperties.h"

#include "platform/gdi32/GdiObject.h"
#include "platform/user32/Window.h"
#include "platform/user32/WindowClass.h"

// Xlib names its window type Window, as our window record is named.
#define Window XWindow
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Window

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace platform {
namespace {

bool IsDialog(::Window* w)
{
    return w->windowClass->name == "#32770" ||
           w->states[static_cast<size_t>(StateSlot::Dialog)] != nullptr;
}

XWindowType TypeOf(::Window* w)
{
    const std::string& name = w->windowClass->name;
    if (name == "#32768")
        return XWindowType::PopupMenu;
    if (strcasecmp(name.c_str(), "ComboLBox") == 0)
        return XWindowType::Combo;
    if (strcasecmp(name.c_str(), "tooltips_class32") == 0)
        return XWindowType::Tooltip;
    // A dialog that asks for an application window is a program's main window.
    if (IsDialog(w) && !(w->exStyle & WS_EX_APPWINDOW))
        return XWindowType::Dialog;
    return XWindowType::Normal;
}

// The colour image of an icon as non-premultiplied ARGB, width and height first.
void AppendIconImage(HICON icon, std::vector<unsigned long>* out)
{
    ICONINFO info{};
    if (!GetIconInfo(icon, &info))
        return;
    if (auto* bitmap = GdiObject::As<BitmapObject>(info.hbmColor)) {
        cairo_surface_t* surface = bitmap->surface;
        cairo_surface_flush(surface);
        int width = cairo_image_surface_get_width(surface);
        int height = cairo_image_surface_get_height(surface);
        int stride = cairo_image_surface_get_stride(surface);
        bool alpha = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
        const unsigned char* data = cairo_image_surface_get_data(surface);
        out->push_back(static_cast<unsigned long>(width));
        out->push_back(static_cast<unsigned long>(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint32_t pixel = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
                uint32_t a = alpha ? pixel >> 24 : 0xFF;
                auto channel = [&](int shift) -> uint32_t {
                    uint32_t c = (pixel >> shift) & 0xFF;
                    return a == 0 ? 0 : std::min<uint32_t>(255, (c * 255 + a / 2) / a);
                };
                out->push_back((a << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0));
            }
    }
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
}

std::string ExecutableBaseName()
{
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "quillon";
    path[length] = '\0';
    const char* slash = strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

}  // namespace

XPresence PresenceOf(::Window* w)
{
    if (w->parent == nullptr)
        return XPresence::Own;
    if (w->style & WS_CHILD)
        return XPresence::Inside;
    ::Window* parent = LookupWindow(w->parent);
    return parent != nullptr && IsVisibleOnScreen(parent) ? XPresence::Inside : XPresence::Parked;
}

WindowDescription DescribeWindow(::Window* w)
{
    WindowDescription d;
    d.title = w->text;
    d.type = TypeOf(w);
    d.above = w->exStyle & WS_EX_TOPMOST;
    if (PresenceOf(w) == XPresence::Parked) {
        d.transientFor = TopLevelOf(w)->handle;
        d.skipTaskbar = true;
    } else if (w->owner != nullptr && LookupWindow(w->owner) != nullptr) {
        d.transientFor = w->owner;
    }
    // The taskbar's rule: an application window always has a button; otherwise owned
    // and tool windows have none.
    if (!(w->exStyle & WS_EX_APPWINDOW) &&
        ((w->exStyle & WS_EX_TOOLWINDOW) || d.transientFor != nullptr))
        d.skipTaskbar = true;
    d.bigIcon = w->iconBig != nullptr ? w->iconBig : w->windowClass->icon;
    d.smallIcon = w->iconSmall != nullptr ? w->iconSmall : w->windowClass->iconSmall;
    return d;
}

std::vector<unsigned long> NetWmIconData(const std::vector<HICON>& icons)
{
    std::vector<unsigned long> data;
    std::vector<HICON> done;
    for (HICON icon : icons) {
        if (icon == nullptr || std::find(done.begin(), done.end(), icon) != done.end())
            continue;
        done.push_back(icon);
        AppendIconImage(icon, &data);
    }
    return data;
}

std::string ProgramName()
{
    static const std::string name = ExecutableBaseName();
    return name;
}

std::string ProgramClass()
{
    std::string name = ProgramName();
    if (!name.empty())
        name[0] = static_cast<char>(toupper(static_cast<unsigned char>(name[0])));
    return name;
}

X11WindowProperties::X11WindowProperties(Display* display)
    : display_(display), root_(DefaultRootWindow(display))
{
    const char* names[] = {"UTF8_STRING",
                           "_NET_WM_NAME",
                           "_NET_WM_ICON_NAME",
                           "_NET_WM_PID",
                           "_NET_WM_ICON",
                           "WM_STATE",
                           "_NET_WM_STATE",
                           "_NET_WM_STATE_SKIP_TASKBAR",
                           "_NET_WM_STATE_SKIP_PAGER",
                           "_NET_WM_STATE_ABOVE",
                           "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_NORMAL",
                           "_NET_WM_WINDOW_TYPE_DIALOG",
                           "_NET_WM_WINDOW_TYPE_TOOLTIP",
                           "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                           "_NET_WM_WINDOW_TYPE_COMBO",
                           "_NET_ACTIVE_WINDOW",
                           "_NET_SUPPORTING_WM_CHECK"};
    Atom atoms[std::size(names)];
    XInternAtoms(display, const_cast<char**>(names), std::size(names), False, atoms);
    unsigned long* fields[] = {
        &utf8String_,      &netWmName_,       &netWmIconName_,    &netWmPid_,    &netWmIcon_,
        &wmState_,         &netWmState_,      &skipTaskbar_,      &skipPager_,   &above_,
        &netWmWindowType_, &typeNormal_,      &typeDialog_,       &typeTooltip_, &typePopupMenu_,
        &typeCombo_,       &netActiveWindow_, &supportingWmCheck_};
    static_assert(std::size(fields) == std::size(names));
    for (size_t i = 0; i < std::size(names); ++i)
        *fields[i] = atoms[i];
}

void X11WindowProperties::SetIdentity(unsigned long xwin)
{
    std::string name = ProgramName(), className = ProgramClass();
    XClassHint hint{name.data(), className.data()};
    XSetClassHint(display_, xwin, &hint);
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) {
        char* list[] = {host};
        XTextProperty machine;
        if (XStringListToTextProperty(list, 1, &machine)) {
            XSetWMClientMachine(display_, xwin, &machine);
            XFree(machine.value);
        }
    }
    long pid = getpid();
    XChangeProperty(display_, xwin, netWmPid_, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
}

void X11WindowProperties::SetTitle(unsigned long xwin, const std::string& utf8)
{
    // WM_NAME as the ICCCM wants it: STRING when Latin-1 holds the title, compound text
    // otherwise; UTF8_STRING only for what compound text cannot carry.
    char* list[] = {const_cast<char*>(utf8.c_str())};
    XTextProperty name{};
    int converted = Xutf8TextListToTextProperty(display_, list, 1, XStdICCTextStyle, &name);
    if (converted != Success) {
        if (converted > 0)
            XFree(name.value);
        name = XTextProperty{};
        converted = Xutf8TextListToTextProperty(display_, list, 1, XUTF8StringStyle, &name);
    }
    if (converted == Success) {
        XSetWMName(display_, xwin, &name);
        XSetWMIconName(display_, xwin, &name);
        XFree(name.value);
    } else {
        XStoreName(display_, xwin, utf8.c_str());
    }
    for (Atom property : {netWmName_, netWmIconName_})
        XChangeProperty(display_, xwin, property, utf8String_, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.data()),
                        static_cast<int>(utf8.size()));
}

void X11WindowProperties::SetType(unsigned long xwin, XWindowType type)
{
    Atom atom = typeNormal_;
    switch (type) {
    case XWindowType::Normal: atom = typeNormal_; break;
    case XWindowType::Dialog: atom = typeDialog_; break;
    case XWindowType::Tooltip: atom = typeTooltip_; break;
    case XWindowType::PopupMenu: atom = typePopupMenu_; break;
    case XWindowType::Combo: atom = typeCombo_; break;
    }
    XChangeProperty(display_, xwin, netWmWindowType_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&atom), 1);
}

void X11WindowProperties::SetTransientFor(unsigned long xwin, unsigned long owner)
{
    if (owner != 0)
        XSetTransientForHint(display_, xwin, owner);
    else
        XDeleteProperty(display_, xwin, XA_WM_TRANSIENT_FOR);
}

void X11WindowProperties::SetIcons(unsigned long xwin, const std::vector<unsigned long>& data)
{
    if (data.empty()) {
        XDeleteProperty(display_, xwin, netWmIcon_);
        return;
    }
    XChangeProperty(display_, xwin, netWmIcon_, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()),
                    static_cast<int>(data.size()));
}

void X11WindowProperties::SetState(unsigned long xwin, bool mapped, const WindowDescription& before,
                                   const WindowDescription& after)
{
    if (!mapped || !WindowManagerRunning()) {
        WriteState(xwin, after);
        return;
    }
    if (before.skipTaskbar != after.skipTaskbar) {
        SendState(xwin, after.skipTaskbar, skipTaskbar_);
        SendState(xwin, after.skipTaskbar, skipPager_);
    }
    if (before.above != after.above)
        SendState(xwin, after.above, above_);
}

void X11WindowProperties::WriteState(unsigned long xwin, const WindowDescription& description)
{
    std::vector<Atom> state;
    Atom type;
    int format;
    unsigned long count, remaining;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, xwin, netWmState_, 0, 64, False, XA_ATOM, &type, &format,
                           &count, &remaining, &data) == Success &&
        data != nullptr) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i)
            if (atoms[i] != skipTaskbar_ && atoms[i] != skipPager_ && atoms[i] != above_)
                state.push_back(atoms[i]);
        XFree(data);
    }
    if (description.skipTaskbar) {
        state.push_back(skipTaskbar_);
        state.push_back(skipPager_);
    }
    if (description.above)
        state.push_back(above_);
    if (state.empty())
        XDeleteProperty(display_, xwin, netWmState_);
    else
        XChangeProperty(display_, xwin, netWmState_, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(state.data()),
                        static_cast<int>(state.size()));
}

void X11WindowProperties::SendState(unsigned long xwin, bool add, unsigned long atom)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xwin;
    event.xclient.message_type = netWmState_;
    event.xclient.format = 32;
    event.xclient.data.l[0] = add ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
    event.xclient.data.l[1] = static_cast<long>(atom);
    event.xclient.data.l[3] = 1;  // from an application
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

bool X11WindowProperties::WindowManagerRunning()
{
    auto checkWindow = [&](unsigned long on) -> unsigned long {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        unsigned long found = 0;
        if (XGetWindowProperty(display_, on, supportingWmCheck_, 0, 1, False, XA_WINDOW, &type,
                               &format, &count, &after, &data) == Success &&
            data != nullptr) {
            if (count == 1)
                found = *reinterpret_cast<const XWindow*>(data);
            XFree(data);
        }
        return found;
    };
    unsigned long check = checkWindow(root_);
    return check != 0 && checkWindow(check) == check;
}

void X11WindowProperties::RequestActivation(unsigned long xwin, unsigned long time,
                                            unsigned long current)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xwin;
    event.xclient.message_type = netActiveWindow_;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // from an application
    event.xclient.data.l[1] = static_cast<long>(time);
    event.xclient.data.l[2] = static_cast<long>(current);
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

long X11WindowProperties::ManagedState(unsigned long xwin)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long state = -1;
    if (XGetWindowProperty(display_, xwin, wmState_, 0, 2, False, wmState_, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        if (count >= 1)
            state = reinterpret_cast<const long*>(data)[0];
        XFree(data);
    }
    return state;
}

}  // namespace platform
