// Mouse input on the headless display turned into window messages: double clicks for
// classes that ask for them, within the double-click rectangle, the wheel for the focus
// window and up to its parents, TrackMouseEvent's
// WM_MOUSELEAVE when the pointer leaves a window, and the one clock behind message times,
// timer procedures and double-click timing, which reads what GetTickCount reads.
#include "platform/user32/HeadlessDisplay.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/LoggingWindow.h"
#include "tests/support/TestSupport.h"

#include <string>
#include <vector>

namespace {

using testing_support::ExpectedMessage;
using testing_support::LoggingClass;
using testing_support::MatchesSequence;
using testing_support::MessageLog;
using testing_support::ScopedRecording;

const std::vector<UINT> kButtonMessages = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                                           WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK};

enum Press { Left, Right, LeftOnOther, LeftFarAway, LeftNear };

struct ClickCase {
    const char* name;
    UINT classStyle;
    std::vector<Press> presses;
    std::vector<ExpectedMessage> expected;  // the button messages, to the left or right window
};

TEST(Input, QuickSecondClicksBecomeDoubleClicksForClassesThatAskForThem)
{
    const ClickCase cases[] = {
        {"double click",
         CS_DBLCLKS,
         {Left, Left},
         {{"left", WM_LBUTTONDOWN},
          {"left", WM_LBUTTONUP},
          {"left", WM_LBUTTONDBLCLK},
          {"left", WM_LBUTTONUP}}},
        {"third click starts over",
         CS_DBLCLKS,
         {Left, Left, Left},
         {{"left", WM_LBUTTONDOWN},
          {"left", WM_LBUTTONUP},
          {"left", WM_LBUTTONDBLCLK},
          {"left", WM_LBUTTONUP},
          {"left", WM_LBUTTONDOWN},
          {"left", WM_LBUTTONUP}}},
        {"class without double clicks",
         0,
         {Left, Left},
         {{"left", WM_LBUTTONDOWN},
          {"left", WM_LBUTTONUP},
          {"left", WM_LBUTTONDOWN},
          {"left", WM_LBUTTONUP}}},
        {"right button",
         CS_DBLCLKS,
         {Right, Right},
         {{"left", WM_RBUTTONDOWN},
          {"left", WM_RBUTTONUP},
          {"left", WM_RBUTTONDBLCLK},
          {"left", WM_RBUTTONUP}}},
        {"other button",
         CS_DBLCLKS,
         {Left, Right},
         {{"left", WM_LBUTTONDOWN},
          {"left", WM_LBUTTONUP},
          {"left", WM_RBUTTONDOWN},
          {"left", WM_RBUTTONUP}}},
        {"too far from the first click",
         CS_DBLCLKS,
         {Left, LeftFarAway},
         {{"left", WM_LBUTTONDOWN},
          {"left", WM_LBUTTONUP},
          {"left", WM_LBUTTONDOWN},
          {"left", WM_LBUTTONUP}}},
        {"within the double-click rectangle",
         CS_DBLCLKS,
         {Left, LeftNear},
         {{"left", WM_LBUTTONDOWN},
          {"left", WM_LBUTTONUP},
          {"left", WM_LBUTTONDBLCLK},
          {"left", WM_LBUTTONUP}}},
        {"other window",
         CS_DBLCLKS,
         {Left, LeftOnOther},
         {{"left", WM_LBUTTONDOWN},
          {"left", WM_LBUTTONUP},
          {"right", WM_LBUTTONDOWN},
          {"right", WM_LBUTTONUP}}},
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
        MessageLog log;
        log.Name(frame, "frame");
        log.Name(left, "left");
        log.Name(right, "right");
        {
            ScopedRecording recording(log);
            for (Press press : c.presses) {
                int x = press == LeftOnOther   ? 300
                        : press == LeftFarAway ? 190
                        : press == LeftNear    ? 152
                                               : 150;
                headless::MoveMouse(x, press == LeftNear ? 148 : 150);
                UINT button = press == Right ? VK_RBUTTON : VK_LBUTTON;
                headless::MouseButton(button, true);
                headless::MouseButton(button, false);
            }
            headless::PumpMessages();
        }
        EXPECT_TRUE(MatchesSequence(log.Only(kButtonMessages), c.expected));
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
    MessageLog log;
    {
        ScopedRecording recording(log);
        headless::MoveMouse(350, 250);  // the wheel follows the focus, not the pointer
        headless::Wheel(-WHEEL_DELTA);
        headless::PumpMessages();
    }
    MessageLog wheel = log.Only({WM_MOUSEWHEEL});
    // The child's DefWindowProc passes the message on to the frame unchanged.
    ASSERT_EQ(wheel.Size(), 2u);
    EXPECT_EQ(wheel[0].hwnd, child);
    EXPECT_EQ(wheel[1].hwnd, frame);
    for (const auto& entry : wheel) {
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

// The windows that got WM_MOUSELEAVE, by the names the log gave them.
std::vector<std::string> Leaves(const MessageLog& log)
{
    std::vector<std::string> left;
    for (const auto& entry : log.Only({WM_MOUSELEAVE}))
        left.push_back(entry.window);
    return left;
}

BOOL Track(HWND hwnd, DWORD flags = TME_LEAVE)
{
    TRACKMOUSEEVENT track{sizeof track, flags, hwnd, 0};
    return TrackMouseEvent(&track);
}

TEST(Input, TrackedWindowsHearOnceWhenThePointerLeavesTheirClientArea)
{
    HWND frame = CreateWindowExA(0, LoggingClass(), "frame", WS_POPUP | WS_VISIBLE, 100, 100, 300,
                                 200, nullptr, nullptr, nullptr, nullptr);
    HWND left = CreateWindowExA(0, LoggingClass(), "left", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100,
                                frame, reinterpret_cast<HMENU>(1), nullptr, nullptr);
    HWND right = CreateWindowExA(0, LoggingClass(), "right", WS_CHILD | WS_VISIBLE, 150, 0, 100,
                                 100, frame, reinterpret_cast<HMENU>(2), nullptr, nullptr);
    MessageLog log;
    ScopedRecording recording(log);
    log.Name(left, "left");
    log.Name(right, "right");
    headless::MoveMouse(150, 150);
    headless::PumpMessages();
    ASSERT_TRUE(Track(left));
    TRACKMOUSEEVENT query{sizeof query, TME_QUERY, nullptr, 0};
    ASSERT_TRUE(TrackMouseEvent(&query));
    EXPECT_EQ(query.hwndTrack, left);
    EXPECT_EQ(query.dwFlags, (DWORD)TME_LEAVE);
    // Moving inside the window is no leave; moving onto the parent is one, and only one.
    headless::MoveMouse(160, 160);
    headless::PumpMessages();
    EXPECT_TRUE(Leaves(log).empty());
    headless::MoveMouse(225, 150);
    headless::MoveMouse(230, 150);
    headless::PumpMessages();
    EXPECT_EQ(Leaves(log), (std::vector<std::string>{"left"}));
    query = TRACKMOUSEEVENT{sizeof query, TME_QUERY, nullptr, 0};
    ASSERT_TRUE(TrackMouseEvent(&query));
    EXPECT_EQ(query.hwndTrack, nullptr);
    // Asked while the pointer is elsewhere, the leave comes at once.
    ASSERT_TRUE(Track(right));
    headless::PumpMessages();
    EXPECT_EQ(Leaves(log), (std::vector<std::string>{"left", "right"}));
    // From one tracked window straight into another; then a cancelled tracking.
    headless::MoveMouse(260, 150);
    ASSERT_TRUE(Track(right));
    headless::MoveMouse(150, 150);
    headless::PumpMessages();
    ASSERT_TRUE(Track(left));
    EXPECT_EQ(Leaves(log), (std::vector<std::string>{"left", "right", "right"}));
    ASSERT_TRUE(Track(left, TME_LEAVE | TME_CANCEL));
    headless::MoveMouse(600, 600);
    headless::PumpMessages();
    EXPECT_EQ(Leaves(log), (std::vector<std::string>{"left", "right", "right"}));
    // Wrong requests fail.
    TRACKMOUSEEVENT wrong{sizeof wrong - 1, TME_LEAVE, left, 0};
    SetLastError(0);
    EXPECT_FALSE(TrackMouseEvent(&wrong));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(Track(reinterpret_cast<HWND>(0x1234)));
    DestroyWindow(frame);
}

}  // namespace
