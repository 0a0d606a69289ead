// The X11 display under a real window manager (openbox on an Xvfb of this test process):
// SetForegroundWindow activates through the window manager (_NET_ACTIVE_WINDOW on the
// root) and raises; the window manager's iconify (xdotool windowminimize) comes back as
// SC_MINIMIZE and its de-iconify as SC_RESTORE; ShowWindow's minimise and restore go
// through it; a window parked under an invisible owner leaves its client list and comes
// back with a taskbar entry; a move made through it reaches the window; a dock with a strut
// that it takes on is the taskbar, and its work area is ours.
#include "platform/user32/Display.h"
#include "platform/user32/X11Display.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "tests/support/MessageLog.h"
#include "tests/support/TestSupport.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/XServer.h"

using namespace testing_support;

namespace {

// Never destroyed: the server ends with this process, after the display's connection.
XServer* const g_xvfb = new XServer;

class ServerWithWindowManager : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!g_xvfb->Start() || !g_xvfb->StartWindowManager())
            return;
        setenv("DISPLAY", g_xvfb->Name().c_str(), 1);
        setenv("QUILLON_DISPLAY", "x11", 1);
    }
};
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ServerWithWindowManager);

platform::X11Display& Display11()
{
    return static_cast<platform::X11Display&>(CurrentDisplay());
}

MessageLog* g_commands = nullptr;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_SYSCOMMAND && g_commands != nullptr)
        g_commands->Record(hwnd, msg, wParam & 0xFFF0, 0);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

std::string RectText(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

class WindowManaged : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!g_xvfb->Problem().empty())
            GTEST_SKIP() << g_xvfb->Problem();
        ASSERT_STREQ(CurrentDisplay().Name(), "x11");
        d = XOpenDisplay(g_xvfb->Name().c_str());
        ASSERT_NE(d, nullptr);
        root = DefaultRootWindow(d);
        xdotool = ProgramPath("xdotool");
        g_commands = &commands;
    }
    void TearDown() override
    {
        g_commands = nullptr;
        for (HWND hwnd : windows)
            if (IsWindow(hwnd))
                DestroyWindow(hwnd);
        Pump();
        for (XWindow xwin : others)
            XDestroyWindow(d, xwin);
        if (d != nullptr)
            XCloseDisplay(d);
    }
    HWND Make(DWORD style, RECT r, bool show)
    {
        static int counter = 0;
        std::string name = "ManagedWindow" + std::to_string(++counter);
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszClassName = name.c_str();
        RegisterClassA(&wc);
        HWND hwnd =
            CreateWindowExA(0, name.c_str(), name.c_str(), style, r.left, r.top, r.right - r.left,
                            r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr);
        windows.push_back(hwnd);
        if (show) {
            ShowWindow(hwnd, SW_SHOW);
            UpdateWindow(hwnd);
        }
        Pump();
        return hwnd;
    }
    // Another program's window, mapped.
    XWindow OtherProgramsWindow()
    {
        XWindow other = XCreateSimpleWindow(d, root, 600, 400, 200, 150, 0, 0, 0);
        others.push_back(other);
        XStoreName(d, other, "another program");
        XMapWindow(d, other);
        XSync(d, False);
        return other;
    }
    void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    bool WaitUntil(const std::function<bool()>& done)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            Pump();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    void Xdotool(const std::vector<std::string>& arguments)
    {
        ASSERT_FALSE(xdotool.empty()) << "xdotool is not installed (scripts/deps.sh test)";
        std::vector<std::string> argv{xdotool};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        ProcessResult run = RunProgram(argv);
        EXPECT_EQ(run.status, 0) << run.err;
    }
    XWindow ActiveWindow() { return WindowPropertyOf(d, root, "_NET_ACTIVE_WINDOW"); }
    bool Managed(XWindow xwin)
    {
        std::vector<unsigned long> clients = CardinalsOf(d, root, "_NET_CLIENT_LIST");
        return std::find(clients.begin(), clients.end(), xwin) != clients.end();
    }
    XWindow TopOfStacking()
    {
        std::vector<unsigned long> stacking = CardinalsOf(d, root, "_NET_CLIENT_LIST_STACKING");
        return stacking.empty() ? 0 : stacking.back();
    }
    long ManagedState(XWindow xwin)
    {
        std::vector<unsigned long> state = CardinalsOf(d, xwin, "WM_STATE");
        return state.empty() ? -1 : (long)state[0];
    }
    std::vector<WPARAM> Commands()
    {
        std::vector<WPARAM> seen;
        for (const LoggedMessage& m : commands)
            seen.push_back(m.wParam);
        return seen;
    }

    ::Display* d = nullptr;
    XWindow root = 0;
    std::string xdotool;
    MessageLog commands;  // WM_SYSCOMMANDs, the command alone
    std::vector<HWND> windows;
    std::vector<XWindow> others;
};

TEST_F(WindowManaged, SetForegroundWindowActivatesThroughTheWindowManagerAndRaises)
{
    HWND hwnd = Make(WS_OVERLAPPEDWINDOW, RECT{100, 100, 500, 400}, true);
    XWindow xwin = Display11().XWindowOf(hwnd);
    ASSERT_NE(xwin, 0u);
    ASSERT_TRUE(WaitUntil([&] { return Managed(xwin); }));
    // Another program's window takes the front and the keyboard; ours stays our active
    // window, as on Windows when another program is activated.
    XWindow other = OtherProgramsWindow();
    ASSERT_TRUE(WaitUntil([&] { return Managed(other); }));
    Xdotool({"windowactivate", "--sync", std::to_string(other)});
    ASSERT_TRUE(WaitUntil([&] { return ActiveWindow() == other; }));
    ASSERT_EQ(GetActiveWindow(), hwnd);
    EXPECT_TRUE(SetForegroundWindow(hwnd));
    EXPECT_TRUE(WaitUntil([&] { return ActiveWindow() == xwin; })) << ActiveWindow();
    EXPECT_TRUE(WaitUntil([&] { return TopOfStacking() == xwin; }));
}

TEST_F(WindowManaged, WindowManagersIconifyComesBackAsScMinimizeAndItsRestoreAsScRestore)
{
    HWND hwnd = Make(WS_OVERLAPPEDWINDOW, RECT{120, 110, 520, 410}, true);
    XWindow xwin = Display11().XWindowOf(hwnd);
    ASSERT_TRUE(WaitUntil([&] { return Managed(xwin) && ManagedState(xwin) == NormalState; }));
    commands.Clear();
    Xdotool({"windowminimize", std::to_string(xwin)});
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(hwnd) != FALSE; }));
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{SC_MINIMIZE}));
    EXPECT_EQ(ManagedState(xwin), IconicState);
    // Activating the icon (as a taskbar does) brings it back.
    Xdotool({"windowactivate", std::to_string(xwin)});
    EXPECT_TRUE(WaitUntil([&] { return !IsIconic(hwnd); }));
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{SC_MINIMIZE, SC_RESTORE}));
    EXPECT_TRUE(WaitUntil([&] { return MapStateOf(d, xwin) == IsViewable; }));
}

TEST_F(WindowManaged, ShowWindowMinimisesAndRestoresThroughTheWindowManager)
{
    HWND hwnd = Make(WS_OVERLAPPEDWINDOW, RECT{140, 120, 540, 420}, true);
    XWindow xwin = Display11().XWindowOf(hwnd);
    ASSERT_TRUE(WaitUntil([&] { return Managed(xwin) && MapStateOf(d, xwin) == IsViewable; }));
    XWindow child;
    int x = 0, y = 0;
    XTranslateCoordinates(d, xwin, root, 0, 0, &x, &y, &child);
    commands.Clear();
    ShowWindow(hwnd, SW_MINIMIZE);
    EXPECT_TRUE(WaitUntil([&] { return ManagedState(xwin) == IconicState; })) << ManagedState(xwin);
    EXPECT_TRUE(
        WaitUntil([&] { return HasAtom(d, xwin, "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"); }));
    EXPECT_EQ(MapStateOf(d, xwin), IsUnmapped);
    EXPECT_TRUE(IsIconic(hwnd));
    // As an icon the X window keeps its normal size: the window manager shows it that
    // way when it brings it back (the small minimised caption is for the headless screen).
    XWindowAttributes attributes{};
    XGetWindowAttributes(d, xwin, &attributes);
    EXPECT_EQ(attributes.width, 400);
    EXPECT_EQ(attributes.height, 300);
    ShowWindow(hwnd, SW_RESTORE);
    EXPECT_TRUE(WaitUntil(
        [&] { return ManagedState(xwin) == NormalState && MapStateOf(d, xwin) == IsViewable; }));
    EXPECT_FALSE(HasAtom(d, xwin, "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"));
    EXPECT_FALSE(IsIconic(hwnd));
    // The window manager kept the window's place and size while it was an icon.
    int nowX = 0, nowY = 0;
    XTranslateCoordinates(d, xwin, root, 0, 0, &nowX, &nowY, &child);
    EXPECT_EQ(nowX, x);
    EXPECT_EQ(nowY, y);
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(RectText(r), RectText(RECT{140, 120, 540, 420}));
    // Our own requests do not come back as commands.
    Pump();
    EXPECT_TRUE(commands.Empty()) << commands.Describe();
}

TEST_F(WindowManaged, ParkedWindowLeavesTheClientListAndComesBackWithATaskbarEntry)
{
    HWND owner = Make(WS_POPUP, RECT{0, 0, 10, 10}, false);
    HWND main = Make(WS_OVERLAPPEDWINDOW, RECT{200, 150, 600, 450}, true);
    XWindow xwin = Display11().XWindowOf(main);
    ASSERT_TRUE(WaitUntil([&] { return Managed(xwin); }));
    // Hidden to the notification area.
    SetParent(main, owner);
    LONG style = GetWindowLongA(main, GWL_STYLE);
    SetWindowLongA(main, GWL_STYLE, style & ~WS_VISIBLE);
    EXPECT_TRUE(WaitUntil([&] { return !Managed(xwin); }));
    // Shown while still parked (as a dialog shows itself after its initialisation): it
    // stays off the screen.
    ShowWindow(main, SW_SHOW);
    Pump();
    EXPECT_EQ(MapStateOf(d, xwin), IsUnmapped);
    EXPECT_FALSE(Managed(xwin));
    // Restored from the notification area.
    SetParent(main, nullptr);
    SetWindowLongA(main, GWL_STYLE, GetWindowLongA(main, GWL_STYLE) | WS_VISIBLE);
    SetForegroundWindow(main);
    EXPECT_TRUE(WaitUntil([&] { return Managed(xwin) && MapStateOf(d, xwin) == IsViewable; }));
    EXPECT_FALSE(HasAtom(d, xwin, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(WaitUntil([&] { return ActiveWindow() == xwin; }));
}

// A move made through the window manager (as a user drags the frame or a tool asks)
// reaches the window through the manager's own ConfigureNotify, in screen coordinates.
TEST_F(WindowManaged, WindowMovedThroughTheWindowManagerFollows)
{
    HWND hwnd = Make(WS_POPUP | WS_THICKFRAME, RECT{100, 100, 400, 300}, true);
    XWindow xwin = Display11().XWindowOf(hwnd);
    ASSERT_TRUE(WaitUntil([&] { return Managed(xwin); }));
    Xdotool({"windowmove", "--sync", std::to_string(xwin), "250", "180"});
    RECT r{};
    EXPECT_TRUE(WaitUntil([&] {
        GetWindowRect(hwnd, &r);
        return r.left == 250 && r.top == 180;
    })) << RectText(r);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(r.bottom - r.top, 200);
}

// The window manager keeps _NET_WM_STATE of the windows it manages: a tool window tells
// it before it is mapped, a window that becomes one while shown asks it by message. (A
// captionless pop-up tool window, a tooltip's kind, is override-redirect and unmanaged, so
// the tool window here has a caption.)
TEST_F(WindowManaged, TaskbarEntriesOfShownWindowsGoThroughTheWindowManager)
{
    auto skipsTaskbar = [&](XWindow xwin) {
        return HasAtom(d, xwin, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR");
    };
    HWND tool = Make(WS_POPUP | WS_CAPTION, RECT{100, 100, 300, 200}, false);
    SetWindowLongA(tool, GWL_EXSTYLE, WS_EX_TOOLWINDOW);
    ShowWindow(tool, SW_SHOW);
    XWindow toolX = Display11().XWindowOf(tool);
    ASSERT_TRUE(WaitUntil([&] { return Managed(toolX); }));
    EXPECT_TRUE(WaitUntil([&] { return skipsTaskbar(toolX); }));

    HWND hwnd = Make(WS_OVERLAPPEDWINDOW, RECT{300, 200, 600, 400}, true);
    XWindow xwin = Display11().XWindowOf(hwnd);
    ASSERT_TRUE(WaitUntil([&] { return Managed(xwin); }));
    EXPECT_FALSE(skipsTaskbar(xwin));
    SetWindowLongA(hwnd, GWL_EXSTYLE, GetWindowLongA(hwnd, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
    EXPECT_TRUE(WaitUntil([&] { return skipsTaskbar(xwin); }));
    SetWindowLongA(hwnd, GWL_EXSTYLE, GetWindowLongA(hwnd, GWL_EXSTYLE) & ~WS_EX_TOOLWINDOW);
    EXPECT_TRUE(WaitUntil([&] { return !skipsTaskbar(xwin); }));
    EXPECT_TRUE(Managed(xwin));
}

}  // namespace

namespace {

TEST_F(WindowManaged, ADockItManagesIsTheTaskbarAndItsWorkAreaIsOurs)
{
    // A panel as another program maps one: a dock along the bottom reserving 32 pixels.
    XWindow dock = XCreateSimpleWindow(d, root, 0, 736, 1024, 32, 0, 0, 0);
    others.push_back(dock);
    Atom dockType = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(d, dock, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&dockType), 1);
    long strut[12] = {0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0, 1023};
    XChangeProperty(d, dock, XInternAtom(d, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(strut), 12);
    XMapWindow(d, dock);
    XSync(d, False);
    // The window manager takes the strut into its work area.
    ASSERT_TRUE(WaitUntil([&] {
        std::vector<unsigned long> area = CardinalsOf(d, root, "_NET_WORKAREA");
        return area.size() >= 4 && area[3] == 736;
    })) << "openbox kept no work area without the panel";
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(RectText(work), "0,0-1024,736");
    APPBARDATA data{};
    data.cbSize = sizeof data;
    ASSERT_EQ(SHAppBarMessage(ABM_GETTASKBARPOS, &data), (UINT_PTR)TRUE);
    EXPECT_EQ(data.uEdge, (UINT)ABE_BOTTOM);
    EXPECT_EQ(RectText(data.rc), "0,736-1024,768");
    // A window maximised fills what is left.
    HWND hwnd = Make(WS_OVERLAPPEDWINDOW, RECT{100, 100, 400, 300}, true);
    ShowWindow(hwnd, SW_MAXIMIZE);
    Pump();
    RECT client;
    GetClientRect(hwnd, &client);
    POINT corner{client.right, client.bottom};
    ClientToScreen(hwnd, &corner);
    RECT wr;
    GetWindowRect(hwnd, &wr);
    EXPECT_LE(corner.y, 736) << "the maximised window stays above the panel " << RectText(wr)
                             << " client " << RectText(client);
}

}  // namespace
