// Mouse input on the headless display turned into window messages: double clicks for
// classes that ask for them, the wheel for the focus window and up to its parents, and
// the one clock behind message times, timer procedures
// and double-click timing, which reads what GetTickCount reads.
#include "tests/platform/user32/MessageLog.h"

#include "platform/user32/HeadlessDisplay.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

#include <string>
#include <vector>

namespace {

using testlog::Logged;
using testlog::LoggingClass;
using testlog::MessageLog;

const char* ButtonName(UINT message)
{
    switch (message) {
    case WM_LBUTTONDOWN: return "L down";
    case WM_LBUTTONUP: return "L up";
    case WM_LBUTTONDBLCLK: return "L double";
    case WM_RBUTTONDOWN: return "R down";
    case WM_RBUTTONUP: return "R up";
    case WM_RBUTTONDBLCLK: return "R double";
    default: return "other";
    }
}

enum Press { Left, Right, LeftOnOther, LeftApart };

struct ClickCase {
    const char* name;
    UINT classStyle;
    std::vector<Press> presses;
    std::vector<std::string> expected;  // "left L down": the window and the message
};

TEST(Input, QuickSecondClicksBecomeDoubleClicksForClassesThatAskForThem)
{
    const ClickCase cases[] = {
        {"double click",
         CS_DBLCLKS,
         {Left, Left},
         {"left L down", "left L up", "left L double", "left L up"}},
        {"third click starts over",
         CS_DBLCLKS,
         {Left, Left, Left},
         {"left L down", "left L up", "left L double", "left L up", "left L down", "left L up"}},
        {"class without double clicks",
         0,
         {Left, Left},
         {"left L down", "left L up", "left L down", "left L up"}},
        {"right button",
         CS_DBLCLKS,
         {Right, Right},
         {"left R down", "left R up", "left R double", "left R up"}},
        {"other button",
         CS_DBLCLKS,
         {Left, Right},
         {"left L down", "left L up", "left R down", "left R up"}},
        {"other window",
         CS_DBLCLKS,
         {Left, LeftOnOther},
         {"left L down", "left L up", "right L down", "right L up"}},
        {"same window, out of the double-click rectangle",
         CS_DBLCLKS,
         {Left, LeftApart},
         {"left L down", "left L up", "left L down", "left L up"}},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWND frame = CreateWindowExA(0, LoggingClass(), "frame", WS_POPUP | WS_VISIBLE, 100, 100,
                                     300, 200, nullptr, nullptr, nullptr, nullptr);
        HWND left =
            CreateWindowExA(0, LoggingClass(c.classStyle), "left", WS_CHILD | WS_VISIBLE, 0, 0, 100,
                            100, frame, reinterpret_cast<HMENU>(1), nullptr, nullptr);
        HWND right =
            CreateWindowExA(0, LoggingClass(c.classStyle), "right", WS_CHILD | WS_VISIBLE, 150, 0,
                            100, 100, frame, reinterpret_cast<HMENU>(2), nullptr, nullptr);
        headless::PumpMessages();
        std::vector<std::string> seen;
        {
            MessageLog log;
            for (Press press : c.presses) {
                int x = press == LeftOnOther ? 300 : (press == LeftApart ? 190 : 150);
                headless::MoveMouse(x, 150);
                UINT button = press == Right ? VK_RBUTTON : VK_LBUTTON;
                headless::MouseButton(button, true);
                headless::MouseButton(button, false);
            }
            headless::PumpMessages();
            for (const Logged& entry : log.Only({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                                                 WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK}))
                seen.push_back(std::string(entry.hwnd == left
                                               ? "left "
                                               : (entry.hwnd == right ? "right " : "? ")) +
                               ButtonName(entry.message));
        }
        EXPECT_EQ(seen, c.expected);
        DestroyWindow(frame);
    }
}

TEST(Input, TheWheelTurnsForTheFocusWindowAndGoesUpToItsParents)
{
    HWND frame = CreateWindowExA(0, LoggingClass(), "frame", WS_POPUP | WS_VISIBLE, 100, 100, 300,
                                 200, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowExA(0, LoggingClass(), "child", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100,
                                 frame, reinterpret_cast<HMENU>(1), nullptr, nullptr);
    headless::PumpMessages();
    SetFocus(child);
    std::vector<Logged> wheel;
    {
        MessageLog log;
        headless::MoveMouse(350, 250);  // the wheel follows the focus, not the pointer
        headless::Wheel(-WHEEL_DELTA);
        headless::PumpMessages();
        wheel = log.Only({WM_MOUSEWHEEL});
    }
    // The child's DefWindowProc passes the message on to the frame unchanged.
    ASSERT_EQ(wheel.size(), 2u);
    EXPECT_EQ(wheel[0].hwnd, child);
    EXPECT_EQ(wheel[1].hwnd, frame);
    for (const Logged& entry : wheel) {
        EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(entry.wParam), -WHEEL_DELTA);
        EXPECT_EQ(GET_X_LPARAM(entry.lParam), 350);
        EXPECT_EQ(GET_Y_LPARAM(entry.lParam), 250);
    }
    DestroyWindow(frame);
}

// A time on GetTickCount's clock lies between two readings of it.
void ExpectBetween(DWORD time, DWORD before, DWORD after)
{
    EXPECT_LE(before, time);
    EXPECT_LE(time, after);
}

TEST(Input, MessageTimesComeFromTheTickCount)
{
    HWND hwnd = CreateWindowExA(0, LoggingClass(), "clock", WS_POPUP | WS_VISIBLE, 100, 100, 200,
                                100, nullptr, nullptr, nullptr, nullptr);
    headless::PumpMessages();
    MSG msg;

    DWORD before = GetTickCount();
    PostMessageA(hwnd, WM_USER + 1, 0, 0);
    DWORD after = GetTickCount();
    ASSERT_TRUE(PeekMessageA(&msg, hwnd, WM_USER + 1, WM_USER + 1, PM_REMOVE));
    ExpectBetween(msg.time, before, after);
    EXPECT_EQ(static_cast<DWORD>(GetMessageTime()), msg.time);

    headless::MoveMouse(150, 150);
    headless::PumpMessages();
    before = GetTickCount();
    headless::MouseButton(VK_LBUTTON, true);
    after = GetTickCount();
    ASSERT_TRUE(PeekMessageA(&msg, hwnd, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
    ExpectBetween(msg.time, before, after);
    headless::MouseButton(VK_LBUTTON, false);
    headless::PumpMessages();

    before = GetTickCount();
    ASSERT_EQ(SetTimer(hwnd, 3, 10, nullptr), 3u);
    ASSERT_TRUE(GetMessageA(&msg, hwnd, WM_TIMER, WM_TIMER));
    after = GetTickCount();
    ExpectBetween(msg.time, before + 10, after);
    KillTimer(hwnd, 3);
    DestroyWindow(hwnd);
}

DWORD g_timerTime = 0;
void CALLBACK RecordTimerTime(HWND, UINT, UINT_PTR, DWORD time)
{
    g_timerTime = time;
}

TEST(Input, TimerProceduresGetTheTickCount)
{
    DWORD before = GetTickCount();
    UINT_PTR id = SetTimer(nullptr, 0, 10, RecordTimerTime);
    ASSERT_NE(id, 0u);
    MSG msg;
    g_timerTime = 0;
    while (g_timerTime == 0 && GetMessageA(&msg, nullptr, 0, 0))
        DispatchMessageA(&msg);
    DWORD after = GetTickCount();
    KillTimer(nullptr, id);
    ExpectBetween(g_timerTime, before + 10, after);
}

}  // namespace
