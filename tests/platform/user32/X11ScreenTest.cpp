// The screen of the X11 display, on an Xvfb of the test program's own: panels that the
// test maps as dock windows with struts become the taskbar's position (SHAppBarMessage)
// and shrink the work area, as a window manager's _NET_WORKAREA does; the caption
// animation is an override-redirect bar showing the window's caption that moves from one
// rectangle to the other; the pointer is where the server says, also outside our windows;
// an image cursor (the hand of winhlp32.exe) is shown as itself; and Xft.dpi from the X
// resources is the resolution.
#include <windows.h>
#include <shellapi.h>

#include "platform/gdi32/GdiObject.h"
#include "platform/user32/Display.h"
#include "platform/user32/HeadlessDisplay.h"
#include "platform/user32/X11CaptionAnimation.h"
#include "platform/user32/X11Desktop.h"
#include "platform/user32/X11Display.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Xlib's typedef is renamed to XWindow while its headers are read, and the macro is dropped
// afterwards, so the plain name Window stays free for the other headers and X windows are XWindow
// throughout this code.
#define Window XWindow
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#undef Window

#include "tests/support/XServer.h"

using namespace testing_support;

namespace {

// Initialised with the program's static objects, so Get() has run before any test here asks for
// the current display.
ProgramXServer* const g_server = &ProgramXServer::Get();

// The cast is unchecked. It holds while the current display is the X11 one, which the fixture's
// SetUp asserts by name before a test body runs.
platform::X11Display& Display11()
{
    return static_cast<platform::X11Display&>(CurrentDisplay());
}

// Pumps this thread's messages until done holds; false after five seconds.
bool WaitUntil(const std::function<bool()>& done)
{
    // The steady clock is not moved by changes to the system time, so the limit remains five
    // seconds.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        // Messages are pumped before the check because the awaited state may change only when this
        // thread handles its events.
        headless::PumpMessages();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look after the deadline, in case the condition came true during the final sleep.
    return done();
}

// Each test acts as a second X client: x_ is its own connection, so the docks, properties and
// pointer moves it makes reach the display under test through the server. Requests on x_ are
// buffered, which is why the helpers and tests call XSync before they ask the Windows side for a
// result.
class X11Screen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping returns from SetUp with x_ still null. The test body is then not run, but
        // TearDown is.
        if (!g_server->Problem().empty())
            GTEST_SKIP() << g_server->Problem();
        ASSERT_STREQ(CurrentDisplay().Name(), "x11");
        x_ = XOpenDisplay(g_server->Name().c_str());
        ASSERT_NE(x_, nullptr);
        root_ = DefaultRootWindow(x_);
    }
    void TearDown() override
    {
        // Reached when SetUp skipped or failed before the connection was open; there is nothing to
        // undo then.
        if (x_ == nullptr)
            return;
        for (XWindow dock : docks_)
            XDestroyWindow(x_, dock);
        // Properties of the root window outlive the connection that set them, so a work area left
        // here would be seen by the next test on the same server.
        XDeleteProperty(x_, root_, XInternAtom(x_, "_NET_WORKAREA", False));
        // Waits until the server has carried out the removals, so the next test starts with no
        // panel and the full 1024 by 768 work area.
        XSync(x_, False);
        for (HWND hwnd : windows_)
            DestroyWindow(hwnd);
        headless::PumpMessages();
        XCloseDisplay(x_);
    }

    // Xlib takes the data of a format 32 property as an array of C long, even where long has 64
    // bits; hence the element type. The count is in elements, not bytes.
    void SetCardinals(XWindow xwin, const char* property, std::vector<long> values)
    {
        XChangeProperty(x_, xwin, XInternAtom(x_, property, False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(values.data()),
                        static_cast<int>(values.size()));
    }

    // A mapped dock window at r reserving the strut (left, right, top, bottom; with the
    // partial strut's starts and ends when twelve values are given).
    XWindow MapDock(RECT r, std::vector<long> strut)
    {
        XSetWindowAttributes attributes{};
        // The server then maps the dock at exactly the given place, without handing the request to
        // a window manager.
        attributes.override_redirect = True;
        XWindow dock = XCreateWindow(x_, root_, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                     0, CopyFromParent, InputOutput, CopyFromParent,
                                     CWOverrideRedirect, &attributes);
        Atom dockType = XInternAtom(x_, "_NET_WM_WINDOW_TYPE_DOCK", False);
        XChangeProperty(x_, dock, XInternAtom(x_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&dockType), 1);
        // Twelve values are left, right, top, bottom and then a start and end for each of those
        // sides; any other count is written as the plain strut. Type and strut are set before
        // mapping, so the dock is complete once it is visible.
        SetCardinals(dock, strut.size() == 12 ? "_NET_WM_STRUT_PARTIAL" : "_NET_WM_STRUT", strut);
        XMapWindow(x_, dock);
        XSync(x_, False);
        docks_.push_back(dock);
        return dock;
    }

    // Shows a bordered popup whose class carries the given cursor. The handle is recorded so that
    // TearDown destroys the window.
    HWND OpenWindow(RECT r, HCURSOR cursor)
    {
        // A class keeps the cursor it was registered with, and registering the same name again
        // would fail. The counter gives each window a class, and so a cursor, of its own.
        static int counter = 0;
        std::string name = "X11ScreenWindow" + std::to_string(++counter);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hCursor = cursor;
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszClassName = name.c_str();
        RegisterClassA(&wc);
        HWND hwnd =
            CreateWindowExA(0, name.c_str(), "screen", WS_POPUP | WS_BORDER, r.left, r.top,
                            r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
        // ASSERT_NE cannot be used here, since it returns without a value and this method returns
        // a handle.
        EXPECT_NE(hwnd, nullptr);
        windows_.push_back(hwnd);
        ShowWindow(hwnd, SW_SHOW);
        UpdateWindow(hwnd);
        headless::PumpMessages();
        return hwnd;
    }

    void MovePointer(int x, int y)
    {
        // The server treats this as motion of the real device, so windows get their ordinary enter
        // and motion events. The last argument is a delay; CurrentTime is 0, so the move is
        // immediate.
        XTestFakeMotionEvent(x_, DefaultScreen(x_), x, y, CurrentTime);
        XSync(x_, False);
    }

    ::Display* x_ = nullptr;
    XWindow root_ = 0;
    std::vector<XWindow> docks_;
    std::vector<HWND> windows_;
};

// Returns false when no taskbar is reported, and then leaves edge and rect as they were.
bool TaskbarPosition(UINT* edge, RECT* rect)
{
    APPBARDATA data{};
    data.cbSize = sizeof data;
    if (!SHAppBarMessage(ABM_GETTASKBARPOS, &data))
        return false;
    *edge = data.uEdge;
    *rect = data.rc;
    return true;
}

// If the call fails, the expectation is recorded and the rectangle may still be all zeros.
RECT WorkArea()
{
    RECT work{};
    EXPECT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    return work;
}

// RECT has no comparison operator. As text, two rectangles can be compared by EXPECT_EQ and a
// failure prints both.
std::string Text(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// One panel and what it should bring about: dock is also the expected taskbar rectangle, and
// workArea is what remains of the 1024 by 768 screen.
struct DockCase {
    const char* name;
    RECT dock;
    std::vector<long> strut;
    UINT edge;
    RECT workArea;
};

TEST_F(X11Screen, ADockWithStrutsIsTheTaskbarAndShrinksTheWorkArea)
{
    UINT edge = 0;
    RECT rect{};
    EXPECT_FALSE(TaskbarPosition(&edge, &rect)) << "no panel yet";
    EXPECT_EQ(Text(WorkArea()), "0,0,1024,768");
    // In the first case the panel covers rows 728 to 767 and reserves 40 at the bottom, so the
    // work area ends at 768 - 40 = 728. Its span 0 to 1023 includes both ends, unlike a RECT,
    // whose right side is 1024.
    const DockCase cases[] = {
        {"bottom, partial strut",
         {0, 728, 1024, 768},
         {0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1023},
         ABE_BOTTOM,
         {0, 0, 1024, 728}},
        {"top, plain strut", {0, 0, 1024, 26}, {0, 0, 26, 0}, ABE_TOP, {0, 26, 1024, 768}},
        {"left, partial strut",
         {0, 0, 48, 768},
         {48, 0, 0, 0, 0, 767, 0, 0, 0, 0, 0, 0},
         ABE_LEFT,
         {48, 0, 1024, 768}},
        {"right, plain strut", {994, 0, 1024, 768}, {0, 30, 0, 0}, ABE_RIGHT, {0, 0, 994, 768}},
    };
    for (const DockCase& c : cases) {
        SCOPED_TRACE(c.name);
        XWindow dock = MapDock(c.dock, c.strut);
        ASSERT_TRUE(TaskbarPosition(&edge, &rect));
        EXPECT_EQ(edge, c.edge);
        EXPECT_EQ(Text(rect), Text(c.dock));
        EXPECT_EQ(Text(WorkArea()), Text(c.workArea));
        // An unmapped panel reserves nothing.
        XUnmapWindow(x_, dock);
        // The unmapping must have reached the server before the next query, which comes over
        // another connection.
        XSync(x_, False);
        EXPECT_FALSE(TaskbarPosition(&edge, &rect));
        EXPECT_EQ(Text(WorkArea()), "0,0,1024,768");
    }
}

TEST_F(X11Screen, ThePanelHoldingTheTrayIsTheTaskbarAndAllPanelsShrinkTheWorkArea)
{
    MapDock(RECT{0, 0, 1024, 24}, {0, 0, 24, 0});
    // This panel is 40 wide (1024 - 984) and its span on the right edge is 24 to 767, so it begins
    // just below the bar at the top.
    XWindow right = MapDock(RECT{984, 24, 1024, 768}, {0, 40, 0, 0, 0, 0, 24, 767, 0, 0, 0, 0});
    // Without a tray the bar at the top comes first, as Windows keeps its taskbar at an
    // edge across the screen.
    UINT edge = 0;
    RECT rect{};
    ASSERT_TRUE(TaskbarPosition(&edge, &rect));
    EXPECT_EQ(edge, (UINT)ABE_TOP);
    // The tray's manager window inside the right panel makes that one the taskbar.
    XWindow tray = XCreateSimpleWindow(x_, right, 0, 0, 40, 40, 0, 0, 0);
    XMapWindow(x_, tray);
    std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(x_));
    // The selection's owner is the small tray window, not the dock, so the panel has to be found
    // from the window that encloses the owner.
    XSetSelectionOwner(x_, XInternAtom(x_, selection.c_str(), False), tray, CurrentTime);
    XSync(x_, False);
    ASSERT_TRUE(TaskbarPosition(&edge, &rect));
    EXPECT_EQ(edge, (UINT)ABE_RIGHT);
    EXPECT_EQ(Text(rect), "984,24,1024,768");
    // Both panels count whichever is the taskbar: 24 is taken from the top and 40 from the right,
    // 1024 - 40 = 984.
    EXPECT_EQ(Text(WorkArea()), "0,24,984,768");
    XSetSelectionOwner(x_, XInternAtom(x_, selection.c_str(), False), 0, CurrentTime);
    XSync(x_, False);
}

TEST_F(X11Screen, AWindowManagersWorkAreaIsTheWorkArea)
{
    // By itself this dock would give 0,0,1024,728. The different left, top and right expected
    // below show that the root window's property takes precedence over the strut.
    MapDock(RECT{0, 728, 1024, 768}, {0, 0, 0, 40});
    SetCardinals(root_, "_NET_CURRENT_DESKTOP", {1});
    // Four values per desktop: x, y, width, height. Desktop 1 is the second group, so the
    // rectangle is 10, 20, 10 + 900 = 910 and 20 + 708 = 728.
    SetCardinals(root_, "_NET_WORKAREA", {0, 0, 1024, 700, 10, 20, 900, 708});
    XSync(x_, False);
    EXPECT_EQ(Text(WorkArea()), "10,20,910,728") << "the current desktop's";
    EXPECT_EQ(GetSystemMetrics(SM_CXMAXIMIZED), 900 + 8);
    // TearDown removes _NET_WORKAREA but not this property, so the test takes it away itself.
    XDeleteProperty(x_, root_, XInternAtom(x_, "_NET_CURRENT_DESKTOP", False));
    XSync(x_, False);
}

TEST_F(X11Screen, CaptionAnimationMovesAnOverrideRedirectBarBetweenTheRectangles)
{
    ::Display* watcher = XOpenDisplay(g_server->Name().c_str());
    ASSERT_NE(watcher, nullptr);
    // On the root window this mask reports the creation, moving, resizing and destruction of
    // top-level windows, whichever client owns them. The XSync makes sure it is in force before
    // the animation begins.
    XSelectInput(watcher, DefaultRootWindow(watcher), SubstructureNotifyMask);
    XSync(watcher, False);
    RECT from{100, 100, 500, 400}, to{874, 738, 1008, 768};
    int caption = GetSystemMetrics(SM_CYCAPTION);
    ASSERT_TRUE(DrawAnimatedRects(nullptr, IDANI_CAPTION, &from, &to));
    // The round trip brings the events the server has already sent into the local queue, which the
    // loop then empties without blocking.
    XSync(watcher, False);
    XWindow bar = 0;
    bool overrideRedirect = false, destroyed = false;
    std::vector<RECT> frames;
    while (XPending(watcher) > 0) {
        XEvent event;
        XNextEvent(watcher, &event);
        // The first window created is taken for the bar, and later events are matched against its
        // id.
        if (event.type == CreateNotify && bar == 0) {
            bar = event.xcreatewindow.window;
            overrideRedirect = event.xcreatewindow.override_redirect;
            const XCreateWindowEvent& c = event.xcreatewindow;
            frames.push_back(RECT{c.x, c.y, c.x + c.width, c.y + c.height});
        } else if (event.type == ConfigureNotify && event.xconfigure.window == bar) {
            const XConfigureEvent& c = event.xconfigure;
            frames.push_back(RECT{c.x, c.y, c.x + c.width, c.y + c.height});
        } else if (event.type == DestroyNotify && event.xdestroywindow.window == bar) {
            destroyed = true;
        }
    }
    XCloseDisplay(watcher);
    // The watcher is closed before this, so a failed assertion that ends the test leaves no
    // connection open.
    ASSERT_NE(bar, 0u) << "no bar was shown";
    EXPECT_TRUE(overrideRedirect) << "no window manager frames or moves it";
    EXPECT_TRUE(destroyed) << "the bar is gone when the call returns";
    // One rectangle comes from the creation event and one from each configure event, so the bar
    // must be created in its starting place and then moved once per animation frame.
    ASSERT_EQ(frames.size(), size_t(1 + platform::kCaptionAnimationFrames));
    RECT start = platform::CaptionStripOf(from, caption);
    RECT end = platform::CaptionStripOf(to, caption);
    EXPECT_EQ(Text(frames.front()), Text(start)) << "starts on the first rectangle's caption";
    EXPECT_EQ(Text(frames.back()), Text(end)) << "ends on the second's";
    // The target lies to the right of and below the start (874 against 100, 738 against 100), so
    // neither coordinate may go back. Equal neighbours are allowed.
    for (size_t i = 1; i < frames.size(); ++i) {
        EXPECT_GE(frames[i].left, frames[i - 1].left) << "moving one way, frame " << i;
        EXPECT_GE(frames[i].top, frames[i - 1].top) << "moving one way, frame " << i;
    }
    // Other animations draw nothing.
    watcher = XOpenDisplay(g_server->Name().c_str());
    XSelectInput(watcher, DefaultRootWindow(watcher), SubstructureNotifyMask);
    XSync(watcher, False);
    // The call still reports success. The new connection began with an empty queue, so any
    // top-level window created meanwhile would show up as a pending event.
    EXPECT_TRUE(DrawAnimatedRects(nullptr, IDANI_OPEN, &from, &to));
    XSync(x_, False);
    XSync(watcher, False);
    EXPECT_EQ(XPending(watcher), 0);
    XCloseDisplay(watcher);
}

TEST_F(X11Screen, TheAnimatedBarShowsTheWindowsCaption)
{
    HWND hwnd =
        CreateWindowExA(0, "Static", "A caption with a long white title", WS_OVERLAPPEDWINDOW, 100,
                        100, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    windows_.push_back(hwnd);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    headless::PumpMessages();
    ::Display* watcher = XOpenDisplay(g_server->Name().c_str());
    ASSERT_NE(watcher, nullptr);
    XSelectInput(watcher, DefaultRootWindow(watcher), SubstructureNotifyMask);
    XSync(watcher, False);
    RECT from, to{874, 738, 1008, 768};
    GetWindowRect(hwnd, &from);
    // The animation runs on a thread of its own while this one looks at the bar.
    std::thread animation([&] { DrawAnimatedRects(hwnd, IDANI_CAPTION, &from, &to); });
    XWindow bar = 0;
    int whitePixels = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (whitePixels == 0 && std::chrono::steady_clock::now() < end) {
        XEvent event;
        // XNextEvent would block on an empty queue and the two-second limit would not be checked,
        // so the loop polls instead.
        if (XPending(watcher) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        XNextEvent(watcher, &event);
        if (event.type == CreateNotify && bar == 0)
            bar = event.xcreatewindow.window;
        // Pixels are read after a configure event of the bar, whose width and height give the size
        // of the image to fetch.
        if (event.type != ConfigureNotify || event.xconfigure.window != bar)
            continue;
        // The first steps are nearly the caption's size: its white title is on the bar.
        XImage* image = XGetImage(watcher, bar, 0, 0, event.xconfigure.width,
                                  event.xconfigure.height, AllPlanes, ZPixmap);
        if (image == nullptr)
            continue;
        // A pixel counts as white when the upper four bits of red, green and blue are all set:
        // 0xF5F5F5 counts, 0xE0FFFF does not. The outer loop stops at the first image with any
        // such pixel.
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x)
                whitePixels += (XGetPixel(image, x, y) & 0xF0F0F0) == 0xF0F0F0;
        XDestroyImage(image);
    }
    // The thread uses from and to by reference, so it must end before they go out of scope, also
    // when the loop ran into its time limit.
    animation.join();
    XCloseDisplay(watcher);
    EXPECT_NE(bar, 0u);
    EXPECT_GT(whitePixels, 10) << "the bar shows the caption's title";
}

TEST_F(X11Screen, CursorPositionFollowsThePointerOutsideOurWindows)
{
    OpenWindow(RECT{100, 100, 300, 250}, LoadCursorA(nullptr, IDC_ARROW));
    MovePointer(150, 160);
    POINT at{};
    EXPECT_TRUE(WaitUntil([&] { return GetCursorPos(&at) && at.x == 150 && at.y == 160; }));
    // Over the bare screen no window of ours hears of the pointer any more.
    MovePointer(700, 600);
    // No messages are pumped since the move, and 700,600 is outside the window, so the position
    // cannot come from a motion message; it has to be asked of the server.
    ASSERT_TRUE(GetCursorPos(&at));
    EXPECT_EQ(at.x, 700);
    EXPECT_EQ(at.y, 600);
    // SetCursorPos moves the real pointer.
    ASSERT_TRUE(SetCursorPos(420, 333));
    XWindow rootReturn = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    // The test's own connection confirms the move independently of what GetCursorPos reports.
    ASSERT_TRUE(XQueryPointer(x_, root_, &rootReturn, &child, &x, &y, &wx, &wy, &mask));
    EXPECT_EQ(x, 420);
    EXPECT_EQ(y, 333);
    ASSERT_TRUE(GetCursorPos(&at));
    EXPECT_EQ(at.x, 420);
    EXPECT_EQ(at.y, 333);
}

// The hand cursor of winhlp32.exe in the Windows folder, as the hyperlink control loads it.
HCURSOR LinkCursor()
{
    char folder[MAX_PATH];
    if (GetWindowsDirectoryA(folder, sizeof folder) == 0)
        return nullptr;
    HMODULE library = LoadLibraryA((std::string(folder) + "\\winhlp32.exe").c_str());
    return library != nullptr ? LoadCursorA(library, MAKEINTRESOURCE(106)) : nullptr;
}

TEST_F(X11Screen, AnImageCursorIsShownAsItsOwnImage)
{
    HCURSOR hand = LinkCursor();
    ASSERT_NE(hand, nullptr);
    ICONINFO info{};
    // GetIconInfo hands over bitmaps that the caller must delete. The hotspot fields are plain
    // numbers and stay usable after that.
    ASSERT_TRUE(GetIconInfo(hand, &info));
    BITMAP picture{};
    GetObjectA(info.hbmColor, sizeof picture, &picture);
    // Its pixels as the drawing library keeps them: premultiplied ARGB, as RENDER has them.
    std::vector<uint32_t> pixels;
    auto* bitmap = platform::GdiObject::As<platform::BitmapObject>(info.hbmColor);
    ASSERT_NE(bitmap, nullptr);
    // Cairo requires a flush before a surface's memory is read directly, so that pending drawing
    // is in it.
    cairo_surface_flush(bitmap->surface);
    const unsigned char* data = cairo_image_surface_get_data(bitmap->surface);
    int stride = cairo_image_surface_get_stride(bitmap->surface);
    // Rows are stride bytes apart, which may be more than width times 4. The pixels are collected
    // row by row without that padding, in the same order as the server's cursor image.
    for (int y = 0; y < picture.bmHeight; ++y)
        for (int x = 0; x < picture.bmWidth; ++x)
            pixels.push_back(*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4));
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    OpenWindow(RECT{200, 200, 400, 350}, hand);
    // The pointer first goes to a corner outside the window, so the next move really enters it
    // wherever an earlier test left the pointer.
    MovePointer(5, 5);
    MovePointer(300, 280);
    EXPECT_TRUE(WaitUntil([&] { return Display11().ShownImageCursor() == hand; }));
    XSync(x_, False);
    XFixesCursorImage* shown = XFixesGetCursorImage(x_);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->width, picture.bmWidth);
    EXPECT_EQ(shown->height, picture.bmHeight);
    EXPECT_EQ(shown->xhot, info.xHotspot);
    EXPECT_EQ(shown->yhot, info.yHotspot);
    size_t same = 0, opaque = 0;
    // Both sizes bound the index. If the server's image were smaller, same would fall short of
    // pixels.size() and the check below would fail.
    for (size_t i = 0; i < pixels.size() && i < size_t(shown->width) * shown->height; ++i) {
        // XFixes stores each 32-bit pixel in an unsigned long, so it is narrowed before the
        // comparison.
        uint32_t server = static_cast<uint32_t>(shown->pixels[i]);
        same += server == pixels[i];
        opaque += (pixels[i] >> 24) != 0;
    }
    XFree(shown);
    EXPECT_GT(opaque, 50u) << "a hand, not an empty picture";
    EXPECT_EQ(same, pixels.size()) << "the server shows the cursor's own pixels";
    // A window that appears meanwhile shows it too, the cursor being the same.
    OpenWindow(RECT{420, 420, 620, 560}, hand);
    MovePointer(500, 500);
    EXPECT_TRUE(WaitUntil([&] {
        POINT at{};
        return GetCursorPos(&at) && at.x == 500 && at.y == 500;
    }));
    // The wait above ends once the position is right; this handles messages still queued, so that
    // the new window has set its cursor before the image is fetched.
    headless::PumpMessages();
    XSync(x_, False);
    shown = XFixesGetCursorImage(x_);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->xhot, info.xHotspot);
    EXPECT_EQ(shown->yhot, info.yHotspot);
    // A sample at column 5, row 5, which is index 5 * 32 + 5 = 165 for a picture 32 pixels wide.
    EXPECT_EQ(static_cast<uint32_t>(shown->pixels[5 * shown->width + 5]), pixels[5 * 32 + 5]);
    XFree(shown);
    // The standard arrow replaces it.
    OpenWindow(RECT{500, 200, 700, 350}, LoadCursorA(nullptr, IDC_ARROW));
    MovePointer(600, 280);
    // The standard arrow does not count as an image cursor, so a null handle here means that the
    // hand has been replaced.
    EXPECT_TRUE(WaitUntil([&] { return Display11().ShownImageCursor() == nullptr; }));
}

TEST(X11ScreenResolution, XftDpiOfTheResourcesIsTheResolutionUnlessPlatformConfSetsOne)
{
    if (!g_server->Problem().empty())
        GTEST_SKIP() << g_server->Problem();
    ::Display* x = XOpenDisplay(g_server->Name().c_str());
    ASSERT_NE(x, nullptr);
    // Replaces the whole resource text on the root window. The length leaves out the terminating
    // zero, and the XSync puts the text in place before the probe starts as another client.
    auto setResources = [&](const std::string& text) {
        XChangeProperty(x, DefaultRootWindow(x), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
        XSync(x, False);
    };
    std::string conf = std::string(getenv("QUILLON_PREFIX")) + "/platform.conf";
    // With no Xft.dpi in the resources the expected value is 96. In the last case the resources
    // say 144 and the configuration file 120, and 120 wins.
    const struct {
        const char* resources;
        const char* conf;
        const char* printed;
    } cases[] = {
        {"Xft.dpi:\t144\n", "", "x11 144\n"},
        {"Xft.antialias:\t1\nXft.dpi:\t192\n", "", "x11 192\n"},
        {"Xcursor.size:\t24\n", "", "x11 96\n"},
        {"Xft.dpi:\t144\n", "dpi = 120\n", "x11 120\n"},
    };
    for (const auto& c : cases) {
        setResources(c.resources);
        WriteTestFile(conf, c.conf);
        // The probe is a new process for every case, so it reads the resources and the
        // configuration file afresh.
        ProcessResult run = RunProgram({DISPLAY_PROBE, "dpi"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.printed) << c.resources << " / " << c.conf;
    }
    // The root property and the file are shared with other tests, so both are put back to empty.
    XDeleteProperty(x, DefaultRootWindow(x), XA_RESOURCE_MANAGER);
    XCloseDisplay(x);
    WriteTestFile(conf, "");
}

// StrutRect works on numbers alone, so this test needs no server. A span includes its end: 300 to
// 699 at the bottom gives left 300 and right 700, and a depth of 40 gives top 768 - 40 = 728. A
// span of 0 to 0 stands for the whole edge, and an end of 4000 is cut to the screen's 1024.
TEST(X11Struts, TheStripOfAStrutLiesAlongItsEdge)
{
    const SIZE screen{1024, 768};
    const struct {
        std::vector<unsigned long> strut;
        UINT edge;
        long depth;
        const char* strip;
    } cases[] = {
        {{0, 0, 0, 40}, ABE_BOTTOM, 40, "0,728,1024,768"},
        {{0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 300, 699}, ABE_BOTTOM, 40, "300,728,700,768"},
        {{0, 0, 24, 0, 0, 0, 0, 0, 1022, 1023, 0, 0}, ABE_TOP, 24, "1022,0,1024,24"},
        {{48, 0, 0, 0, 100, 399, 0, 0, 0, 0, 0, 0}, ABE_LEFT, 48, "0,100,48,400"},
        {{0, 30, 0, 0, 0, 0, 24, 767, 0, 0, 0, 0}, ABE_RIGHT, 30, "994,24,1024,768"},
        // A partial strut that names no span, or one past the screen's end.
        {{0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0}, ABE_TOP, 24, "0,0,1024,24"},
        {{0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 4000}, ABE_BOTTOM, 40, "0,728,1024,768"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(platform::StrutRect(c.strut, c.edge, c.depth, screen)), c.strip);
}

// A strut may reserve on several sides but yields one edge: with 24 at the top and 40 at the
// bottom the result is the bottom with 40.
TEST(X11Struts, EdgeOfAStrutIsItsDeepestSide)
{
    const struct {
        std::vector<unsigned long> strut;
        bool reserves;
        UINT edge;
        long depth;
    } cases[] = {
        {{0, 0, 0, 40}, true, ABE_BOTTOM, 40},
        {{0, 0, 24, 0}, true, ABE_TOP, 24},
        {{48, 0, 0, 0, 0, 767, 0, 0, 0, 0, 0, 0}, true, ABE_LEFT, 48},
        {{0, 30, 0, 0}, true, ABE_RIGHT, 30},
        {{0, 0, 24, 40}, true, ABE_BOTTOM, 40},  // the deeper of two
        {{0, 0, 0, 0}, false, 0, 0},
        {{0, 0, 40}, false, 0, 0},  // too short to be a strut
    };
    for (const auto& c : cases) {
        UINT edge = 0;
        long depth = 0;
        EXPECT_EQ(platform::EdgeOfStrut(c.strut, &edge, &depth), c.reserves);
        // When nothing is reserved, the test makes no demand on edge and depth, so callers should
        // rely on the return value first.
        if (c.reserves) {
            EXPECT_EQ(edge, c.edge);
            EXPECT_EQ(depth, c.depth);
        }
    }
}

}  // namespace
