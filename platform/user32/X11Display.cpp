// The X11 display: mirrors of the top-level windows (shown, hidden, parked under an
// invisible owner, iconified through the window manager, with the properties desktops
// read; captionless pop-up tool windows as override-redirect ones), presentation of their
// surfaces through Cairo's Xlib surfaces, and the reader thread that turns X events into
// raw input, activation, window commands and file drops. When the server goes away,
// Xlib's I/O error handler hands the session's end to the session watcher; from then on
// the display makes no X calls, and the reader thread, which cannot go back into Xlib,
// stops for good.
#include "platform/user32/X11Display.h"

#include "platform/gdi32/ScreenResolution.h"
#include "platform/user32/HeadlessDisplay.h"
#include "platform/user32/NonClient.h"
#include "platform/user32/SessionEnd.h"
#include "platform/user32/X11CaptionAnimation.h"
#include "platform/user32/X11Cursors.h"
#include "platform/user32/X11Desktop.h"
#include "platform/user32/X11DropTarget.h"
#include "platform/user32/X11Keyboard.h"
#include "platform/user32/X11WindowProperties.h"

// Xlib names its window type Window, as our window record is named: the X type is
// called XWindow here.
#define Window XWindow
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <cairo-xlib.h>
#undef Window

#include "platform/user32/Window.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

struct Mirror {
    XWindow xwin = 0;
    cairo_surface_t* target = nullptr;  // Cairo's surface over xwin
    RECT placed{};
    bool mapped = false;          // we mapped it (it may be iconified meanwhile)
    bool iconified = false;       // iconic by our request or by the window manager
    WindowDescription described;  // what its properties last said
    // Request number of our latest move or resize: configure events from before it
    // describe a place the window has since left.
    unsigned long configureSerial = 0;
    // Request number of our latest map, withdrawal or iconify request: WM_STATE changes
    // from before it answer an older request.
    unsigned long stateSerial = 0;
    XWindow frame = 0;  // the window manager's frame around the X window, 0 on the root
};

// Set by Xlib's I/O error handler (any thread); afterwards no X call is made.
std::atomic<bool> g_serverLost{false};
thread_local bool t_readerThread = false;

int IgnoreErrors(Display*, XErrorEvent*)
{
    // Focus requests for windows a window manager has not mapped yet fail harmlessly.
    return 0;
}

int OnConnectionLost(Display*)
{
    g_serverLost = true;
    DisplayLost();
    return 0;  // on to the exit handler
}

void AfterConnectionLost(Display* display, void*)
{
    // Xlib took the display's lock for an exit that is not coming; other threads that
    // are inside Xlib now return from it.
    XUnlockDisplay(display);
    // The reader would go back into XNextEvent, which cannot return an event; it stops
    // here while the session watcher ends the process. Other threads go back to their
    // call, which then returns without effect.
    if (t_readerThread)
        for (;;)
            pause();
}

// A pop-up tool window without a caption, shown over the others for a moment.
bool IsTransientPopup(const ::Window* w)
{
    return (w->style & WS_POPUP) && (w->exStyle & WS_EX_TOOLWINDOW) &&
           (w->style & WS_CAPTION) != WS_CAPTION;
}

// The resource numbers of the standard cursors (IDC_ARROW...).
constexpr int kStandardCursors[] = {32512, 32513, 32514, 32515, 32516, 32642, 32643,
                                    32644, 32645, 32646, 32648, 32649, 32650, 32651};

}  // namespace

struct X11Display::Impl {
    // Windows, input and properties go over one connection, whose events the reader
    // thread takes; Cairo draws over another, as it waits for events of its own there.
    Display* display = nullptr;
    Display* drawing = nullptr;
    Visual* drawingVisual = nullptr;
    int screen = 0;
    XWindow root = 0;
    Visual* visual = nullptr;
    int depth = 0;
    Atom wmProtocols = 0, wmDeleteWindow = 0, motifHints = 0, opacity = 0;
    std::unique_ptr<X11DropTarget> drops;
    std::unique_ptr<X11WindowProperties> properties;
    std::unique_ptr<X11Desktop> desktop;
    int dpi = 96;  // the platform setting, else the resources', else 96; fixed at the start
    std::atomic<unsigned long> lastInputTime{0};  // server time of the latest input event
    std::map<HWND, Mirror> mirrors;               // guarded by UserLock()
    std::map<HCURSOR, unsigned> cursorShapes;     // guarded by UserLock(); filled on first use
    std::map<unsigned, Cursor> fontCursors;       // guarded by UserLock()
    unsigned shownShape = XC_left_ptr;            // guarded by UserLock()
    HCURSOR shownImage = nullptr;                 // guarded by UserLock(); an image cursor
    Cursor imageCursor = 0;                       // guarded by UserLock(); shows shownImage
    XWindow grabbed = 0;                          // guarded by UserLock()
    // Request numbers of our recent focus requests: the focus events they cause carry
    // them, and only focus given by someone else activates a window.
    std::mutex focusLock;
    std::deque<unsigned long> focusSerials;  // guarded by focusLock

    Atom Intern(const char* name) { return XInternAtom(display, name, False); }

    // The mirror of a top-level window, made when missing (caller holds the user lock).
    Mirror& MirrorOf(::Window* w)
    {
        Mirror& m = mirrors[w->handle];
        if (m.xwin != 0)
            return m;
        int width = std::max<LONG>(1, w->rect.right - w->rect.left);
        int height = std::max<LONG>(1, w->rect.bottom - w->rect.top);
        XSetWindowAttributes attributes{};
        attributes.background_pixel = BlackPixel(display, screen);
        attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask |
                                PointerMotionMask | KeyPressMask | KeyReleaseMask |
                                FocusChangeMask | StructureNotifyMask | PropertyChangeMask;
        attributes.bit_gravity = NorthWestGravity;
        // Pop-up tool windows without a caption (tooltips, menus, drop-down lists) are
        // placed by us alone: no window manager moves, frames or focuses them.
        attributes.override_redirect = IsTransientPopup(w) ? True : False;
        m.xwin = XCreateWindow(
            display, root, w->rect.left, w->rect.top, width, height, 0, depth, InputOutput, visual,
            CWBackPixel | CWEventMask | CWBitGravity | CWOverrideRedirect, &attributes);
        m.placed = w->rect;
        // A new window shows the cursor the others show.
        if (Cursor shown = ShownCursor())
            XDefineCursor(display, m.xwin, shown);
        // No decorations: we draw the caption and the frame ourselves.
        long hints[5] = {2 /* MWM_HINTS_DECORATIONS */, 0, 0, 0, 0};
        XChangeProperty(display, m.xwin, motifHints, motifHints, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(hints), 5);
        XSizeHints size{};
        size.flags = USPosition | USSize;
        size.x = w->rect.left;
        size.y = w->rect.top;
        size.width = width;
        size.height = height;
        XSetWMNormalHints(display, m.xwin, &size);
        XWMHints wm{};
        wm.flags = InputHint;
        wm.input = True;
        XSetWMHints(display, m.xwin, &wm);
        XSetWMProtocols(display, m.xwin, &wmDeleteWindow, 1);
        drops->Advertise(m.xwin);
        properties->SetIdentity(m.xwin);
        Describe(w, m, true);
        XSync(display, False);  // the window exists before the drawing connection names it
        m.target = cairo_xlib_surface_create(drawing, m.xwin, drawingVisual, width, height);
        return m;
    }

    // Brings the X window's properties in line with the window's record (all of them
    // for a new X window); caller holds the user lock.
    void Describe(::Window* w, Mirror& m, bool fresh)
    {
        WindowDescription now = DescribeWindow(w);
        const WindowDescription& was = m.described;
        if (fresh || now.title != was.title)
            properties->SetTitle(m.xwin, now.title);
        if (fresh || now.type != was.type)
            properties->SetType(m.xwin, now.type);
        if (fresh || now.transientFor != was.transientFor)
            properties->SetTransientFor(m.xwin, OwnerXWindow(now.transientFor));
        if (fresh || now.bigIcon != was.bigIcon || now.smallIcon != was.smallIcon)
            properties->SetIcons(m.xwin, NetWmIconData({now.bigIcon, now.smallIcon}));
        if (fresh || now.skipTaskbar != was.skipTaskbar || now.above != was.above)
            properties->SetState(m.xwin, m.mapped, was, now);
        m.described = now;
    }

    // The X window of an owner, made (unmapped) when the owner never showed; 0 for none.
    XWindow OwnerXWindow(HWND owner)
    {
        ::Window* o = owner != nullptr ? LookupWindow(owner) : nullptr;
        if (o == nullptr || o->parent != nullptr)
            return 0;
        return MirrorOf(o).xwin;
    }

    // Makes the X window follow the window: whether it has one, its properties, place,
    // mapping, stacking and pixels (caller holds the user lock).
    void Sync(::Window* w)
    {
        auto found = mirrors.find(w->handle);
        XPresence presence = PresenceOf(w);
        if (presence == XPresence::Inside) {
            // A top-level window that became a child shows inside its new parent only.
            if (found != mirrors.end())
                Forget(found);
            return;
        }
        bool shown = presence == XPresence::Own && (w->style & WS_VISIBLE);
        if (found == mirrors.end() && !shown)
            return;
        Mirror& m = MirrorOf(w);
        Describe(w, m, false);
        Place(w, m);
        if (shown && (!m.mapped || (m.iconified && !(w->style & WS_MINIMIZE))))
            Map(w, m);
        else if (!shown && m.mapped)
            Withdraw(m);
        Restack();
        Present(w, m);
    }

    // Moves and sizes the X window as the window (caller holds the user lock). A window
    // manager keeps a minimised window's X window as it was: it shows it as an icon.
    void Place(::Window* w, Mirror& m)
    {
        if (EqualRect(&m.placed, &w->rect))
            return;
        if ((w->style & WS_MINIMIZE) && properties->WindowManagerRunning())
            return;
        int width = std::max<LONG>(1, w->rect.right - w->rect.left);
        int height = std::max<LONG>(1, w->rect.bottom - w->rect.top);
        XLockDisplay(display);
        m.configureSerial = NextRequest(display);
        XMoveResizeWindow(display, m.xwin, w->rect.left, w->rect.top, width, height);
        XUnlockDisplay(display);
        XSync(display, False);
        cairo_xlib_surface_set_size(m.target, width, height);
        m.placed = w->rect;
    }

    void Map(::Window* w, Mirror& m)
    {
        // A window manager reads the state as it takes the window on.
        properties->WriteState(m.xwin, m.described);
        XLockDisplay(display);
        m.stateSerial = NextRequest(display);
        XMapRaised(display, m.xwin);
        XUnlockDisplay(display);
        m.mapped = true;
        m.iconified = false;
        // A window activated before it was shown takes the focus now.
        if (GetActiveWindow() == w->handle)
            Focus(m.xwin);
    }

    // Unmaps the window and tells a window manager it is withdrawn (also from the
    // iconic state, where unmapping alone says nothing).
    void Withdraw(Mirror& m)
    {
        XLockDisplay(display);
        m.stateSerial = NextRequest(display);
        XWithdrawWindow(display, m.xwin, screen);
        XUnlockDisplay(display);
        m.mapped = false;
        m.iconified = false;
    }

    // Copies a top-level window's surface onto its X window (caller holds the user lock).
    void Present(::Window* w, Mirror& m)
    {
        if (w->surface == nullptr || m.target == nullptr || !m.mapped)
            return;
        cairo_surface_flush(w->surface);
        cairo_t* cr = cairo_create(m.target);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, w->surface, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(m.target);
        XFlush(drawing);
    }

    // Stacks the mapped mirrors as the top-level windows are stacked.
    void Restack()
    {
        std::vector<XWindow> order;
        for (HWND top : TopLevelWindows())
            if (auto found = mirrors.find(top); found != mirrors.end() && found->second.mapped)
                order.push_back(found->second.xwin);
        if (order.size() > 1)
            XRestackWindows(display, order.data(), static_cast<int>(order.size()));
    }

    // The X cursor on the mirrors now, 0 before the first (caller holds the user lock).
    Cursor ShownCursor()
    {
        if (imageCursor != 0)
            return imageCursor;
        auto found = fontCursors.find(shownShape);
        return found != fontCursors.end() ? found->second : 0;
    }

    // Puts a cursor on every mirror; an image cursor shown before is let go (caller holds
    // the user lock).
    void DefineCursor(Cursor xcursor)
    {
        if (xcursor != imageCursor && imageCursor != 0) {
            XFreeCursor(display, imageCursor);
            imageCursor = 0;
            shownImage = nullptr;
        }
        for (auto& [hwnd, m] : mirrors)
            XDefineCursor(display, m.xwin, xcursor);
        XFlush(display);
    }

    void Focus(XWindow xwin)
    {
        XLockDisplay(display);  // no other thread's request between the number and ours
        {
            std::lock_guard lock(focusLock);
            focusSerials.push_back(NextRequest(display));
            if (focusSerials.size() > 32)
                focusSerials.pop_front();
        }
        XSetInputFocus(display, xwin, RevertToParent, CurrentTime);
        XUnlockDisplay(display);
    }
    bool OwnFocusRequest(unsigned long serial)
    {
        std::lock_guard lock(focusLock);
        return std::find(focusSerials.begin(), focusSerials.end(), serial) != focusSerials.end();
    }

    // Destroys a mirror (caller holds the user lock).
    void Forget(std::map<HWND, Mirror>::iterator found)
    {
        if (grabbed == found->second.xwin) {
            XUngrabPointer(display, CurrentTime);
            grabbed = 0;
        }
        cairo_surface_destroy(found->second.target);
        XDestroyWindow(display, found->second.xwin);
        mirrors.erase(found);
        XFlush(display);
    }

    HWND WindowOfX(XWindow xwin)
    {
        std::lock_guard lock(UserLock());
        for (auto& [hwnd, m] : mirrors)
            if (m.xwin == xwin)
                return hwnd;
        return nullptr;
    }

    void ReadEvents();
    void HandleProperty(const XPropertyEvent& event);
    void HandleKey(XKeyEvent& event);
    void HandleButton(const XButtonEvent& event);
    void HandleFocusIn(const XFocusChangeEvent& event);
    void HandleConfigure(const XConfigureEvent& event);
    void HandleReparent(const XReparentEvent& event);
    void HandleClientMessage(const XEvent& event);
};

void X11Display::Impl::ReadEvents()
{
    t_readerThread = true;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
        case Expose:
            // The window's own thread repaints, and so presents, what the server lost;
            // this thread never reads a surface that thread may be drawing into.
            if (event.xexpose.count == 0)
                if (HWND hwnd = WindowOfX(event.xexpose.window))
                    RedrawWindow(hwnd, nullptr, nullptr,
                                 RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
            break;
        case MotionNotify: headless::MoveMouse(event.xmotion.x_root, event.xmotion.y_root); break;
        case ButtonPress:
        case ButtonRelease: HandleButton(event.xbutton); break;
        case KeyPress:
        case KeyRelease: HandleKey(event.xkey); break;
        case FocusIn: HandleFocusIn(event.xfocus); break;
        case ConfigureNotify: HandleConfigure(event.xconfigure); break;
        case ReparentNotify: HandleReparent(event.xreparent); break;
        case MappingNotify: XRefreshKeyboardMapping(&event.xmapping); break;
        case ClientMessage: HandleClientMessage(event); break;
        case PropertyNotify: HandleProperty(event.xproperty); break;
        case SelectionNotify: drops->SelectionArrived(event); break;
        default: break;
        }
    }
}

// A window manager iconified or restored one of our windows: the window hears it as the
// system command its caption buttons would send.
void X11Display::Impl::HandleProperty(const XPropertyEvent& event)
{
    if (event.atom != properties->WmStateAtom())
        return;
    long state = properties->ManagedState(event.window);
    HWND hwnd = nullptr;
    WPARAM command = 0;
    {
        std::lock_guard lock(UserLock());
        for (auto& [handle, m] : mirrors) {
            if (m.xwin != event.window || !m.mapped || event.serial < m.stateSerial)
                continue;
            ::Window* w = LookupWindow(handle);
            bool minimised = w != nullptr && (w->style & WS_MINIMIZE);
            if (state == IconicState && !m.iconified) {
                m.iconified = true;
                command = minimised ? 0 : SC_MINIMIZE;
            } else if (state == NormalState && m.iconified) {
                m.iconified = false;
                command = minimised ? SC_RESTORE : 0;
            }
            hwnd = handle;
        }
    }
    if (command != 0)
        PostMessageA(hwnd, WM_SYSCOMMAND, command, 0);
}

void X11Display::Impl::HandleButton(const XButtonEvent& event)
{
    lastInputTime = event.time;
    // The wheel comes as buttons 4 (away from the user) and 5, pressed and released at once.
    if (event.button == Button4 || event.button == Button5) {
        if (event.type == ButtonPress) {
            headless::MoveMouse(event.x_root, event.y_root);
            headless::Wheel(event.button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA);
        }
        return;
    }
    UINT vk = event.button == Button1 ? VK_LBUTTON : (event.button == Button3 ? VK_RBUTTON : 0);
    if (vk == 0)
        return;
    headless::MoveMouse(event.x_root, event.y_root);
    headless::MouseButton(vk, event.type == ButtonPress);
}

void X11Display::Impl::HandleKey(XKeyEvent& event)
{
    lastInputTime = event.time;
    bool down = event.type == KeyPress;
    KeySym unshifted = XLookupKeysym(&event, 0);
    KeySym typed = 0;
    char latin1[8];
    XLookupString(&event, latin1, sizeof latin1, &typed, nullptr);
    if (UINT vk = VirtualKeyOfKeysym(unshifted)) {
        headless::Key(vk, down);  // TranslateMessage makes the character
        return;
    }
    // A key with no virtual key of its own enters its character as a packet.
    if (unsigned ch = CodePointOfKeysym(typed); ch != 0 && down)
        headless::TypeCharacter(ch);
}

void X11Display::Impl::HandleFocusIn(const XFocusChangeEvent& event)
{
    if (event.mode != NotifyNormal && event.mode != NotifyWhileGrabbed)
        return;
    // Our own focus requests make focus events too, possibly for a window we have
    // since left.
    if (OwnFocusRequest(event.serial))
        return;
    HWND hwnd = WindowOfX(event.window);
    // A window manager gave the window the focus: it becomes the active window. A hidden
    // one is not (a late event for a dialog that has since ended would take the
    // activation back from its owner).
    if (hwnd != nullptr && IsWindowVisible(hwnd) && GetActiveWindow() != hwnd &&
        IsWindowEnabled(hwnd))
        SetActiveWindow(hwnd);
}

void X11Display::Impl::HandleConfigure(const XConfigureEvent& event)
{
    HWND hwnd = nullptr;
    bool framed = false;
    {
        std::lock_guard lock(UserLock());
        for (auto& [handle, m] : mirrors)
            if (m.xwin == event.window && event.serial >= m.configureSerial && m.mapped &&
                !m.iconified) {
                hwnd = handle;
                framed = m.frame != 0;
            }
    }
    // A minimised window keeps the place the window system gave it.
    if (hwnd == nullptr || IsIconic(hwnd))
        return;
    // Someone else (a window manager) moved or sized the window: the window follows.
    // The place is on the screen in the window manager's own (synthetic) event and in a
    // real one about a window on the root; a real event about a window in a window
    // manager's frame says where it is in the frame, so only its size counts.
    RECT now;
    GetWindowRect(hwnd, &now);
    int x = event.x, y = event.y;
    if (!event.send_event && framed) {
        x = now.left;
        y = now.top;
    }
    if (now.left == x && now.top == y && now.right - now.left == event.width &&
        now.bottom - now.top == event.height)
        return;
    {
        std::lock_guard lock(UserLock());
        auto found = mirrors.find(hwnd);
        if (found == mirrors.end())
            return;
        found->second.placed = RECT{x, y, x + event.width, y + event.height};
    }
    SetWindowPos(hwnd, nullptr, x, y, event.width, event.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// A window manager put one of our windows in a frame of its own, or took it out again.
void X11Display::Impl::HandleReparent(const XReparentEvent& event)
{
    std::lock_guard lock(UserLock());
    for (auto& [handle, m] : mirrors)
        if (m.xwin == event.window)
            m.frame = event.parent != root ? event.parent : 0;
}

void X11Display::Impl::HandleClientMessage(const XEvent& event)
{
    const XClientMessageEvent& message = event.xclient;
    if (message.message_type == wmProtocols &&
        static_cast<Atom>(message.data.l[0]) == wmDeleteWindow) {
        if (HWND hwnd = WindowOfX(message.window))
            PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    }
    drops->HandleMessage(event);
}

X11Display* X11Display::Open()
{
    XInitThreads();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return nullptr;
    Display* drawing = XOpenDisplay(nullptr);
    if (drawing == nullptr) {
        XCloseDisplay(display);
        return nullptr;
    }
    XSetErrorHandler(IgnoreErrors);
    XSetIOErrorHandler(OnConnectionLost);
    XSetIOErrorExitHandler(display, AfterConnectionLost, nullptr);
    XSetIOErrorExitHandler(drawing, AfterConnectionLost, nullptr);
    auto impl = std::make_unique<Impl>();
    impl->display = display;
    impl->drawing = drawing;
    impl->drawingVisual = DefaultVisual(drawing, DefaultScreen(drawing));
    impl->screen = DefaultScreen(display);
    impl->root = RootWindow(display, impl->screen);
    impl->visual = DefaultVisual(display, impl->screen);
    impl->depth = DefaultDepth(display, impl->screen);
    impl->wmProtocols = impl->Intern("WM_PROTOCOLS");
    impl->wmDeleteWindow = impl->Intern("WM_DELETE_WINDOW");
    impl->motifHints = impl->Intern("_MOTIF_WM_HINTS");
    impl->opacity = impl->Intern("_NET_WM_WINDOW_OPACITY");
    impl->properties = std::make_unique<X11WindowProperties>(display);
    impl->desktop = std::make_unique<X11Desktop>(display);
    int configured = ConfiguredDpi(), resources = impl->desktop->ResourceDpi();
    impl->dpi = configured != 0 ? configured : (resources != 0 ? resources : 96);
    impl->drops = std::make_unique<X11DropTarget>(
        display, [raw = impl.get()](unsigned long xwin) { return raw->WindowOfX(xwin); });
    Impl* raw = impl.get();
    std::thread([raw] { raw->ReadEvents(); }).detach();
    return new X11Display(std::move(impl));
}

X11Display::X11Display(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

X11Display::~X11Display() = default;  // the display lives as long as the process

void X11Display::WindowPlaced(HWND hwnd)
{
    SyncWindow(hwnd);
}

void X11Display::ParentChanged(HWND hwnd)
{
    SyncWindow(hwnd);
}

void X11Display::StyleChanged(HWND hwnd)
{
    SyncWindow(hwnd);
}

void X11Display::SyncWindow(HWND hwnd)
{
    if (g_serverLost)
        return;
    std::lock_guard lock(UserLock());
    ::Window* w = LookupWindow(hwnd);
    if (w == nullptr)
        return;
    impl_->Sync(w);
    XFlush(impl_->display);
}

void X11Display::TextChanged(HWND hwnd)
{
    RefreshProperties(hwnd);
}

void X11Display::IconChanged(HWND hwnd)
{
    RefreshProperties(hwnd);
}

void X11Display::RefreshProperties(HWND hwnd)
{
    if (g_serverLost)
        return;
    std::lock_guard lock(UserLock());
    ::Window* w = LookupWindow(hwnd);
    auto found = impl_->mirrors.find(hwnd);
    if (w == nullptr || found == impl_->mirrors.end())
        return;
    impl_->Describe(w, found->second, false);
    XFlush(impl_->display);
}

void X11Display::ForegroundRequested(HWND hwnd)
{
    if (g_serverLost)
        return;
    std::lock_guard lock(UserLock());
    ::Window* w = LookupWindow(hwnd);
    auto found = impl_->mirrors.find(hwnd);
    if (w == nullptr || found == impl_->mirrors.end())
        return;
    Mirror& m = found->second;
    // A minimised window stays an icon, as on Windows.
    if (!m.mapped || m.iconified || (w->style & WS_MINIMIZE))
        return;
    if (impl_->properties->WindowManagerRunning()) {
        auto active = impl_->mirrors.find(GetActiveWindow());
        XWindow current = active != impl_->mirrors.end() ? active->second.xwin : 0;
        impl_->properties->RequestActivation(m.xwin, impl_->lastInputTime, current);
    } else {
        impl_->Focus(m.xwin);
    }
    XRaiseWindow(impl_->display, m.xwin);
    XFlush(impl_->display);
}

void X11Display::WindowDestroyed(HWND hwnd)
{
    if (g_serverLost)
        return;
    std::lock_guard lock(UserLock());
    auto found = impl_->mirrors.find(hwnd);
    if (found == impl_->mirrors.end())
        return;
    impl_->Forget(found);
}

void X11Display::WindowPainted(HWND hwnd)
{
    if (g_serverLost)
        return;
    std::lock_guard lock(UserLock());
    ::Window* w = TopLevelOf(LookupWindow(hwnd));
    if (w == nullptr)
        return;
    auto found = impl_->mirrors.find(w->handle);
    if (found != impl_->mirrors.end())
        impl_->Present(w, found->second);
}

void X11Display::WindowActivated(HWND hwnd)
{
    if (g_serverLost)
        return;
    std::lock_guard lock(UserLock());
    auto found = impl_->mirrors.find(hwnd);
    if (found == impl_->mirrors.end() || !found->second.mapped)
        return;
    // Without a window manager nobody else gives our windows the keyboard.
    impl_->Focus(found->second.xwin);
    XRaiseWindow(impl_->display, found->second.xwin);
    XFlush(impl_->display);
}

void X11Display::WindowMinimized(HWND hwnd)
{
    if (g_serverLost)
        return;
    std::lock_guard lock(UserLock());
    auto found = impl_->mirrors.find(hwnd);
    // Iconified already: the window manager did it, and the window followed.
    if (found == impl_->mirrors.end() || found->second.iconified)
        return;
    // A window manager hides the window as an icon (WM_CHANGE_STATE); without one the
    // minimised caption we draw stays where it was placed.
    Mirror& m = found->second;
    XLockDisplay(impl_->display);
    m.stateSerial = NextRequest(impl_->display);
    XIconifyWindow(impl_->display, m.xwin, impl_->screen);
    XUnlockDisplay(impl_->display);
    m.iconified = true;
    XFlush(impl_->display);
}

void X11Display::OpacityChanged(HWND hwnd, BYTE alpha)
{
    if (g_serverLost)
        return;
    std::lock_guard lock(UserLock());
    ::Window* w = LookupWindow(hwnd);
    if (w == nullptr || w->parent != nullptr)
        return;
    Mirror& m = impl_->MirrorOf(w);
    if (alpha == 255) {
        XDeleteProperty(impl_->display, m.xwin, impl_->opacity);
    } else {
        unsigned long value = static_cast<unsigned long>(alpha) * 0x01010101UL;
        XChangeProperty(impl_->display, m.xwin, impl_->opacity, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&value), 1);
    }
    XFlush(impl_->display);
}

void X11Display::CursorChanged(HCURSOR cursor)
{
    if (cursor == nullptr || g_serverLost)
        return;
    std::map<HCURSOR, unsigned> shapes;
    {
        std::lock_guard lock(UserLock());
        shapes = impl_->cursorShapes;
    }
    if (shapes.empty()) {
        // The shared standard cursors keep their handles for the life of the process.
        for (int id : kStandardCursors)
            if (HCURSOR standard = LoadCursorA(nullptr, MAKEINTRESOURCEA(id)))
                shapes[standard] = FontCursorFor(id);
    }
    auto found = shapes.find(cursor);
    if (found == shapes.end()) {
        ShowImageCursor(cursor, shapes);
        return;
    }
    std::lock_guard lock(UserLock());
    impl_->cursorShapes = shapes;
    unsigned shape = found->second;
    if (shape == impl_->shownShape && impl_->shownImage == nullptr)
        return;
    impl_->shownShape = shape;
    Cursor& xcursor = impl_->fontCursors[shape];
    if (xcursor == 0)
        xcursor = XCreateFontCursor(impl_->display, shape);
    impl_->DefineCursor(xcursor);
}

// A cursor of an image (a module's cursor resource): an X cursor made of the image, the
// arrow when the server cannot make one.
void X11Display::ShowImageCursor(HCURSOR cursor, const std::map<HCURSOR, unsigned>& shapes)
{
    {
        std::lock_guard lock(UserLock());
        impl_->cursorShapes = shapes;
        if (impl_->shownImage == cursor)
            return;
    }
    Cursor made = CreateImageCursor(impl_->display, cursor);
    std::lock_guard lock(UserLock());
    if (made == 0) {
        impl_->shownImage = nullptr;
        impl_->shownShape = XC_left_ptr;
        Cursor& arrow = impl_->fontCursors[XC_left_ptr];
        if (arrow == 0)
            arrow = XCreateFontCursor(impl_->display, XC_left_ptr);
        impl_->DefineCursor(arrow);
        return;
    }
    Cursor previous = impl_->imageCursor;
    impl_->shownImage = cursor;
    impl_->shownShape = 0;
    impl_->imageCursor = made;
    impl_->DefineCursor(made);
    if (previous != 0)
        XFreeCursor(impl_->display, previous);
}

void X11Display::CaptureChanged(HWND hwnd)
{
    if (g_serverLost)
        return;
    std::lock_guard lock(UserLock());
    ::Window* w = hwnd != nullptr ? TopLevelOf(LookupWindow(hwnd)) : nullptr;
    auto found = w != nullptr ? impl_->mirrors.find(w->handle) : impl_->mirrors.end();
    if (found != impl_->mirrors.end() && found->second.mapped) {
        // The mouse keeps coming to us outside our windows while captured.
        XGrabPointer(impl_->display, found->second.xwin, True,
                     ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                     GrabModeAsync, None, None, CurrentTime);
        impl_->grabbed = found->second.xwin;
    } else if (impl_->grabbed != 0) {
        XUngrabPointer(impl_->display, CurrentTime);
        impl_->grabbed = 0;
    }
    XFlush(impl_->display);
}

unsigned long X11Display::XWindowOf(HWND hwnd)
{
    std::lock_guard lock(UserLock());
    auto found = impl_->mirrors.find(hwnd);
    return found != impl_->mirrors.end() ? found->second.xwin : 0;
}

unsigned X11Display::ShownCursorShape()
{
    std::lock_guard lock(UserLock());
    return impl_->shownShape;
}

HCURSOR X11Display::ShownImageCursor()
{
    std::lock_guard lock(UserLock());
    return impl_->shownImage;
}

SIZE X11Display::ScreenSize()
{
    return g_serverLost ? SIZE{1024, 768} : impl_->desktop->ScreenSize();
}

bool X11Display::Panel(UINT* edge, RECT* rect)
{
    return !g_serverLost && impl_->desktop->Taskbar(edge, rect);
}

RECT X11Display::WorkArea()
{
    if (g_serverLost)
        return DisplayDevice::WorkArea();
    return impl_->desktop->WorkArea();
}

int X11Display::Dpi()
{
    return impl_->dpi;
}

bool X11Display::PointerPosition(POINT* at)
{
    return !g_serverLost && impl_->desktop->Pointer(at);
}

void X11Display::MovePointer(POINT to)
{
    if (!g_serverLost)
        impl_->desktop->WarpPointer(to);
}

void X11Display::AnimateCaption(HWND hwnd, const RECT& from, const RECT& to)
{
    if (g_serverLost)
        return;
    int caption = GetSystemMetrics(SM_CYCAPTION);
    cairo_surface_t* picture = CaptionPicture(hwnd, caption);
    AnimateCaptionOnX(impl_->drawing, from, to, caption, GetSysColor(COLOR_ACTIVECAPTION), picture);
    if (picture != nullptr)
        cairo_surface_destroy(picture);
}

// The top of a window as last painted, its frame's edge and its caption; null when the
// window has no surface or no caption.
cairo_surface_t* X11Display::CaptionPicture(HWND hwnd, int captionHeight)
{
    std::lock_guard lock(UserLock());
    ::Window* w = hwnd != nullptr ? TopLevelOf(LookupWindow(hwnd)) : nullptr;
    if (w == nullptr || w->surface == nullptr || (w->style & WS_CAPTION) != WS_CAPTION)
        return nullptr;
    int width = cairo_image_surface_get_width(w->surface);
    int height = std::min(cairo_image_surface_get_height(w->surface),
                          FrameWidth(w->style, w->exStyle) + captionHeight);
    if (width <= 0 || height <= 0)
        return nullptr;
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(picture);
    cairo_surface_flush(w->surface);
    cairo_set_source_surface(cr, w->surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return picture;
}

}  // namespace platform
