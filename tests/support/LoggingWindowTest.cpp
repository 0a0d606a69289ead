// The logging windows: they record every message while a recording lives and only then,
// an inner recording takes over from an outer one until it ends, the messages still reach
// DefWindowProcA, and each class style has a class of its own.
#include "tests/support/LoggingWindow.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using testing_support::ExpectedMessage;
using testing_support::LoggingClass;
using testing_support::MatchesSequence;
using testing_support::MessageLog;
using testing_support::ScopedRecording;

HWND MakeLoggingWindow(UINT classStyle = 0)
{
    HWND hwnd = CreateWindowExA(0, LoggingClass(classStyle), "logging", WS_POPUP, 10, 10, 100, 50,
                                nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(hwnd, nullptr);
    return hwnd;
}

TEST(LoggingWindow, RecordsWhileARecordingLivesAndLeavesTheRestToDefWindowProc)
{
    HWND hwnd = MakeLoggingWindow();
    MessageLog outer, inner;
    outer.Name(hwnd, "window");
    inner.Name(hwnd, "window");
    SendMessageA(hwnd, WM_USER + 1, 1, 0);  // no recording yet
    {
        ScopedRecording recording(outer);
        SendMessageA(hwnd, WM_USER + 1, 2, 0);
        {
            ScopedRecording takeover(inner);
            SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("renamed"));
        }
        SendMessageA(hwnd, WM_USER + 1, 3, 0);
    }
    SendMessageA(hwnd, WM_USER + 1, 4, 0);
    EXPECT_TRUE(MatchesSequence(outer, {{"window", WM_USER + 1, 2}, {"window", WM_USER + 1, 3}}));
    EXPECT_TRUE(MatchesSequence(inner, {{"window", WM_SETTEXT}}));
    char text[32] = {};
    GetWindowTextA(hwnd, text, sizeof(text));
    EXPECT_STREQ("renamed", text);
    DestroyWindow(hwnd);
}

TEST(LoggingWindow, EachClassStyleHasAClassOfItsOwn)
{
    const char* plain = LoggingClass();
    const char* doubleClicks = LoggingClass(CS_DBLCLKS);
    EXPECT_STRNE(plain, doubleClicks);
    EXPECT_EQ(plain, LoggingClass(0));  // registered once
    for (UINT style : {0u, static_cast<UINT>(CS_DBLCLKS)}) {
        HWND hwnd = MakeLoggingWindow(style);
        EXPECT_EQ(style, GetClassLongPtrA(hwnd, GCL_STYLE));
        DestroyWindow(hwnd);
    }
}

}  // namespace
