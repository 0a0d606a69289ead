// Keyboard focus, activation, enabling and mouse capture on the headless display: the
// messages that announce each change, to whom and with which windows as parameters, and
// what hiding and destroying a window take away from it.
#include "platform/user32/HeadlessDisplay.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/LoggingWindow.h"
#include "tests/support/TestSupport.h"

#include <vector>

namespace {

using testing_support::ExpectedMessage;
using testing_support::LoggingClass;
using testing_support::MatchesSequence;
using testing_support::MessageLog;
using testing_support::ScopedRecording;

WPARAM AsWParam(HWND hwnd)
{
    return reinterpret_cast<WPARAM>(hwnd);
}
LPARAM AsLParam(HWND hwnd)
{
    return reinterpret_cast<LPARAM>(hwnd);
}

class Focus : public ::testing::Test {
protected:
    HWND MakeFrame(const char* title, int x)
    {
        HWND hwnd = CreateWindowExA(0, LoggingClass(), title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x,
                                    100, 300, 200, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr);
        log.Name(hwnd, title);
        return hwnd;
    }
    HWND MakeChild(HWND parent, int id, const char* name)
    {
        HWND hwnd = CreateWindowExA(
            0, LoggingClass(), "child", WS_CHILD | WS_VISIBLE, 10 + 60 * id, 10, 50, 20, parent,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr);
        log.Name(hwnd, name);
        return hwnd;
    }
    void SetUp() override
    {
        first = MakeFrame("first", 100);
        a = MakeChild(first, 1, "a");
        b = MakeChild(first, 2, "b");
        headless::PumpMessages();
    }
    void TearDown() override
    {
        if (IsWindow(first))
            DestroyWindow(first);
    }
    HWND first = nullptr, a = nullptr, b = nullptr;
    MessageLog log;  // what the windows receive while a test records
};

TEST_F(Focus, MovingTheFocusKillsItFirstThenSetsIt)
{
    SetFocus(a);
    ASSERT_EQ(GetFocus(), a);
    ScopedRecording recording(log);
    EXPECT_EQ(SetFocus(b), a);
    const std::vector<ExpectedMessage> moved = {{"a", WM_KILLFOCUS, AsWParam(b)},
                                                {"b", WM_SETFOCUS, AsWParam(a)}};
    EXPECT_TRUE(MatchesSequence(log.Only({WM_KILLFOCUS, WM_SETFOCUS}), moved));
    EXPECT_EQ(SetFocus(b), b);  // no change, no messages
    EXPECT_TRUE(MatchesSequence(log.Only({WM_KILLFOCUS, WM_SETFOCUS}), moved));
}

TEST_F(Focus, DisabledWindowsRefuseTheFocusAndLoseIt)
{
    SetFocus(a);
    ScopedRecording recording(log);
    EXPECT_FALSE(EnableWindow(a, FALSE));  // it was enabled
    EXPECT_NE(GetFocus(), a);
    EXPECT_EQ(SetFocus(a), nullptr);
    EXPECT_NE(GetFocus(), a);
    EXPECT_TRUE(MatchesSequence(log.Only({WM_KILLFOCUS}), {{"a", WM_KILLFOCUS}}));
    EXPECT_TRUE(MatchesSequence(log.Only({WM_ENABLE}), {{"a", WM_ENABLE, FALSE}}));
    EXPECT_TRUE(EnableWindow(a, TRUE));  // it was disabled
    SetFocus(a);
    EXPECT_EQ(GetFocus(), a);
    EXPECT_FALSE(EnableWindow(a, TRUE));  // unchanged: no WM_ENABLE
    // One more WM_ENABLE, for the window that was disabled.
    EXPECT_TRUE(MatchesSequence(log.Only({WM_ENABLE}), {{"a", WM_ENABLE, FALSE}, {WM_ENABLE}}));
}

TEST_F(Focus, ActivationDeactivatesTheOldWindowFirst)
{
    HWND second = MakeFrame("second", 500);
    SetActiveWindow(first);
    ASSERT_EQ(GetActiveWindow(), first);
    {
        ScopedRecording recording(log);
        EXPECT_EQ(SetActiveWindow(second), first);
        EXPECT_TRUE(MatchesSequence(log.Only({WM_NCACTIVATE, WM_ACTIVATE}),
                                    {{"first", WM_NCACTIVATE, FALSE},
                                     {"first", WM_ACTIVATE, WA_INACTIVE, AsLParam(second)},
                                     {"second", WM_NCACTIVATE, TRUE},
                                     {"second", WM_ACTIVATE, WA_ACTIVE, AsLParam(first)}}));
        EXPECT_EQ(GetForegroundWindow(), second);
        EXPECT_EQ(GetTopWindow(nullptr), second);  // activation brings it to the top
    }
    log.Clear();
    {
        ScopedRecording recording(log);
        EXPECT_EQ(SetActiveWindow(second), second);
        EXPECT_TRUE(MatchesSequence(log.Only({WM_NCACTIVATE, WM_ACTIVATE}), {}));
    }
    // The focus in another top-level window activates that window first.
    log.Clear();
    {
        ScopedRecording recording(log);
        SetFocus(a);
        EXPECT_EQ(GetActiveWindow(), first);
    }
    EXPECT_TRUE(MatchesSequence(log.Only({WM_ACTIVATE, WM_SETFOCUS}), {{"second", WM_ACTIVATE},
                                                                       {"first", WM_ACTIVATE},
                                                                       ExpectedMessage::AnyRun(),
                                                                       {"a", WM_SETFOCUS}}));
    EXPECT_FALSE(SetForegroundWindow(reinterpret_cast<HWND>(0x4)));
    DestroyWindow(second);
}

TEST_F(Focus, CaptureChangesAreAnnouncedToTheWindowThatLosesIt)
{
    ScopedRecording recording(log);
    SetCapture(a);
    EXPECT_EQ(GetCapture(), a);
    EXPECT_EQ(SetCapture(b), a);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(MatchesSequence(log.Only({WM_CAPTURECHANGED}),
                                {ExpectedMessage("a", WM_CAPTURECHANGED).WithLParam(AsLParam(b)),
                                 ExpectedMessage("b", WM_CAPTURECHANGED).WithLParam(0)}));
}

TEST_F(Focus, HidingAndDestroyingTakeFocusActivationAndCaptureAway)
{
    SetActiveWindow(first);
    SetFocus(a);
    ShowWindow(a, SW_HIDE);
    EXPECT_EQ(GetFocus(), first);  // a hidden child gives the focus to its parent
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

}  // namespace
