// The notification area on a real X server with a real tray: each test process starts
// its own Xvfb and the tests start trayer on it. An icon added with Shell_NotifyIconA docks
// in the tray (its window becomes a descendant of the tray's), clicks made with XTest reach
// the callback message, the icon shows with its alpha and its tip on hover, and a tray
// that ends and starts again makes NIM_ADD fail while it is gone and brings
// "TaskbarCreated" when it is back. A small tray of the test's own offers a 32-bit visual,
// which trayer does not: the icon's window takes it and keeps the icon's alpha.
#include <windows.h>
#include <shellapi.h>

#include "platform/user32/Display.h"
#include "platform/user32/HeadlessDisplay.h"
#include "platform/user32/X11Tray.h"

#include <gtest/gtest.h>

#include "tests/support/MessageLog.h"
#include "tests/support/TestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Xlib last: its macros would break the headers above.
#define Window XWindow
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#undef Window

#include "tests/support/XServer.h"

using namespace testing_support;

namespace {

// ---- The X server of this test process ----

testing_support::ProgramXServer* const g_server = &testing_support::ProgramXServer::Get();

constexpr UINT kCallback = WM_APP + 1;
constexpr UINT kIconId = 137;

MessageLog* g_log = nullptr;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (g_log != nullptr && (msg == kCallback || msg >= 0xC000))
        g_log->Record(hwnd, msg, wParam, lParam);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Pumps the test thread's messages until the condition holds (false after 20 seconds).
bool PumpUntil(const std::function<bool()>& condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        headless::PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A 16 by 16 icon whose left half is opaque red and whose right half is transparent.
HICON HalfRedIcon()
{
    std::vector<DWORD> bits(16 * 16, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            bits[y * 16 + x] = 0xFFFF0000;
    HBITMAP color = CreateBitmap(16, 16, 1, 32, bits.data());
    ICONINFO info{TRUE, 0, 0, nullptr, color};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(color);
    return icon;
}

class X11TrayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!g_server->Problem().empty())
            GTEST_SKIP() << g_server->Problem();
        if (!HaveProgram("trayer"))
            GTEST_SKIP() << "trayer is not installed";
        ASSERT_STREQ(CurrentDisplay().Name(), "x11");
        x_ = XOpenDisplay(nullptr);
        ASSERT_NE(x_, nullptr);
        std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(x_));
        selection_ = XInternAtom(x_, name.c_str(), False);
        g_log = &log_;
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "X11TrayOwner";
        RegisterClassA(&wc);
        owner_ = CreateWindowExA(0, "X11TrayOwner", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(owner_, nullptr);
        log_.Name(owner_, "owner");
        tray_ = static_cast<platform::X11Tray*>(CurrentDisplay().Tray());
        ASSERT_NE(tray_, nullptr);
    }
    void TearDown() override
    {
        if (tray_ != nullptr) {
            NOTIFYICONDATAA data = Record();
            Shell_NotifyIconA(NIM_DELETE, &data);
        }
        StopTrayer();
        if (owner_ != nullptr)
            DestroyWindow(owner_);
        headless::PumpMessages();
        g_log = nullptr;
        if (x_ != nullptr)
            XCloseDisplay(x_);
    }

    XWindow TrayOwner()
    {
        XWindow owner = XGetSelectionOwner(x_, selection_);
        XFlush(x_);
        return owner;
    }
    // trayer's panel along the top edge; with reserve, it keeps the edge to itself with a
    // strut, as a desktop's panel does.
    void StartTrayer(bool reserve = false)
    {
        trayer_ = fork();
        if (trayer_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            execlp("trayer", "trayer", "--edge", "top", "--align", "right", "--widthtype",
                   "request", "--height", "24", "--SetPartialStrut", reserve ? "true" : "false",
                   (char*)nullptr);
            _exit(127);
        }
        ASSERT_TRUE(PumpUntil([&] { return TrayOwner() != 0; })) << "trayer took no selection";
    }
    void StopTrayer()
    {
        if (trayer_ <= 0)
            return;
        kill(trayer_, SIGTERM);
        waitpid(trayer_, nullptr, 0);
        trayer_ = -1;
        PumpUntil([&] { return TrayOwner() == 0; });
    }

    NOTIFYICONDATAA Record() const
    {
        NOTIFYICONDATAA data{};
        data.cbSize = sizeof data;
        data.hWnd = owner_;
        data.uID = kIconId;
        data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        data.uCallbackMessage = kCallback;
        data.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));
        strcpy(data.szTip, "Quillon");
        return data;
    }
    BOOL AddIcon()
    {
        NOTIFYICONDATAA data = Record();
        return Shell_NotifyIconA(NIM_ADD, &data);
    }

    // The window's ancestor just below the root (0 when it is a top-level window itself).
    XWindow TopAncestor(XWindow xwin)
    {
        XWindow current = xwin;
        for (;;) {
            XWindow root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(x_, current, &root, &parent, &children, &count))
                return 0;
            if (children != nullptr)
                XFree(children);
            if (parent == root)
                return current == xwin ? 0 : current;
            current = parent;
        }
    }
    bool Viewable(XWindow xwin)
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes(x_, xwin, &attributes) && attributes.map_state == IsViewable;
    }
    // Waits until the icon sits, shown, inside the tray's panel.
    XWindow DockedIcon()
    {
        XWindow icon = tray_->IconWindowOf(owner_, kIconId);
        if (icon == 0)
            return 0;
        bool docked = PumpUntil([&] {
            XWindow top = TopAncestor(icon);
            XClassHint hint{};
            if (top == 0 || !Viewable(icon) || !XGetClassHint(x_, top, &hint))
                return false;
            std::string name = hint.res_class ? hint.res_class : "";
            XFree(hint.res_name);
            XFree(hint.res_class);
            return name == "trayer";
        });
        return docked ? icon : 0;
    }
    void ClickIcon(XWindow icon, unsigned button, int times = 1)
    {
        XWindowAttributes attributes;
        XGetWindowAttributes(x_, icon, &attributes);
        int x = 0, y = 0;
        XWindow child;
        XTranslateCoordinates(x_, icon, DefaultRootWindow(x_), attributes.width / 2,
                              attributes.height / 2, &x, &y, &child);
        XTestFakeMotionEvent(x_, DefaultScreen(x_), x, y, CurrentTime);
        for (int i = 0; i < times; ++i) {
            XTestFakeButtonEvent(x_, button, True, CurrentTime);
            XTestFakeButtonEvent(x_, button, False, CurrentTime);
        }
        XFlush(x_);
    }
    // The colour (0xRRGGBB) the server shows at a point of a window.
    unsigned long PixelAt(XWindow xwin, int x, int y)
    {
        XImage* image = XGetImage(x_, xwin, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return ~0UL;
        unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }
    XWindowAttributes Attributes(XWindow xwin)
    {
        XWindowAttributes attributes{};
        XGetWindowAttributes(x_, xwin, &attributes);
        return attributes;
    }
    // A shown override-redirect top-level window named so (the tip pop-up).
    bool PopupShown(const std::string& text)
    {
        XWindow root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &count))
            return false;
        bool shown = false;
        for (unsigned i = 0; i < count && !shown; ++i) {
            XWindowAttributes attributes = Attributes(children[i]);
            char* name = nullptr;
            if (attributes.override_redirect && attributes.map_state == IsViewable &&
                XFetchName(x_, children[i], &name) && name != nullptr)
                shown = text == name;
            if (name != nullptr)
                XFree(name);
        }
        XFree(children);
        return shown;
    }

    // The callback messages other than mouse moves, once the last one expected came.
    MessageLog ButtonMessages(size_t count)
    {
        auto buttons = [&] {
            return log_.Only({kCallback}).Where([](const LoggedMessage& m) {
                return m.lParam != WM_MOUSEMOVE;
            });
        };
        PumpUntil([&] { return buttons().Size() >= count; });
        return buttons();
    }

    Display* x_ = nullptr;
    Atom selection_ = 0;
    pid_t trayer_ = -1;
    MessageLog log_;
    HWND owner_ = nullptr;
    platform::X11Tray* tray_ = nullptr;
};

TEST_F(X11TrayTest, IconDocksAndClicksReachTheCallback)
{
    StartTrayer();
    ASSERT_TRUE(AddIcon());
    XWindow icon = DockedIcon();
    ASSERT_NE(icon, 0u) << "the icon did not dock in trayer's panel";

    ClickIcon(icon, Button1);
    EXPECT_TRUE(
        MatchesSequence(ButtonMessages(2), {
                                               {"owner", kCallback, kIconId, WM_LBUTTONDOWN},
                                               {"owner", kCallback, kIconId, WM_LBUTTONUP},
                                           }));
    // The pointer came over the icon first.
    EXPECT_FALSE(
        log_.Where([](const LoggedMessage& m) { return m.lParam == WM_MOUSEMOVE; }).Empty());

    log_.Clear();
    ClickIcon(icon, Button3);
    EXPECT_TRUE(
        MatchesSequence(ButtonMessages(2), {
                                               {"owner", kCallback, kIconId, WM_RBUTTONDOWN},
                                               {"owner", kCallback, kIconId, WM_RBUTTONUP},
                                           }));
    // A left click after the right one is a single click; two quick ones make the double
    // click.
    log_.Clear();
    ClickIcon(icon, Button1, 2);
    EXPECT_TRUE(
        MatchesSequence(ButtonMessages(4), {
                                               {"owner", kCallback, kIconId, WM_LBUTTONDOWN},
                                               {"owner", kCallback, kIconId, WM_LBUTTONUP},
                                               {"owner", kCallback, kIconId, WM_LBUTTONDBLCLK},
                                               {"owner", kCallback, kIconId, WM_LBUTTONUP},
                                           }));

    NOTIFYICONDATAA data = Record();
    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &data));
    EXPECT_EQ(tray_->IconWindowOf(owner_, kIconId), 0u);
}

TEST_F(X11TrayTest, TrayersPanelIsTheTaskbarAndTheWorkAreaEndsBelowIt)
{
    APPBARDATA data{};
    data.cbSize = sizeof data;
    EXPECT_EQ(SHAppBarMessage(ABM_GETTASKBARPOS, &data), (UINT_PTR)0) << "no panel yet";
    StartTrayer(true);
    // trayer maps its panel along the top edge as a dock with a strut of its height.
    ASSERT_TRUE(PumpUntil([&] { return SHAppBarMessage(ABM_GETTASKBARPOS, &data) != 0; }))
        << "trayer's panel was not found";
    EXPECT_EQ(data.uEdge, (UINT)ABE_TOP);
    EXPECT_EQ(data.rc.top, 0);
    EXPECT_EQ(data.rc.bottom, 24);
    EXPECT_GT(data.rc.right, data.rc.left);
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.top, 24);
    EXPECT_EQ(work.bottom, 768);
    StopTrayer();
    EXPECT_EQ(SHAppBarMessage(ABM_GETTASKBARPOS, &data), (UINT_PTR)0) << "gone with trayer";
}

TEST_F(X11TrayTest, NoTrayFailsAndARestartedTrayAnnouncesItself)
{
    const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    EXPECT_FALSE(AddIcon()) << "no tray runs yet";

    StartTrayer();
    ASSERT_TRUE(PumpUntil([&] { return !log_.Only({taskbarCreated}).Empty(); }))
        << "no TaskbarCreated when the tray started";
    ASSERT_TRUE(AddIcon());
    ASSERT_NE(DockedIcon(), 0u);

    StopTrayer();
    ASSERT_TRUE(PumpUntil([&] { return tray_->Icons().empty(); }));
    EXPECT_EQ(tray_->IconWindowOf(owner_, kIconId), 0u);
    EXPECT_FALSE(AddIcon()) << "the tray has gone";

    log_.Clear();
    StartTrayer();
    ASSERT_TRUE(PumpUntil([&] { return !log_.Only({taskbarCreated}).Empty(); }))
        << "no TaskbarCreated when the tray came back";
    ASSERT_TRUE(AddIcon());
    EXPECT_NE(DockedIcon(), 0u);
}

TEST_F(X11TrayTest, IconIsDrawnWithItsAlphaAndShowsItsTip)
{
    // The pointer away from where the icon will dock: the tip shows only on hover.
    XTestFakeMotionEvent(x_, DefaultScreen(x_), 10, 500, CurrentTime);
    XSync(x_, False);
    StartTrayer();
    NOTIFYICONDATAA data = Record();
    data.hIcon = HalfRedIcon();
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
    XWindow icon = DockedIcon();
    ASSERT_NE(icon, 0u);
    XWindowAttributes placed = Attributes(icon);
    // The icon is centred in the window the tray gave it, at its own size or smaller.
    int left = std::max(0, (placed.width - 16) / 2);
    int top = std::max(0, (placed.height - 16) / 2);
    int across = std::min(16, placed.width);
    ASSERT_TRUE(PumpUntil([&] { return PixelAt(icon, left + 1, top + 1) == 0xFF0000; }))
        << "the opaque half is not drawn";
    // Where the icon is transparent the tray's own background shows.
    unsigned long transparent = PixelAt(icon, left + across - 2, top + 1);
    EXPECT_NE(transparent, 0xFF0000u);
    EXPECT_EQ(transparent, PixelAt(TopAncestor(icon), 0, 0)) << "the tray's background";

    EXPECT_FALSE(PopupShown("Quillon"));
    int cx = 0, cy = 0;
    XWindow child;
    XTranslateCoordinates(x_, icon, DefaultRootWindow(x_), placed.width / 2, placed.height / 2, &cx,
                          &cy, &child);
    XTestFakeMotionEvent(x_, DefaultScreen(x_), cx, cy, CurrentTime);
    XFlush(x_);
    EXPECT_TRUE(PumpUntil([&] { return PopupShown("Quillon"); })) << "no tip on hover";
    // The tip leaves with the pointer.
    XTestFakeMotionEvent(x_, DefaultScreen(x_), cx, cy + 200, CurrentTime);
    XFlush(x_);
    EXPECT_TRUE(PumpUntil([&] { return !PopupShown("Quillon"); })) << "the tip stays";
    DestroyIcon(data.hIcon);
}

// A tray of the test's own that offers a 32-bit visual to its icons: it takes the
// selection, announces itself with MANAGER and docks the first icon that asks.
TEST_F(X11TrayTest, TrayOfferingAnArgbVisualGetsIconsWithAlpha)
{
    const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    XVisualInfo argb{};
    if (!XMatchVisualInfo(x_, DefaultScreen(x_), 32, TrueColor, &argb))
        GTEST_SKIP() << "the server has no 32-bit visual";
    XWindow root = DefaultRootWindow(x_);
    XWindow tray = XCreateSimpleWindow(x_, root, 0, 0, 64, 24, 0, 0, 0xFFFFFF);
    unsigned long visualId = argb.visualid;
    XChangeProperty(x_, tray, XInternAtom(x_, "_NET_SYSTEM_TRAY_VISUAL", False), XA_VISUALID, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&visualId), 1);
    XMapWindow(x_, tray);
    XSetSelectionOwner(x_, selection_, tray, CurrentTime);
    XEvent manager{};
    manager.xclient.type = ClientMessage;
    manager.xclient.window = root;
    manager.xclient.message_type = XInternAtom(x_, "MANAGER", False);
    manager.xclient.format = 32;
    manager.xclient.data.l[0] = CurrentTime;
    manager.xclient.data.l[1] = static_cast<long>(selection_);
    manager.xclient.data.l[2] = static_cast<long>(tray);
    XSendEvent(x_, root, False, StructureNotifyMask, &manager);
    XFlush(x_);
    ASSERT_TRUE(PumpUntil([&] { return !log_.Only({taskbarCreated}).Empty(); }))
        << "no TaskbarCreated for the new tray";

    NOTIFYICONDATAA data = Record();
    data.hIcon = HalfRedIcon();
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
    XWindow icon = tray_->IconWindowOf(owner_, kIconId);
    ASSERT_NE(icon, 0u);
    // The dock request comes to the tray's window, naming the icon's window.
    Atom opcode = XInternAtom(x_, "_NET_SYSTEM_TRAY_OPCODE", False);
    XEvent request{};
    ASSERT_TRUE(PumpUntil([&] {
        return XCheckTypedWindowEvent(x_, tray, ClientMessage, &request) &&
               request.xclient.message_type == opcode;
    }));
    EXPECT_EQ(request.xclient.data.l[1], 0) << "SYSTEM_TRAY_REQUEST_DOCK";
    EXPECT_EQ(static_cast<XWindow>(request.xclient.data.l[2]), icon);
    EXPECT_EQ(Attributes(icon).depth, 32);

    XReparentWindow(x_, icon, tray, 4, 4);
    XMapWindow(x_, icon);
    XFlush(x_);
    auto argbAt = [&](int x, int y) {
        XImage* image = XGetImage(x_, icon, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return ~0UL;
        unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return pixel;
    };
    EXPECT_TRUE(PumpUntil([&] { return argbAt(2, 2) == 0xFFFF0000UL; })) << "the opaque half";
    EXPECT_EQ(argbAt(13, 2), 0UL) << "the transparent half keeps its alpha";

    NOTIFYICONDATAA gone = Record();
    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &gone));
    XDestroyWindow(x_, tray);
    XFlush(x_);
    EXPECT_TRUE(PumpUntil([&] { return !tray_->Running(); }));
    DestroyIcon(data.hIcon);
}

}  // namespace
