// Window positions, showing, creation and destruction on the headless display: the
// messages each call sends, in the order Windows documents, and the client rectangle
// the frame of each style leaves, which AdjustWindowRectEx must turn back into the
// window rectangle.
#include "platform/user32/HeadlessDisplay.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/LoggingWindow.h"
#include "tests/support/TestSupport.h"

#include <functional>
#include <vector>

namespace {

using testing_support::ExpectedMessage;
using testing_support::LoggingClass;
using testing_support::MatchesSequence;
using testing_support::MessageLog;
using testing_support::ScopedRecording;

struct Windows {
    HWND frame = nullptr;
    HWND child = nullptr;
    HWND made = nullptr;  // a window the call under test creates
};

// Names the windows in the log by their part in the case.
void NameWindows(MessageLog& log, const Windows& windows)
{
    log.Name(windows.frame, "frame");
    if (windows.child != nullptr)
        log.Name(windows.child, "child");
    if (windows.made != nullptr)
        log.Name(windows.made, "made");
}

struct SequenceCase {
    const char* name;
    bool frameVisible;
    bool withChild;
    std::function<void(Windows&)> call;
    std::vector<UINT> watched;
    std::vector<ExpectedMessage> expected;
};

const std::vector<UINT> kPlacing = {
    WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE};
const std::vector<UINT> kCreating = {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_PARENTNOTIFY};
const std::vector<UINT> kDestroying = {WM_DESTROY, WM_NCDESTROY};

TEST(WindowPos, CallsSendTheirMessagesInOrder)
{
    const SequenceCase cases[] = {
        {"move",
         true,
         false,
         [](Windows& w) {
             SetWindowPos(w.frame, nullptr, 150, 120, 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
         },
         kPlacing,
         {{"frame", WM_WINDOWPOSCHANGING}, {"frame", WM_WINDOWPOSCHANGED}, {"frame", WM_MOVE}}},
        {"size",
         true,
         false,
         [](Windows& w) {
             SetWindowPos(w.frame, nullptr, 0, 0, 320, 240,
                          SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
         },
         kPlacing,
         {{"frame", WM_WINDOWPOSCHANGING},
          {"frame", WM_NCCALCSIZE},
          {"frame", WM_WINDOWPOSCHANGED},
          {"frame", WM_SIZE}}},
        {"frame changed",
         true,
         false,
         [](Windows& w) {
             SetWindowPos(w.frame, nullptr, 0, 0, 0, 0,
                          SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                              SWP_FRAMECHANGED);
         },
         kPlacing,
         {{"frame", WM_WINDOWPOSCHANGING},
          {"frame", WM_NCCALCSIZE},
          {"frame", WM_WINDOWPOSCHANGED}}},
        {"no changing",
         true,
         false,
         [](Windows& w) {
             SetWindowPos(w.frame, nullptr, 130, 110, 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
         },
         kPlacing,
         {{"frame", WM_WINDOWPOSCHANGED}, {"frame", WM_MOVE}}},
        {"hide",
         true,
         false,
         [](Windows& w) { ShowWindow(w.frame, SW_HIDE); },
         kPlacing,
         {{"frame", WM_SHOWWINDOW},
          {"frame", WM_WINDOWPOSCHANGING},
          {"frame", WM_WINDOWPOSCHANGED}}},
        {"hide hidden",
         false,
         false,
         [](Windows& w) { ShowWindow(w.frame, SW_HIDE); },
         kPlacing,
         {}},
        {"show",
         false,
         false,
         [](Windows& w) { ShowWindow(w.frame, SW_SHOWNA); },
         kPlacing,
         {{"frame", WM_SHOWWINDOW},
          {"frame", WM_WINDOWPOSCHANGING},
          {"frame", WM_WINDOWPOSCHANGED}}},
        {"show shown",
         true,
         false,
         [](Windows& w) { ShowWindow(w.frame, SW_SHOWNA); },
         kPlacing,
         {}},
        {"create",
         false,
         false,
         [](Windows& w) {
             w.made = CreateWindowExA(0, LoggingClass(), "made", WS_OVERLAPPEDWINDOW, 10, 10, 200,
                                      100, nullptr, nullptr, nullptr, nullptr);
         },
         kCreating,
         {{"made", WM_NCCREATE}, {"made", WM_NCCALCSIZE}, {"made", WM_CREATE}}},
        {"create child",
         true,
         false,
         [](Windows& w) {
             w.made = CreateWindowExA(0, LoggingClass(), "made", WS_CHILD, 10, 10, 50, 20, w.frame,
                                      reinterpret_cast<HMENU>(5), nullptr, nullptr);
         },
         kCreating,
         {{"made", WM_NCCREATE},
          {"made", WM_NCCALCSIZE},
          {"made", WM_CREATE},
          {"frame", WM_PARENTNOTIFY}}},
        // WM_DESTROY goes to the window, then to its children; WM_NCDESTROY comes after the
        // children are gone.
        {"destroy",
         false,
         true,
         [](Windows& w) { DestroyWindow(w.frame); },
         kDestroying,
         {{"frame", WM_DESTROY},
          {"child", WM_DESTROY},
          {"child", WM_NCDESTROY},
          {"frame", WM_NCDESTROY}}},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        Windows windows;
        windows.frame =
            CreateWindowExA(0, LoggingClass(), "frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 100,
                            100, 300, 200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(windows.frame, nullptr);
        if (c.withChild)
            windows.child =
                CreateWindowExA(0, LoggingClass(), "child", WS_CHILD | WS_VISIBLE, 5, 5, 60, 30,
                                windows.frame, reinterpret_cast<HMENU>(4), nullptr, nullptr);
        if (c.frameVisible)
            ShowWindow(windows.frame, SW_SHOWNA);
        headless::PumpMessages();
        MessageLog log;
        {
            ScopedRecording recording(log);
            c.call(windows);
        }
        NameWindows(log, windows);
        EXPECT_TRUE(MatchesSequence(log.Only(c.watched), c.expected));
        if (windows.made != nullptr)
            DestroyWindow(windows.made);
        if (IsWindow(windows.frame))
            DestroyWindow(windows.frame);
    }
}

TEST(WindowPos, MovesAndSizesReportTheNewPlaceToTheWindow)
{
    HWND frame = CreateWindowExA(0, LoggingClass(), "frame", WS_OVERLAPPEDWINDOW, 100, 100, 300,
                                 200, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowExA(WS_EX_CLIENTEDGE, LoggingClass(), "child", WS_CHILD | WS_VISIBLE,
                                 5, 5, 60, 30, frame, nullptr, nullptr, nullptr);
    MessageLog log;
    log.Name(child, "child");
    {
        ScopedRecording recording(log);
        SetWindowPos(child, nullptr, 20, 30, 80, 40, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    int edge = GetSystemMetrics(SM_CXEDGE);
    // WM_MOVE carries the client origin in the parent's client coordinates.
    EXPECT_TRUE(
        MatchesSequence(log.Only({WM_MOVE, WM_SIZE}),
                        {ExpectedMessage(WM_MOVE).WithLParam(MAKELPARAM(20 + edge, 30 + edge)),
                         {WM_SIZE, SIZE_RESTORED, MAKELPARAM(80 - 2 * edge, 40 - 2 * edge)}}));
    DestroyWindow(frame);
}

struct FrameCase {
    const char* name;
    DWORD style;
    DWORD exStyle;
    bool menu;
    int frame;    // expected width of the frame on each side
    int caption;  // expected caption height (0: none)
};

// The client rectangle each style leaves, and AdjustWindowRectEx as its inverse.
TEST(WindowPos, ClientAreaFollowsTheFrameAndAdjustWindowRectInvertsIt)
{
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    const int thick = GetSystemMetrics(SM_CXFRAME), dialog = GetSystemMetrics(SM_CXDLGFRAME);
    const int border = GetSystemMetrics(SM_CXBORDER), edge = GetSystemMetrics(SM_CXEDGE);
    const FrameCase cases[] = {
        {"overlapped", WS_OVERLAPPEDWINDOW, 0, false, thick, caption},
        {"overlapped with menu", WS_OVERLAPPEDWINDOW, 0, true, thick, caption},
        {"dialog caption", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, false, dialog, caption},
        {"modal frame", WS_POPUP | WS_SYSMENU, WS_EX_DLGMODALFRAME, false, dialog, 0},
        {"thick popup", WS_POPUP | WS_THICKFRAME, 0, false, thick, 0},
        {"bordered popup", WS_POPUP | WS_BORDER, 0, false, border, 0},
        {"bare popup", WS_POPUP, 0, false, 0, 0},
        {"client edge", WS_POPUP | WS_BORDER, WS_EX_CLIENTEDGE, false, border + edge, 0},
        {"static edge", WS_POPUP, WS_EX_STATICEDGE, false, border, 0},
        {"both edges with menu", WS_POPUP | WS_CAPTION, WS_EX_CLIENTEDGE | WS_EX_STATICEDGE, true,
         dialog + edge + border, caption},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        HMENU menu = nullptr;
        if (c.menu) {
            menu = CreateMenu();
            AppendMenuA(menu, MF_STRING, 1, "&File");
        }
        HWND hwnd = CreateWindowExA(c.exStyle, LoggingClass(), c.name, c.style, 100, 100, 300, 200,
                                    nullptr, menu, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        int bar = c.menu ? GetSystemMetrics(SM_CYMENU) : 0;
        RECT client;
        GetClientRect(hwnd, &client);
        EXPECT_EQ(client.right, 300 - 2 * c.frame);
        EXPECT_EQ(client.bottom, 200 - 2 * c.frame - c.caption - bar);
        POINT origin{0, 0};
        ClientToScreen(hwnd, &origin);
        EXPECT_EQ(origin.x, 100 + c.frame);
        EXPECT_EQ(origin.y, 100 + c.frame + c.caption + bar);
        RECT adjusted = client;
        OffsetRect(&adjusted, origin.x, origin.y);
        ASSERT_TRUE(AdjustWindowRectEx(&adjusted, GetWindowLongA(hwnd, GWL_STYLE), c.menu,
                                       GetWindowLongA(hwnd, GWL_EXSTYLE)));
        RECT window;
        GetWindowRect(hwnd, &window);
        EXPECT_TRUE(EqualRect(&adjusted, &window)) << adjusted.left << "," << adjusted.top << ","
                                                   << adjusted.right << "," << adjusted.bottom;
        // A resize applies the same rule.
        SetWindowPos(hwnd, nullptr, 0, 0, 250, 150, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        GetClientRect(hwnd, &client);
        EXPECT_EQ(client.right, 250 - 2 * c.frame);
        EXPECT_EQ(client.bottom, 150 - 2 * c.frame - c.caption - bar);
        DestroyWindow(hwnd);
    }
}

// A window that keeps a 10-pixel strip of its own at the right, as a scroll bar does.
LRESULT CALLBACK StripProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = DefWindowProcA(hwnd, msg, wParam, lParam);
    if (msg == WM_NCCALCSIZE)
        reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0].right -= 10;
    return result;
}

TEST(WindowPos, AMoveKeepsTheClientAreaTheWindowAskedFor)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = StripProc;
    wc.lpszClassName = "QuillonStripWindow";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "QuillonStripWindow", "strip", WS_POPUP, 100, 100, 300, 200,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 290);
    SetWindowPos(hwnd, nullptr, 150, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 290);
    EXPECT_EQ(client.bottom, 200);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    EXPECT_EQ(origin.x, 150);
    EXPECT_EQ(origin.y, 120);
    DestroyWindow(hwnd);
}

TEST(WindowPos, ClientAreaNeverTurnsInsideOut)
{
    HWND hwnd = CreateWindowExA(0, LoggingClass(), "tiny", WS_OVERLAPPEDWINDOW, 100, 100, 5, 5,
                                nullptr, nullptr, nullptr, nullptr);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 0);
    EXPECT_EQ(client.bottom, 0);
    DestroyWindow(hwnd);
}

}  // namespace
