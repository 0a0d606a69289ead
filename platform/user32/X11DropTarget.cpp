// XDND drops: the client messages of a drag over our windows, the conversion of the
// dropped selection and the WM_DROPFILES block (a DROPFILES header and the paths,
// double zero terminated) the target window receives and frees with DragFinish.
#include "platform/user32/X11DropTarget.h"

#include "platform/ntdll/DosPath.h"

#include <shellapi.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

constexpr long kXdndVersion = 5;

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The Unix path of a file URI ("file:///a%20b" or "file://host/a"), or "" for others.
std::string PathOfFileUri(const std::string& uri)
{
    const std::string scheme = "file://";
    if (uri.compare(0, scheme.size(), scheme) != 0)
        return "";
    size_t slash = uri.find('/', scheme.size());
    if (slash == std::string::npos)
        return "";
    std::string path;
    for (size_t i = slash; i < uri.size(); ++i) {
        int high, low;
        if (uri[i] == '%' && i + 2 < uri.size() && (high = HexValue(uri[i + 1])) >= 0 &&
            (low = HexValue(uri[i + 2])) >= 0) {
            path += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            path += uri[i];
        }
    }
    return path.find('\0') == std::string::npos ? path : "";
}

// The window at a screen point that takes dropped files: the deepest window there, or
// the nearest of its parents with WS_EX_ACCEPTFILES.
HWND AcceptingWindowAt(POINT screen)
{
    for (HWND hwnd = WindowFromPoint(screen); hwnd != nullptr; hwnd = GetParent(hwnd)) {
        if (GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)
            return IsWindowEnabled(hwnd) ? hwnd : nullptr;
        if (!(GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD))
            break;
    }
    return nullptr;
}

HDROP MakeDropBlock(const std::vector<std::string>& paths, POINT client)
{
    size_t size = sizeof(DROPFILES) + 1;
    for (const std::string& path : paths)
        size += path.size() + 1;
    auto* block = static_cast<BYTE*>(calloc(1, size));
    if (block == nullptr)
        return nullptr;
    auto* header = reinterpret_cast<DROPFILES*>(block);
    header->pFiles = sizeof(DROPFILES);
    header->pt = client;
    header->fNC = FALSE;
    header->fWide = FALSE;
    char* out = reinterpret_cast<char*>(block + sizeof(DROPFILES));
    for (const std::string& path : paths) {
        memcpy(out, path.c_str(), path.size() + 1);
        out += path.size() + 1;
    }
    return reinterpret_cast<HDROP>(block);
}

}  // namespace

X11DropTarget::X11DropTarget(Display* display, std::function<HWND(unsigned long)> windowOfX)
    : display_(display), windowOfX_(std::move(windowOfX))
{
    aware_ = XInternAtom(display, "XdndAware", False);
    enter_ = XInternAtom(display, "XdndEnter", False);
    position_ = XInternAtom(display, "XdndPosition", False);
    status_ = XInternAtom(display, "XdndStatus", False);
    leave_ = XInternAtom(display, "XdndLeave", False);
    drop_ = XInternAtom(display, "XdndDrop", False);
    finished_ = XInternAtom(display, "XdndFinished", False);
    selection_ = XInternAtom(display, "XdndSelection", False);
    uriList_ = XInternAtom(display, "text/uri-list", False);
    actionCopy_ = XInternAtom(display, "XdndActionCopy", False);
    property_ = XInternAtom(display, "QUILLON_DROP", False);
}

void X11DropTarget::Advertise(unsigned long xwin)
{
    long version = kXdndVersion;
    XChangeProperty(display_, xwin, aware_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&version), 1);
}

void X11DropTarget::HandleMessage(const XEvent& event)
{
    const XClientMessageEvent& message = event.xclient;
    if (message.message_type == enter_) {
        source_ = static_cast<unsigned long>(message.data.l[0]);
        over_ = message.window;
        target_ = nullptr;
    } else if (message.message_type == position_) {
        Position(event);
    } else if (message.message_type == leave_) {
        source_ = 0;
        target_ = nullptr;
    } else if (message.message_type == drop_) {
        Drop(event);
    }
}

void X11DropTarget::Position(const XEvent& event)
{
    const XClientMessageEvent& message = event.xclient;
    source_ = static_cast<unsigned long>(message.data.l[0]);
    over_ = message.window;
    point_ = POINT{static_cast<LONG>((message.data.l[2] >> 16) & 0xFFFF),
                   static_cast<LONG>(message.data.l[2] & 0xFFFF)};
    target_ = windowOfX_(over_) != nullptr ? AcceptingWindowAt(point_) : nullptr;
    XEvent reply{};
    reply.xclient.type = ClientMessage;
    reply.xclient.display = display_;
    reply.xclient.window = source_;
    reply.xclient.message_type = status_;
    reply.xclient.format = 32;
    reply.xclient.data.l[0] = static_cast<long>(over_);
    reply.xclient.data.l[1] = target_ != nullptr ? 1 | 2 : 2;  // accepted; keep sending positions
    reply.xclient.data.l[4] = target_ != nullptr ? static_cast<long>(actionCopy_) : None;
    XSendEvent(display_, source_, False, NoEventMask, &reply);
    XFlush(display_);
}

void X11DropTarget::Drop(const XEvent& event)
{
    const XClientMessageEvent& message = event.xclient;
    source_ = static_cast<unsigned long>(message.data.l[0]);
    if (target_ == nullptr) {
        Finish(false);
        return;
    }
    XConvertSelection(display_, selection_, uriList_, property_, over_,
                      static_cast<Time>(message.data.l[2]));
    XFlush(display_);
}

void X11DropTarget::SelectionArrived(const XEvent& event)
{
    const XSelectionEvent& selection = event.xselection;
    if (selection.selection != selection_ || source_ == 0)
        return;
    if (selection.property == None || target_ == nullptr) {
        Finish(false);
        return;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string list;
    if (XGetWindowProperty(display_, selection.requestor, property_, 0, 1 << 20, True,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 8)
            list.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    std::vector<std::string> paths = DosPathsOfUriList(list);
    bool accepted = false;
    if (!paths.empty() && IsWindow(target_)) {
        POINT client = point_;
        ScreenToClient(target_, &client);
        if (HDROP drop = MakeDropBlock(paths, client)) {
            accepted = PostMessageA(target_, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
            if (!accepted)
                free(drop);
        }
    }
    Finish(accepted);
}

void X11DropTarget::Finish(bool accepted)
{
    XEvent reply{};
    reply.xclient.type = ClientMessage;
    reply.xclient.display = display_;
    reply.xclient.window = source_;
    reply.xclient.message_type = finished_;
    reply.xclient.format = 32;
    reply.xclient.data.l[0] = static_cast<long>(over_);
    reply.xclient.data.l[1] = accepted ? 1 : 0;
    reply.xclient.data.l[2] = accepted ? static_cast<long>(actionCopy_) : None;
    XSendEvent(display_, source_, False, NoEventMask, &reply);
    XFlush(display_);
    source_ = 0;
    target_ = nullptr;
}

std::vector<std::string> X11DropTarget::DosPathsOfUriList(const std::string& list)
{
    std::vector<std::string> paths;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find('\n', start);
        if (end == std::string::npos)
            end = list.size();
        std::string line = list.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::string unixPath = PathOfFileUri(line), dosPath;
        if (!unixPath.empty() && platform::UnixPathToDos(unixPath, &dosPath))
            paths.push_back(dosPath);
    }
    return paths;
}

}  // namespace platform
