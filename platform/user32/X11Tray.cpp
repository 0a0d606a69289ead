// The X11 tray: the system-tray selection and its MANAGER announcements, the XEmbed icon
// windows docked with the tray, their drawing, tips and mouse messages. It has its own
// connection and reader thread, apart from the display's windows.
#include "platform/user32/X11Tray.h"

#include "platform/gdi32/GdiObject.h"
#include "platform/user32/HeadlessDisplay.h"
#include "platform/user32/X11Display.h"

#define Window XWindow
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#undef Window

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

constexpr long kRequestDock = 0;  // SYSTEM_TRAY_REQUEST_DOCK
constexpr long kXEmbedMapped = 1;
constexpr int kIconSize = 16;

// An icon as the tray shows it.
struct IconView {
    HWND hwnd = nullptr;
    UINT id = 0;
    XWindow xwin = 0;
    cairo_surface_t* image = nullptr;  // the icon's pixels, ARGB32
    std::string tip;
    int width = kIconSize, height = kIconSize;
    // The last button press, to tell a double click.
    Time lastPress = 0;
    unsigned lastButton = 0;
    bool lastWasDouble = false;
};

// A copy of an icon's colour image with its alpha; null for no icon.
cairo_surface_t* ImageOfIcon(HICON icon)
{
    ICONINFO info{};
    if (icon == nullptr || !GetIconInfo(icon, &info))
        return nullptr;
    cairo_surface_t* copy = nullptr;
    if (auto* bitmap = GdiObject::As<BitmapObject>(info.hbmColor)) {
        copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap->Width(), bitmap->Height());
        cairo_t* cr = cairo_create(copy);
        cairo_set_source_surface(cr, bitmap->surface, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return copy;
}

UINT ButtonMessage(unsigned button, bool press, bool twice)
{
    bool left = button == Button1;
    if (!press)
        return left ? WM_LBUTTONUP : WM_RBUTTONUP;
    if (twice)
        return left ? WM_LBUTTONDBLCLK : WM_RBUTTONDBLCLK;
    return left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
}

}  // namespace

struct X11Tray::Impl {
    X11Tray* owner = nullptr;
    Display* display = nullptr;
    int screen = 0;
    XWindow root = 0;
    Atom selection = 0, opcode = 0, manager = 0, xembedInfo = 0, trayVisual = 0;

    std::mutex lock;
    XWindow managerWindow = 0;    // guarded by lock
    Visual* visual = nullptr;     // the tray's ARGB visual, else null; guarded by lock
    Colormap colormap = 0;        // guarded by lock
    std::vector<IconView> views;  // guarded by lock
    XWindow tipWindow = 0;        // guarded by lock
    std::string tipText;          // guarded by lock

    IconView* ViewOf(XWindow xwin)
    {
        auto found = std::find_if(views.begin(), views.end(),
                                  [xwin](const IconView& v) { return v.xwin == xwin; });
        return found != views.end() ? &*found : nullptr;
    }
    std::vector<IconView>::iterator ViewOf(HWND hwnd, UINT id)
    {
        return std::find_if(views.begin(), views.end(),
                            [hwnd, id](const IconView& v) { return v.hwnd == hwnd && v.id == id; });
    }

    void AdoptManager();
    void ReadVisual();
    void Dock(IconView& view);
    void Draw(const IconView& view);
    void ShowTip(const std::string& text, int x, int y);
    void DrawTip();
    void HideTip();

    void ReadEvents();
    void HandleClientMessage(const XClientMessageEvent& event);
    void HandleButton(const XButtonEvent& event);
    void HandleMotion(const XMotionEvent& event);
};

// Takes the selection's owner as the tray (caller holds the lock).
void X11Tray::Impl::AdoptManager()
{
    XGrabServer(display);  // the owner cannot go between the question and the selection
    managerWindow = XGetSelectionOwner(display, selection);
    if (managerWindow != 0)
        XSelectInput(display, managerWindow, StructureNotifyMask);
    XUngrabServer(display);
    ReadVisual();
    XFlush(display);
}

// The visual the tray asks its icons to use, when it is one with alpha.
void X11Tray::Impl::ReadVisual()
{
    visual = nullptr;
    if (managerWindow == 0)
        return;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, managerWindow, trayVisual, 0, 1, False, XA_VISUALID, &type,
                           &format, &count, &after, &data) != Success)
        return;
    if (data != nullptr && count == 1 && format == 32) {
        XVisualInfo wanted{};
        wanted.visualid = static_cast<VisualID>(*reinterpret_cast<unsigned long*>(data));
        int matches = 0;
        XVisualInfo* info = XGetVisualInfo(display, VisualIDMask, &wanted, &matches);
        if (info != nullptr && matches > 0 && info->depth == 32) {
            visual = info->visual;
            if (colormap != 0)
                XFreeColormap(display, colormap);
            colormap = XCreateColormap(display, root, visual, AllocNone);
        }
        if (info != nullptr)
            XFree(info);
    }
    if (data != nullptr)
        XFree(data);
}

// Makes the icon's XEmbed window and asks the tray to dock it (caller holds the lock).
void X11Tray::Impl::Dock(IconView& view)
{
    XSetWindowAttributes attributes{};
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | LeaveWindowMask | StructureNotifyMask;
    unsigned long mask = CWEventMask;
    int depth = CopyFromParent;
    Visual* windowVisual = CopyFromParent;
    if (visual != nullptr) {
        attributes.colormap = colormap;
        attributes.background_pixel = 0;
        attributes.border_pixel = 0;
        mask |= CWColormap | CWBackPixel | CWBorderPixel;
        depth = 32;
        windowVisual = visual;
    } else {
        // Without alpha the icon draws over the tray's own background.
        attributes.background_pixmap = ParentRelative;
        mask |= CWBackPixmap;
    }
    view.xwin = XCreateWindow(display, root, 0, 0, kIconSize, kIconSize, 0, depth, InputOutput,
                              windowVisual, mask, &attributes);
    long info[2] = {0, kXEmbedMapped};
    XChangeProperty(display, view.xwin, xembedInfo, xembedInfo, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(info), 2);
    XSizeHints size{};
    size.flags = PMinSize | PBaseSize;
    size.min_width = size.base_width = kIconSize;
    size.min_height = size.base_height = kIconSize;
    XSetWMNormalHints(display, view.xwin, &size);
    XStoreName(display, view.xwin, view.tip.c_str());

    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = managerWindow;
    request.xclient.message_type = opcode;
    request.xclient.format = 32;
    request.xclient.data.l[0] = CurrentTime;
    request.xclient.data.l[1] = kRequestDock;
    request.xclient.data.l[2] = static_cast<long>(view.xwin);
    XSendEvent(display, managerWindow, False, NoEventMask, &request);
    XFlush(display);
}

// Draws the icon centred in its window, scaled down to fit (caller holds the lock).
void X11Tray::Impl::Draw(const IconView& view)
{
    Visual* drawVisual = visual != nullptr ? visual : DefaultVisual(display, screen);
    if (visual == nullptr)
        XClearWindow(display, view.xwin);
    cairo_surface_t* target =
        cairo_xlib_surface_create(display, view.xwin, drawVisual, view.width, view.height);
    cairo_t* cr = cairo_create(target);
    if (visual != nullptr) {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    if (view.image != nullptr) {
        int w = cairo_image_surface_get_width(view.image);
        int h = cairo_image_surface_get_height(view.image);
        double scale = std::min({1.0, double(view.width) / w, double(view.height) / h});
        cairo_translate(cr, (view.width - w * scale) / 2, (view.height - h * scale) / 2);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, view.image, 0, 0);
        cairo_paint(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    XFlush(display);
}

// The tip as a pop-up below the pointer (caller holds the lock).
void X11Tray::Impl::ShowTip(const std::string& text, int x, int y)
{
    if (text.empty())
        return;
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    int width = static_cast<int>(extents.x_advance) + 8;
    int height = 20;
    int screenWidth = DisplayWidth(display, screen);
    int screenHeight = DisplayHeight(display, screen);
    int left = std::max(0, std::min(x, screenWidth - width));
    int top = y + 20 + height <= screenHeight ? y + 20 : std::max(0, y - 4 - height);
    if (tipWindow == 0) {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = 0xFFFFE1;  // the tooltip colour
        attributes.border_pixel = BlackPixel(display, screen);
        attributes.event_mask = ExposureMask;
        tipWindow = XCreateWindow(
            display, root, left, top, width, height, 1, CopyFromParent, InputOutput, CopyFromParent,
            CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    }
    tipText = text;
    XStoreName(display, tipWindow, text.c_str());
    XMoveResizeWindow(display, tipWindow, left, top, width, height);
    XMapRaised(display, tipWindow);
    XClearArea(display, tipWindow, 0, 0, 0, 0, True);
    XFlush(display);
}

void X11Tray::Impl::DrawTip()
{
    XWindowAttributes placed;
    if (tipWindow == 0 || !XGetWindowAttributes(display, tipWindow, &placed))
        return;
    cairo_surface_t* target = cairo_xlib_surface_create(
        display, tipWindow, DefaultVisual(display, screen), placed.width, placed.height);
    cairo_t* cr = cairo_create(target);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, 4, 14);
    cairo_show_text(cr, tipText.c_str());
    cairo_destroy(cr);
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    XFlush(display);
}

void X11Tray::Impl::HideTip()
{
    if (tipWindow != 0)
        XUnmapWindow(display, tipWindow);
    XFlush(display);
}

void X11Tray::Impl::ReadEvents()
{
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
        case ClientMessage: HandleClientMessage(event.xclient); break;
        case DestroyNotify: {
            bool trayEnded;
            {
                std::lock_guard guard(lock);
                trayEnded = managerWindow != 0 && event.xdestroywindow.window == managerWindow;
                if (trayEnded)
                    managerWindow = 0;
            }
            if (trayEnded)
                owner->TrayEnded();
            break;
        }
        case Expose: {
            if (event.xexpose.count != 0)
                break;
            std::lock_guard guard(lock);
            if (event.xexpose.window == tipWindow)
                DrawTip();
            else if (IconView* view = ViewOf(event.xexpose.window))
                Draw(*view);
            break;
        }
        case ConfigureNotify: {
            std::lock_guard guard(lock);
            if (IconView* view = ViewOf(event.xconfigure.window)) {
                view->width = std::max(1, event.xconfigure.width);
                view->height = std::max(1, event.xconfigure.height);
            }
            break;
        }
        case ButtonPress:
        case ButtonRelease: HandleButton(event.xbutton); break;
        case MotionNotify: HandleMotion(event.xmotion); break;
        case EnterNotify: {
            std::lock_guard guard(lock);
            if (IconView* view = ViewOf(event.xcrossing.window))
                ShowTip(view->tip, event.xcrossing.x_root, event.xcrossing.y_root);
            break;
        }
        case LeaveNotify: {
            std::lock_guard guard(lock);
            HideTip();
            break;
        }
        default: break;
        }
    }
}

void X11Tray::Impl::HandleClientMessage(const XClientMessageEvent& event)
{
    if (event.message_type != manager || static_cast<Atom>(event.data.l[1]) != selection)
        return;
    {
        std::lock_guard guard(lock);
        // A tray we took already when an icon was added is no new start.
        if (managerWindow != 0 && managerWindow == static_cast<XWindow>(event.data.l[2]))
            return;
        AdoptManager();
    }
    owner->TrayStarted();
}

void X11Tray::Impl::HandleButton(const XButtonEvent& event)
{
    if (event.button != Button1 && event.button != Button3)
        return;
    HWND hwnd;
    UINT id;
    UINT message;
    {
        std::lock_guard guard(lock);
        IconView* view = ViewOf(event.window);
        if (view == nullptr)
            return;
        HideTip();
        bool press = event.type == ButtonPress;
        bool twice = press && !view->lastWasDouble && view->lastButton == event.button &&
                     event.time - view->lastPress <= GetDoubleClickTime();
        if (press) {
            view->lastPress = event.time;
            view->lastButton = event.button;
            view->lastWasDouble = twice;
        }
        hwnd = view->hwnd;
        id = view->id;
        message = ButtonMessage(event.button, press, twice);
    }
    // The program asks where the cursor is to open its menu there.
    headless::MoveMouse(event.x_root, event.y_root);
    owner->Notify(hwnd, id, message);
}

void X11Tray::Impl::HandleMotion(const XMotionEvent& event)
{
    HWND hwnd;
    UINT id;
    {
        std::lock_guard guard(lock);
        IconView* view = ViewOf(event.window);
        if (view == nullptr)
            return;
        hwnd = view->hwnd;
        id = view->id;
    }
    owner->Notify(hwnd, id, WM_MOUSEMOVE);
}

X11Tray* X11Tray::Open()
{
    XInitThreads();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->display = display;
    impl->screen = DefaultScreen(display);
    impl->root = RootWindow(display, impl->screen);
    std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(impl->screen);
    impl->selection = XInternAtom(display, selection.c_str(), False);
    impl->opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
    impl->manager = XInternAtom(display, "MANAGER", False);
    impl->xembedInfo = XInternAtom(display, "_XEMBED_INFO", False);
    impl->trayVisual = XInternAtom(display, "_NET_SYSTEM_TRAY_VISUAL", False);
    // A tray that starts announces itself to the root window's structure listeners.
    XSelectInput(display, impl->root, StructureNotifyMask);
    {
        std::lock_guard guard(impl->lock);
        impl->AdoptManager();
    }
    auto* tray = new X11Tray(std::move(impl));
    std::thread([raw = tray->impl_.get()] { raw->ReadEvents(); }).detach();
    return tray;
}

X11Tray::X11Tray(std::unique_ptr<Impl> impl) : impl_(std::move(impl))
{
    impl_->owner = this;
}

X11Tray::~X11Tray() = default;  // the tray lives as long as the process

bool X11Tray::Running()
{
    std::lock_guard guard(impl_->lock);
    if (impl_->managerWindow == 0)
        impl_->AdoptManager();
    return impl_->managerWindow != 0;
}

unsigned long X11Tray::IconWindowOf(HWND hwnd, UINT id)
{
    std::lock_guard guard(impl_->lock);
    auto found = impl_->ViewOf(hwnd, id);
    return found != impl_->views.end() ? found->xwin : 0;
}

void X11Tray::Shown(const TrayIcon& icon)
{
    cairo_surface_t* image = ImageOfIcon(icon.icon);
    std::lock_guard guard(impl_->lock);
    if (impl_->managerWindow == 0) {
        if (image != nullptr)
            cairo_surface_destroy(image);
        return;
    }
    IconView view;
    view.hwnd = icon.hwnd;
    view.id = icon.id;
    view.image = image;
    view.tip = icon.tip;
    impl_->Dock(view);
    impl_->views.push_back(view);
}

void X11Tray::Changed(const TrayIcon& icon)
{
    cairo_surface_t* image = ImageOfIcon(icon.icon);
    std::lock_guard guard(impl_->lock);
    auto found = impl_->ViewOf(icon.hwnd, icon.id);
    if (found == impl_->views.end()) {
        if (image != nullptr)
            cairo_surface_destroy(image);
        return;
    }
    if (found->image != nullptr)
        cairo_surface_destroy(found->image);
    found->image = image;
    found->tip = icon.tip;
    XStoreName(impl_->display, found->xwin, icon.tip.c_str());
    XClearArea(impl_->display, found->xwin, 0, 0, 0, 0, True);  // drawn again on Expose
    XFlush(impl_->display);
}

void X11Tray::Hidden(HWND hwnd, UINT id)
{
    std::lock_guard guard(impl_->lock);
    auto found = impl_->ViewOf(hwnd, id);
    if (found == impl_->views.end())
        return;
    impl_->HideTip();
    // Destroying the embedded window undocks it.
    XDestroyWindow(impl_->display, found->xwin);
    XFlush(impl_->display);
    if (found->image != nullptr)
        cairo_surface_destroy(found->image);
    impl_->views.erase(found);
}

// The X11 display's notification area: the tray's connection opens on first use.
NotificationArea* X11Display::Tray()
{
    static X11Tray* tray = X11Tray::Open();
    return tray;
}

}  // namespace platform
