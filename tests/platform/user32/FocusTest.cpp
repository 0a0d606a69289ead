// Keyboard focus, activation, enabling and mouse capture on the headless display: the
// messages that announce each change, to whom and with which windows as parameters, and
// what hiding and destroying a window take away from it.
#include "tests/platform/user32/MessageLog.h"

#include "user32/HeadlessDisplay.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

#include <vector>

namespace {

using testlog::Logged;
using testlog::LoggingClass;
using testlog::MessageLog;

class Focus : public ::testing::Test {
  protected:
    HWND MakeFrame(const char* title, int x)
    {
        HWND hwnd = CreateWindowExA(0, LoggingClass(), title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x,
                                    100, 300, 200, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr);
        return hwnd;
    }
    HWND MakeChild(HWND parent, int id)
    {
        HWND hwnd = CreateWindowExA(
            0, LoggingClass(), "child", WS_CHILD | WS_VISIBLE, 10 + 60 * id, 10, 50, 20, parent,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr);
        return hwnd;
    }
    void SetUp() override
    {
        first = MakeFrame("first", 100);
        a = MakeChild(first, 1);
        b = MakeChild(first, 2);
        headless::PumpMessages();
    }
    void TearDown() override
    {
        if (IsWindow(first))
            DestroyWindow(first);
    }
    HWND first = nullptr, a = nullptr, b = nullptr;
};

TEST_F(Focus, MovingTheFocusKillsItFirstThenSetsIt)
{
    SetFocus(a);
    ASSERT_EQ(GetFocus(), a);
    MessageLog log;
    EXPECT_EQ(SetFocus(b), a);
    std::vector<Logged> seen = log.Only({WM_KILLFOCUS, WM_SETFOCUS});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].hwnd, a);
    EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_KILLFOCUS));
    EXPECT_EQ(reinterpret_cast<HWND>(seen[0].wParam), b);
    EXPECT_EQ(seen[1].hwnd, b);
    EXPECT_EQ(seen[1].message, static_cast<UINT>(WM_SETFOCUS));
    EXPECT_EQ(reinterpret_cast<HWND>(seen[1].wParam), a);
    EXPECT_EQ(SetFocus(b), b); // no change, no messages
    EXPECT_EQ(log.Only({WM_KILLFOCUS, WM_SETFOCUS}).size(), 2u);
}

TEST_F(Focus, DisabledWindowsRefuseTheFocusAndLoseIt)
{
    SetFocus(a);
    MessageLog log;
    EXPECT_FALSE(EnableWindow(a, FALSE)); // it was enabled
    EXPECT_NE(GetFocus(), a);
    EXPECT_EQ(SetFocus(a), nullptr);
    EXPECT_NE(GetFocus(), a);
    std::vector<Logged> killed = log.Only({WM_KILLFOCUS});
    ASSERT_EQ(killed.size(), 1u);
    EXPECT_EQ(killed[0].hwnd, a);
    std::vector<Logged> enabled = log.Only({WM_ENABLE});
    ASSERT_EQ(enabled.size(), 1u);
    EXPECT_EQ(enabled[0].hwnd, a);
    EXPECT_EQ(enabled[0].wParam, static_cast<WPARAM>(FALSE));
    EXPECT_TRUE(EnableWindow(a, TRUE)); // it was disabled
    SetFocus(a);
    EXPECT_EQ(GetFocus(), a);
    EXPECT_FALSE(EnableWindow(a, TRUE)); // unchanged: no WM_ENABLE
    EXPECT_EQ(log.Only({WM_ENABLE}).size(), 2u);
}

TEST_F(Focus, ActivationDeactivatesTheOldWindowFirst)
{
    HWND second = MakeFrame("second", 500);
    SetActiveWindow(first);
    ASSERT_EQ(GetActiveWindow(), first);
    {
        MessageLog log;
        EXPECT_EQ(SetActiveWindow(second), first);
        std::vector<Logged> seen = log.Only({WM_NCACTIVATE, WM_ACTIVATE});
        ASSERT_EQ(seen.size(), 4u);
        EXPECT_EQ(seen[0].hwnd, first);
        EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_NCACTIVATE));
        EXPECT_EQ(seen[0].wParam, static_cast<WPARAM>(FALSE));
        EXPECT_EQ(seen[1].hwnd, first);
        EXPECT_EQ(seen[1].message, static_cast<UINT>(WM_ACTIVATE));
        EXPECT_EQ(LOWORD(seen[1].wParam), WA_INACTIVE);
        EXPECT_EQ(reinterpret_cast<HWND>(seen[1].lParam), second);
        EXPECT_EQ(seen[2].hwnd, second);
        EXPECT_EQ(seen[2].message, static_cast<UINT>(WM_NCACTIVATE));
        EXPECT_EQ(seen[2].wParam, static_cast<WPARAM>(TRUE));
        EXPECT_EQ(seen[3].hwnd, second);
        EXPECT_EQ(seen[3].message, static_cast<UINT>(WM_ACTIVATE));
        EXPECT_EQ(LOWORD(seen[3].wParam), WA_ACTIVE);
        EXPECT_EQ(reinterpret_cast<HWND>(seen[3].lParam), first);
        EXPECT_EQ(GetForegroundWindow(), second);
        EXPECT_EQ(GetTopWindow(nullptr), second); // activation brings it to the top
    }
    {
        MessageLog log;
        EXPECT_EQ(SetActiveWindow(second), second);
        EXPECT_TRUE(log.Only({WM_NCACTIVATE, WM_ACTIVATE}).empty());
    }
    // The focus in another top-level window activates that window first.
    {
        MessageLog log;
        SetFocus(a);
        EXPECT_EQ(GetActiveWindow(), first);
        std::vector<Logged> seen = log.Only({WM_ACTIVATE, WM_SETFOCUS});
        ASSERT_GE(seen.size(), 3u);
        EXPECT_EQ(seen[0].hwnd, second);
        EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_ACTIVATE));
        EXPECT_EQ(seen[1].hwnd, first);
        EXPECT_EQ(seen[1].message, static_cast<UINT>(WM_ACTIVATE));
        EXPECT_EQ(seen.back().hwnd, a);
        EXPECT_EQ(seen.back().message, static_cast<UINT>(WM_SETFOCUS));
    }
    EXPECT_FALSE(SetForegroundWindow(reinterpret_cast<HWND>(0x4)));
    DestroyWindow(second);
}

TEST_F(Focus, CaptureChangesAreAnnouncedToTheWindowThatLosesIt)
{
    MessageLog log;
    SetCapture(a);
    EXPECT_EQ(GetCapture(), a);
    EXPECT_EQ(SetCapture(b), a);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    std::vector<Logged> seen = log.Only({WM_CAPTURECHANGED});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].hwnd, a);
    EXPECT_EQ(reinterpret_cast<HWND>(seen[0].lParam), b);
    EXPECT_EQ(seen[1].hwnd, b);
    EXPECT_EQ(seen[1].lParam, 0);
}

TEST_F(Focus, HidingAndDestroyingTakeFocusActivationAndCaptureAway)
{
    SetActiveWindow(first);
    SetFocus(a);
    ShowWindow(a, SW_HIDE);
    EXPECT_EQ(GetFocus(), first); // a hidden child gives the focus to its parent
    SetFocus(b);
    SetCapture(b);
    DestroyWindow(b);
    EXPECT_EQ(GetFocus(), first);
    EXPECT_EQ(GetCapture(), nullptr);
    ShowWindow(first, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    HWND other = MakeFrame("other", 300);
    EXPECT_EQ(GetActiveWindow(), other);
    DestroyWindow(other);
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

} // namespace
