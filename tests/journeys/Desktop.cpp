// The journeys' desktop: Xvfb and trayer as children of the test, xdotool for the input
// (it sends XTEST events, the same path as a real keyboard and mouse), window lookups over
// a connection of the test's own, and screenshots through ImageMagick's import.
#include "tests/journeys/Desktop.h"

#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace journeys {

namespace {

using Clock = std::chrono::steady_clock;

// Windows come and go while a journey looks at them; a request about a window destroyed
// meanwhile is no failure of the test.
int IgnoreXErrors(::Display*, XErrorEvent*)
{
    return 0;
}

bool WaitUntil(const std::function<bool()>& done, int milliseconds)
{
    auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::vector<XWindow> TopLevelWindows(::Display* d)
{
    XWindow root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<XWindow> windows;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) != 0) {
        windows.assign(children, children + count);
        XFree(children);
    }
    return windows;
}

const int kWindowWaitMs = 20000;

}  // namespace

Desktop::~Desktop()
{
    Stop();
}

bool Desktop::Start()
{
    if (!testing_support::HaveProgram("trayer") || !testing_support::HaveProgram("xdotool") ||
        !testing_support::HaveProgram("import")) {
        problem_ = "trayer, xdotool or ImageMagick is not installed";
        return false;
    }
    if (!server_.Start()) {
        problem_ = server_.Problem();
        return false;
    }
    setenv("DISPLAY", server_.Name().c_str(), 1);
    XSetErrorHandler(IgnoreXErrors);
    display_ = XOpenDisplay(server_.Name().c_str());
    if (display_ == nullptr) {
        problem_ = "no connection to " + server_.Name();
        return false;
    }
    tray_ = std::make_unique<testing_support::ChildProgram>(
        std::vector<std::string>{testing_support::ProgramPath("trayer"), "--edge", "bottom",
                                 "--align", "right", "--widthtype", "request", "--height", "24",
                                 "--SetDockType", "true"},
        Environment());
    if (!WaitForTray()) {
        problem_ = "trayer did not show its panel";
        return false;
    }
    return true;
}

bool Desktop::WaitForTray()
{
    return WaitUntil(
        [this] {
            for (XWindow w : TopLevelWindows(display_))
                if (Title(w) == "panel" && IsShown(w))
                    return true;
            return false;
        },
        kWindowWaitMs);
}

void Desktop::Stop()
{
    tray_.reset();  // killed and reaped
    if (display_ != nullptr) {
        XCloseDisplay(display_);
        display_ = nullptr;
    }
    server_.Kill();  // killed and reaped
}

std::vector<std::pair<std::string, std::string>> Desktop::Environment() const
{
    return {{"DISPLAY", server_.Name()}, {"QUILLON_DISPLAY", "x11"}};
}

std::string Desktop::Title(XWindow window)
{
    std::string title = testing_support::Utf8PropertyOf(display_, window, "_NET_WM_NAME");
    return title.empty() ? testing_support::WmNameOf(display_, window) : title;
}

bool Desktop::IsShown(XWindow window)
{
    return testing_support::MapStateOf(display_, window) == IsViewable;
}

ScreenRect Desktop::Rect(XWindow window)
{
    ScreenRect rect;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes))
        return rect;
    XWindow child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &rect.x, &rect.y,
                          &child);
    rect.width = attributes.width;
    rect.height = attributes.height;
    return rect;
}

std::vector<XWindow> Desktop::WindowsOf(pid_t pid)
{
    std::vector<XWindow> windows;
    for (XWindow w : TopLevelWindows(display_)) {
        std::vector<unsigned long> owner = testing_support::CardinalsOf(display_, w, "_NET_WM_PID");
        if (!owner.empty() && static_cast<pid_t>(owner[0]) == pid && IsShown(w))
            windows.push_back(w);
    }
    return windows;
}

XWindow Desktop::WaitForWindow(pid_t pid, const std::string& title, XWindow skip, int minWidth)
{
    XWindow found = 0;
    WaitUntil(
        [&] {
            for (XWindow w : WindowsOf(pid))
                if (w != skip && Title(w) == title && Rect(w).width > minWidth) {
                    found = w;
                    return true;
                }
            return false;
        },
        kWindowWaitMs);
    return found;
}

XWindow Desktop::WaitForNewWindow(pid_t pid, const std::vector<XWindow>& before)
{
    XWindow found = 0;
    WaitUntil(
        [&] {
            for (XWindow w : WindowsOf(pid))
                if (std::find(before.begin(), before.end(), w) == before.end())
                    found = w;
            return found != 0;
        },
        kWindowWaitMs);
    return found;
}

bool Desktop::WaitUntilHidden(XWindow window)
{
    return WaitUntil([&] { return !IsShown(window); }, kWindowWaitMs);
}

XWindow Desktop::TrayIcon()
{
    for (XWindow w : TopLevelWindows(display_)) {
        if (Title(w) != "panel")
            continue;
        XWindow root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        XWindow icon = 0;
        if (XQueryTree(display_, w, &root, &parent, &children, &count) != 0) {
            for (unsigned i = 0; i < count && icon == 0; ++i)
                if (IsShown(children[i]) && Rect(children[i]).width > 1)
                    icon = children[i];
            XFree(children);
        }
        if (icon != 0)
            return icon;
    }
    return 0;
}

void Desktop::Click(int x, int y, int button, int count)
{
    testing_support::Shell("xdotool mousemove --sync " + std::to_string(x) + " " +
                           std::to_string(y) + " click --repeat " + std::to_string(count) +
                           " --delay 80 " + std::to_string(button));
}

void Desktop::Keys(const std::string& keys)
{
    testing_support::Shell("xdotool key --delay 80 " + keys);
}

void Desktop::Type(const std::string& text)
{
    testing_support::Shell("xdotool type --delay 15 " + Quoted(text));
}

int Desktop::DarkPixels(const ScreenRect& rect)
{
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), rect.x, rect.y,
                              static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height),
                              AllPlanes, ZPixmap);
    if (image == nullptr)
        return -1;
    int dark = 0;
    for (int y = 0; y < rect.height; ++y)
        for (int x = 0; x < rect.width; ++x) {
            unsigned long pixel = XGetPixel(image, x, y);
            int sum =
                static_cast<int>(((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff));
            dark += sum < 3 * 96;
        }
    XDestroyImage(image);
    return dark;
}

std::string Desktop::Screenshot(XWindow window, const std::string& name)
{
    std::string path = std::string(QUILLON_JOURNEY_SHOTS) + "/" + name + ".png";
    testing_support::Shell("mkdir -p " + Quoted(QUILLON_JOURNEY_SHOTS) + " && import -window " +
                           std::to_string(window) + " " + Quoted(path));
    return path;
}

ScreenRect ControlRect(const ScreenRect& window, const DialogLayout& layout, int x, int y,
                       int width, int height)
{
    // Tahoma 8 gives dialog base units of 7 by 14 pixels here: 1.75 pixels a unit both
    // ways. The frame is as wide on the left as on the right and at the bottom; the rest
    // of the height above the client area is the caption (and the menu bar).
    const double scale = 1.75;
    auto pixels = [scale](int units) { return static_cast<int>(std::lround(units * scale)); };
    int border = (window.width - pixels(layout.templateWidth)) / 2;
    int top = window.height - border - pixels(layout.templateHeight);
    return {window.x + border + pixels(x), window.y + top + pixels(y), pixels(width),
            pixels(height)};
}

std::pair<int, int> Centre(const ScreenRect& rect)
{
    return {rect.x + rect.width / 2, rect.y + rect.height / 2};
}

}  // namespace journeys
