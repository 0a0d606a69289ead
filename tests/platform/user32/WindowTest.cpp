// Windows on the headless display: classes and subclassing, messages within and across
// threads, the non-client area (hit tests, caption drag, minimise and restore), painting,
// WM_PRINT into a memory DC, timers and snapshots.
#include "platform/user32/HeadlessDisplay.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/MessageLog.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

unsigned long GetCurrentThreadIdForTest()
{
    return (unsigned long)std::hash<std::thread::id>{}(std::this_thread::get_id());
}

const COLORREF kPaintColor = RGB(0, 128, 255);
testing_support::MessageLog* g_log = nullptr;

LRESULT CALLBACK TestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (g_log != nullptr)
        g_log->Record(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        RECT r{2, 2, 20, 20};
        HBRUSH brush = CreateSolidBrush(kPaintColor);
        FillRect(hdc, &r, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: {
        RECT r{2, 2, 20, 20};
        HBRUSH brush = CreateSolidBrush(kPaintColor);
        FillRect((HDC)wParam, &r, brush);
        DeleteObject(brush);
        return 0;
    }
    case WM_USER + 7: return (LRESULT)GetCurrentThreadIdForTest();
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

class Windows : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = TestProc;
        wc.lpszClassName = "QuillonTestWindow";
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        RegisterClassA(&wc);
    }
    HWND MakeFrame(DWORD style = WS_OVERLAPPEDWINDOW)
    {
        HWND hwnd = CreateWindowExA(0, "QuillonTestWindow", "Test frame", style | WS_VISIBLE, 100,
                                    100, 300, 200, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr);
        headless::PumpMessages();
        return hwnd;
    }
    void TearDown() override { g_log = nullptr; }
};

TEST_F(Windows, CreateSetsRectanglesFromTheFrame)
{
    HWND hwnd = MakeFrame();
    RECT window, client;
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    EXPECT_EQ(window.left, 100);
    EXPECT_EQ(window.right - window.left, 300);
    RECT adjusted = client;
    AdjustWindowRectEx(&adjusted, WS_OVERLAPPEDWINDOW, FALSE, 0);
    EXPECT_EQ(adjusted.right - adjusted.left, 300);
    EXPECT_EQ(adjusted.bottom - adjusted.top, 200);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    EXPECT_EQ(origin.x, 100 + GetSystemMetrics(SM_CXFRAME));
    EXPECT_EQ(origin.y, 100 + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION));
    char name[64];
    GetClassNameA(hwnd, name, sizeof name);
    EXPECT_STREQ(name, "QuillonTestWindow");
    EXPECT_EQ(FindWindowA("QuillonTestWindow", "Test frame"), hwnd);
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(SendMessageA(hwnd, WM_NULL, 0, 0), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Windows, ChildTreeAndControlIdentifiers)
{
    HWND frame = MakeFrame();
    HWND a = CreateWindowExA(0, "QuillonTestWindow", "a", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20,
                             frame, (HMENU)101, nullptr, nullptr);
    HWND b = CreateWindowExA(0, "QuillonTestWindow", "b", WS_CHILD | WS_VISIBLE, 70, 10, 50, 20,
                             frame, (HMENU)102, nullptr, nullptr);
    EXPECT_EQ(GetDlgItem(frame, 102), b);
    EXPECT_EQ(GetDlgCtrlID(a), 101);
    EXPECT_EQ(GetParent(a), frame);
    EXPECT_TRUE(IsChild(frame, b));
    EXPECT_EQ(GetWindow(frame, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    POINT p{75, 15};
    MapWindowPoints(frame, b, &p, 1);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 5);
    std::vector<HWND> seen;
    EnumChildWindows(
        frame,
        [](HWND h, LPARAM l) {
            reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
            return TRUE;
        },
        (LPARAM)&seen);
    EXPECT_EQ(seen, (std::vector<HWND>{a, b}));
    HDWP dwp = BeginDeferWindowPos(2);
    dwp = DeferWindowPos(dwp, a, nullptr, 0, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dwp = DeferWindowPos(dwp, b, nullptr, 0, 0, 80, 30, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(EndDeferWindowPos(dwp));
    RECT ra, rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    POINT ta{ra.left, ra.top};
    ScreenToClient(frame, &ta);
    EXPECT_EQ(ta.y, 40);
    EXPECT_EQ(rb.right - rb.left, 80);
    DestroyWindow(frame);
    EXPECT_FALSE(IsWindow(a));
}

WNDPROC g_previous = nullptr;
std::vector<std::string>* g_order = nullptr;

LRESULT CALLBACK Subclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_USER + 1)
        g_order->push_back("subclass");
    return CallWindowProcA(g_previous, hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK OrderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_USER + 1) {
        g_order->push_back("class");
        return 42;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST_F(Windows, SubclassSeesMessagesBeforeTheClassProcedure)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = OrderProc;
    wc.lpszClassName = "QuillonOrderWindow";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "QuillonOrderWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr,
                                nullptr, nullptr, nullptr);
    std::vector<std::string> order;
    g_order = &order;
    g_previous = (WNDPROC)SetWindowLongPtrA(hwnd, GWLP_WNDPROC, (LONG_PTR)Subclass);
    EXPECT_EQ(g_previous, OrderProc);
    EXPECT_EQ(SendMessageA(hwnd, WM_USER + 1, 0, 0), 42);
    EXPECT_EQ(order, (std::vector<std::string>{"subclass", "class"}));
    DestroyWindow(hwnd);
}

TEST_F(Windows, PostedMessagesComeInOrderAndGetMessageBlocks)
{
    HWND hwnd = MakeFrame();
    PostMessageA(hwnd, WM_USER + 2, 1, 0);
    PostMessageA(hwnd, WM_USER + 2, 2, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, hwnd, WM_USER + 2, WM_USER + 2, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1u);
    ASSERT_TRUE(GetMessageA(&msg, hwnd, WM_USER + 2, WM_USER + 2));
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_FALSE(PeekMessageA(&msg, hwnd, WM_USER + 2, WM_USER + 2, PM_REMOVE));
    // A message posted from another thread later wakes a blocked GetMessage.
    std::thread poster([hwnd] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        PostMessageA(hwnd, WM_USER + 3, 9, 0);
    });
    ASSERT_TRUE(GetMessageA(&msg, nullptr, WM_USER + 3, WM_USER + 3));
    EXPECT_EQ(msg.wParam, 9u);
    poster.join();
    PostQuitMessage(3);
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, (UINT)WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    DestroyWindow(hwnd);
}

TEST_F(Windows, SendMessageAcrossThreadsRunsInTheOwnerThread)
{
    HWND hwnd = MakeFrame();
    std::atomic<LRESULT> answer{0};
    std::atomic<unsigned long> senderThread{0};
    std::thread sender([&] {
        senderThread = GetCurrentThreadIdForTest();
        answer = SendMessageA(hwnd, WM_USER + 7, 0, 0);
    });
    // The owner runs sent messages while it waits for its own messages.
    while (answer == 0) {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sender.join();
    EXPECT_EQ((unsigned long)answer.load(), GetCurrentThreadIdForTest());
    EXPECT_NE((unsigned long)answer.load(), senderThread.load());
    DestroyWindow(hwnd);
}

TEST_F(Windows, SendMessageTimeoutToABusyThreadTimesOutAndItsLateAnswerIsDropped)
{
    HWND hwnd = MakeFrame();
    DWORD_PTR result = 99;
    std::atomic<int> outcome{-1};
    std::atomic<DWORD> error{0};
    std::thread sender([&] {
        outcome = static_cast<int>(
            SendMessageTimeoutA(hwnd, WM_USER + 7, 0, 0, SMTO_NORMAL, 100, &result));
        error = GetLastError();
    });
    // This thread, the window's, looks at its queue only after the sender gave up.
    sender.join();
    EXPECT_EQ(outcome.load(), 0);
    EXPECT_EQ(error.load(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_EQ(result, 99u);
    headless::PumpMessages();  // runs the message now: its answer finds nobody waiting
    // A thread that answers in time gives its result.
    std::thread answered([&] {
        outcome = static_cast<int>(
            SendMessageTimeoutA(hwnd, WM_USER + 7, 0, 0, SMTO_BLOCK, 5000, &result));
    });
    while (outcome.load() != 1) {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    answered.join();
    EXPECT_EQ(static_cast<unsigned long>(result), GetCurrentThreadIdForTest());
    DestroyWindow(hwnd);
}

TEST_F(Windows, HitTestRegionsMatchTheFrame)
{
    HWND hwnd = MakeFrame();
    RECT r;
    GetWindowRect(hwnd, &r);
    int frame = GetSystemMetrics(SM_CXFRAME);
    int caption = GetSystemMetrics(SM_CYCAPTION);
    struct Case {
        int x, y;
        LRESULT expected;
    };
    const Case cases[] = {
        {r.left + 150, r.top + frame + caption / 2, HTCAPTION},
        {r.left + 150, r.top + 100, HTCLIENT},
        {r.left + 1, r.top + 100, HTLEFT},
        {r.right - 1, r.top + 100, HTRIGHT},
        {r.left + 150, r.top + 1, HTTOP},
        {r.left + 150, r.bottom - 1, HTBOTTOM},
        {r.left + 1, r.top + 1, HTTOPLEFT},
        {r.right - 1, r.bottom - 1, HTBOTTOMRIGHT},
        {r.right - frame - 10, r.top + frame + 8, HTCLOSE},
        {r.right - frame - 30, r.top + frame + 8, HTMAXBUTTON},
        {r.right - frame - 47, r.top + frame + 8, HTMINBUTTON},
        {r.left + frame + 6, r.top + frame + 8, HTSYSMENU},
        {r.right + 5, r.top + 100, HTNOWHERE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.expected)
            << c.x << "," << c.y;
    DestroyWindow(hwnd);
    // A fixed dialog frame has borders, not sizing edges.
    HWND fixed = MakeFrame(WS_POPUP | WS_CAPTION | WS_SYSMENU);
    GetWindowRect(fixed, &r);
    EXPECT_EQ(SendMessageA(fixed, WM_NCHITTEST, 0, MAKELPARAM(r.left + 1, r.top + 100)), HTBORDER);
    DestroyWindow(fixed);
}

TEST_F(Windows, CaptionDragMovesTheWindow)
{
    HWND hwnd = MakeFrame();
    RECT before;
    GetWindowRect(hwnd, &before);
    int x = before.left + 120, y = before.top + 12;
    headless::MoveMouse(x, y);
    headless::MouseButton(VK_LBUTTON, true);
    headless::MoveMouse(x + 30, y + 10);
    headless::MoveMouse(x + 60, y + 25);
    headless::MouseButton(VK_LBUTTON, false);
    headless::PumpMessages();
    RECT after;
    GetWindowRect(hwnd, &after);
    EXPECT_EQ(after.left, before.left + 60);
    EXPECT_EQ(after.top, before.top + 25);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(hwnd);
}

TEST_F(Windows, FrameDragResizesWithinTheMinimumTrackSize)
{
    HWND hwnd = MakeFrame();
    RECT before;
    GetWindowRect(hwnd, &before);
    headless::MoveMouse(before.right - 1, before.top + 100);
    headless::MouseButton(VK_LBUTTON, true);
    headless::MoveMouse(before.right + 49, before.top + 100);
    headless::MouseButton(VK_LBUTTON, false);
    headless::PumpMessages();
    RECT after;
    GetWindowRect(hwnd, &after);
    EXPECT_EQ(after.right - after.left, 350);
    headless::MoveMouse(after.right - 1, after.top + 100);
    headless::MouseButton(VK_LBUTTON, true);
    headless::MoveMouse(after.right - 600, after.top + 100);
    headless::MouseButton(VK_LBUTTON, false);
    headless::PumpMessages();
    GetWindowRect(hwnd, &after);
    EXPECT_EQ(after.right - after.left, GetSystemMetrics(SM_CXMINTRACK));
    DestroyWindow(hwnd);
}

TEST_F(Windows, MinimiseAndRestoreThroughSystemCommands)
{
    HWND hwnd = MakeFrame();
    RECT before;
    GetWindowRect(hwnd, &before);
    SendMessageA(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(hwnd));
    SendMessageA(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(hwnd));
    RECT after;
    GetWindowRect(hwnd, &after);
    EXPECT_TRUE(EqualRect(&before, &after));
    // The close box sends SC_CLOSE, which closes the window.
    RECT r;
    GetWindowRect(hwnd, &r);
    headless::Click(r.right - GetSystemMetrics(SM_CXFRAME) - 10,
                    r.top + GetSystemMetrics(SM_CYFRAME) + 8);
    headless::PumpMessages();
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(Windows, PaintingAndSnapshot)
{
    HWND hwnd = MakeFrame();
    UpdateWindow(hwnd);
    testing_support::TempDir dir;
    std::string png = dir.File("frame.png");
    ASSERT_TRUE(headless::Snapshot(hwnd, png.c_str()));
    std::vector<uint8_t> data = testing_support::ReadWholeFile(png);
    ASSERT_GT(data.size(), 8u);
    EXPECT_EQ(std::string(data.begin() + 1, data.begin() + 4), "PNG");
    // The client area shows what WM_PAINT drew.
    HDC hdc = GetDC(hwnd);
    EXPECT_EQ(GetPixel(hdc, 5, 5), kPaintColor);
    EXPECT_EQ(GetPixel(hdc, 50, 50), GetSysColor(COLOR_BTNFACE));
    ReleaseDC(hwnd, hdc);
    DestroyWindow(hwnd);
}

TEST_F(Windows, PrintPaintsWindowAndChildrenIntoAMemoryDc)
{
    HWND frame = MakeFrame();
    CreateWindowExA(0, "QuillonTestWindow", "child", WS_CHILD | WS_VISIBLE, 100, 50, 60, 40, frame,
                    (HMENU)5, nullptr, nullptr);
    HDC screen = GetDC(frame);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 300, 200);
    HGDIOBJ old = SelectObject(memory, bitmap);
    SendMessageA(frame, WM_PRINT, (WPARAM)memory,
                 PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
    POINT client{0, 0};
    ClientToScreen(frame, &client);
    RECT wr;
    GetWindowRect(frame, &wr);
    int cx = client.x - wr.left, cy = client.y - wr.top;
    EXPECT_EQ(GetPixel(memory, cx + 5, cy + 5), kPaintColor);  // the frame's client paint
    EXPECT_EQ(GetPixel(memory, cx + 100 + 5, cy + 50 + 5), kPaintColor);  // the child's paint
    EXPECT_EQ(GetPixel(memory, cx + 80, cy + 120),
              GetSysColor(COLOR_BTNFACE));                                   // erased background
    EXPECT_EQ(GetPixel(memory, 150, 10), GetSysColor(COLOR_ACTIVECAPTION));  // caption
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(frame, screen);
    DestroyWindow(frame);
}

TEST_F(Windows, PrintOwnedTakesOnlyTheVisibleOwnedWindows)
{
    HWND frame = MakeFrame(WS_POPUP | WS_BORDER);
    RECT wr;
    GetWindowRect(frame, &wr);
    // Two owned pop-ups over the frame, one hidden: both paint kPaintColor at (2, 2).
    HWND shown =
        CreateWindowExA(0, "QuillonTestWindow", "shown", WS_POPUP | WS_VISIBLE, wr.left + 40,
                        wr.top + 40, 30, 30, frame, nullptr, nullptr, nullptr);
    HWND hidden = CreateWindowExA(0, "QuillonTestWindow", "hidden", WS_POPUP, wr.left + 140,
                                  wr.top + 40, 30, 30, frame, nullptr, nullptr, nullptr);
    ASSERT_NE(hidden, nullptr);
    HDC screen = GetDC(frame);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 300, 200);
    HGDIOBJ old = SelectObject(memory, bitmap);
    SendMessageA(frame, WM_PRINT, (WPARAM)memory,
                 PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_OWNED);
    EXPECT_EQ(GetPixel(memory, 40 + 5, 40 + 5), kPaintColor);
    EXPECT_EQ(GetPixel(memory, 140 + 5, 40 + 5), GetSysColor(COLOR_BTNFACE));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(frame, screen);
    DestroyWindow(shown);
    DestroyWindow(hidden);
    DestroyWindow(frame);
}

TEST_F(Windows, PaintingTheFrameLeavesTheClientAreaAsItWasPainted)
{
    HWND frame = MakeFrame();
    HDC hdc = GetDC(frame);
    RECT r{30, 30, 60, 60};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(hdc, &r, red);
    DeleteObject(red);
    SendMessageA(frame, WM_NCPAINT, 1, 0);
    EXPECT_EQ(GetPixel(hdc, 40, 40), RGB(255, 0, 0));
    ReleaseDC(frame, hdc);
    HDC window = GetWindowDC(frame);
    EXPECT_EQ(GetPixel(window, 150, 10), GetSysColor(COLOR_ACTIVECAPTION));
    ReleaseDC(frame, window);
    DestroyWindow(frame);
}

TEST_F(Windows, TimersArriveAndStop)
{
    HWND hwnd = MakeFrame();
    ASSERT_EQ(SetTimer(hwnd, 7, 20, nullptr), 7u);
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, hwnd, WM_TIMER, WM_TIMER));
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_TRUE(KillTimer(hwnd, 7));
    EXPECT_FALSE(KillTimer(hwnd, 7));
    DestroyWindow(hwnd);
}

TEST_F(Windows, TypingSendsKeyAndCharacterMessagesToTheFocus)
{
    HWND hwnd = MakeFrame();
    SetFocus(hwnd);
    testing_support::MessageLog log;
    g_log = &log;
    headless::TypeText("a");
    headless::PumpMessages();
    g_log = nullptr;
    EXPECT_TRUE(
        testing_support::MatchesSequence(log.Only({WM_KEYDOWN, WM_CHAR, WM_KEYUP}),
                                         {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_KEYUP, 'A'}}));
    DestroyWindow(hwnd);
}

WNDPROC g_gripPrevious = nullptr;

// A subclass that answers HTBOTTOMRIGHT in a 16-pixel client corner, as a layout
// resizer's size grip does.
LRESULT CALLBACK GripSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCHITTEST) {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(hwnd, &p);
        RECT client;
        GetClientRect(hwnd, &client);
        if (p.x >= client.right - 16 && p.y >= client.bottom - 16 && p.x < client.right &&
            p.y < client.bottom)
            return HTBOTTOMRIGHT;
    }
    return CallWindowProcA(g_gripPrevious, hwnd, msg, wParam, lParam);
}

TEST_F(Windows, AddedSizingFrameAndClientGripResize)
{
    HWND hwnd = MakeFrame(WS_POPUP | WS_CAPTION | WS_SYSMENU);
    RECT before;
    GetClientRect(hwnd, &before);
    SetWindowLongA(hwnd, GWL_STYLE, GetWindowLongA(hwnd, GWL_STYLE) | WS_THICKFRAME);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    RECT after;
    GetClientRect(hwnd, &after);
    int grow = GetSystemMetrics(SM_CXFRAME) - GetSystemMetrics(SM_CXDLGFRAME);
    EXPECT_EQ(after.right, before.right - 2 * grow);
    g_gripPrevious = (WNDPROC)SetWindowLongPtrA(hwnd, GWLP_WNDPROC, (LONG_PTR)GripSubclass);
    RECT window;
    GetWindowRect(hwnd, &window);
    POINT corner{after.right - 4, after.bottom - 4};
    ClientToScreen(hwnd, &corner);
    headless::MoveMouse(corner.x, corner.y);
    headless::MouseButton(VK_LBUTTON, true);
    headless::MoveMouse(corner.x + 40, corner.y + 30);
    headless::MouseButton(VK_LBUTTON, false);
    headless::PumpMessages();
    RECT resized;
    GetWindowRect(hwnd, &resized);
    EXPECT_EQ(resized.right - resized.left, window.right - window.left + 40);
    EXPECT_EQ(resized.bottom - resized.top, window.bottom - window.top + 30);
    EXPECT_EQ(resized.left, window.left);
    DestroyWindow(hwnd);
}

TEST_F(Windows, PlacementKeepsTheNormalPositionWhileMinimised)
{
    HWND hwnd = MakeFrame();
    RECT normal;
    GetWindowRect(hwnd, &normal);
    ShowWindow(hwnd, SW_MINIMIZE);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ASSERT_TRUE(GetWindowPlacement(hwnd, &placement));
    EXPECT_EQ(placement.showCmd, (UINT)SW_SHOWMINIMIZED);
    EXPECT_TRUE(EqualRect(&placement.rcNormalPosition, &normal));
    ShowWindow(hwnd, SW_RESTORE);
    placement.rcNormalPosition = RECT{200, 150, 520, 400};
    placement.showCmd = SW_SHOWNORMAL;
    ASSERT_TRUE(SetWindowPlacement(hwnd, &placement));
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_TRUE(EqualRect(&r, &placement.rcNormalPosition));
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_LT(work.bottom, GetSystemMetrics(SM_CYSCREEN));
    ANIMATIONINFO animation{sizeof animation, 1};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETANIMATION, sizeof animation, &animation, 0));
    EXPECT_EQ(animation.iMinAnimate, 1);  // on unless platform.conf turns it off
    DestroyWindow(hwnd);
}

int g_timerCalls = 0;
void CALLBACK CountTimer(HWND, UINT, UINT_PTR, DWORD)
{
    ++g_timerCalls;
}

TEST_F(Windows, TimerProceduresRunFromDispatch)
{
    g_timerCalls = 0;
    UINT_PTR id = SetTimer(nullptr, 0, 15, CountTimer);
    ASSERT_NE(id, 0u);
    MSG msg;
    while (g_timerCalls < 2 && GetMessageA(&msg, nullptr, 0, 0))
        DispatchMessageA(&msg);
    EXPECT_EQ(g_timerCalls, 2);
    EXPECT_TRUE(KillTimer(nullptr, id));
}

TEST_F(Windows, CursorFollowsTheHitTestAndTheClassCursor)
{
    HWND frame = MakeFrame();
    HWND edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, frame,
                                (HMENU)3, nullptr, nullptr);
    RECT r;
    GetWindowRect(edit, &r);
    headless::MoveMouse(r.left + 5, r.top + 5);
    headless::PumpMessages();
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_IBEAM));
    GetWindowRect(frame, &r);
    headless::MoveMouse(r.right - 1, r.top + 100);
    headless::PumpMessages();
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_SIZEWE));
    headless::MoveMouse(r.left + 150, r.top + 150);
    headless::PumpMessages();
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
    DestroyWindow(frame);
}

TEST_F(Windows, HiddenAndDisabledWindowsTakeNoInput)
{
    HWND frame = MakeFrame();
    SetFocus(frame);
    EXPECT_EQ(GetFocus(), frame);
    ShowWindow(frame, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(frame));
    EXPECT_NE(GetFocus(), frame);
    ShowWindow(frame, SW_SHOW);
    EnableWindow(frame, FALSE);
    EXPECT_FALSE(IsWindowEnabled(frame));
    EXPECT_EQ(SetFocus(frame), nullptr);
    testing_support::MessageLog log;
    g_log = &log;
    RECT r;
    GetWindowRect(frame, &r);
    headless::Click(r.left + 150, r.top + 100);
    headless::PumpMessages();
    g_log = nullptr;
    EXPECT_TRUE(testing_support::MatchesSequence(log.Only({WM_LBUTTONDOWN}), {}));
    EnableWindow(frame, TRUE);
    DestroyWindow(frame);
}

TEST_F(Windows, PropertiesAndRegisteredMessages)
{
    HWND hwnd = MakeFrame();
    EXPECT_TRUE(SetPropA(hwnd, "Owner", (HANDLE)0x55));
    EXPECT_EQ(GetPropA(hwnd, "Owner"), (HANDLE)0x55);
    EXPECT_EQ(RemovePropA(hwnd, "Owner"), (HANDLE)0x55);
    EXPECT_EQ(GetPropA(hwnd, "Owner"), nullptr);
    UINT first = RegisterWindowMessageA("TaskbarCreated");
    EXPECT_GE(first, 0xC000u);
    EXPECT_EQ(RegisterWindowMessageA("taskbarcreated"), first);
    EXPECT_NE(RegisterWindowMessageA("Other"), first);
    DestroyWindow(hwnd);
}

}  // namespace
