// The window core tells the display of the state the screen follows: SetParent and a new
// owner, direct style changes, WM_SETICON, the title of a window that is not a child,
// SetForegroundWindow (also on the active window, and for the top-level window of a
// child) and minimising, each exactly once, as the headless display's log records them.
#include "platform/user32/HeadlessDisplay.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace headless {

void PrintTo(const DisplayCall& call, std::ostream* out)
{
    *out << call.call << "(" << call.hwnd << ")";
}

}  // namespace headless

namespace {

std::string Describe(const std::vector<headless::DisplayCall>& calls)
{
    std::string text;
    for (const headless::DisplayCall& call : calls)
        text += call.call + "(" + std::to_string(reinterpret_cast<uintptr_t>(call.hwnd)) + ") ";
    return text;
}

class DisplayCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "DisplayCallsWindow";
        RegisterClassA(&wc);
        owner = Make(WS_POPUP, nullptr);
        top = Make(WS_OVERLAPPEDWINDOW, nullptr);
        child = Make(WS_CHILD | WS_VISIBLE, top);
        ShowWindow(top, SW_SHOW);
        headless::PumpMessages();
    }
    void TearDown() override
    {
        for (HWND hwnd : {child, top, owner})
            if (IsWindow(hwnd))
                DestroyWindow(hwnd);
    }
    HWND Make(DWORD style, HWND parent)
    {
        HWND hwnd = CreateWindowExA(0, "DisplayCallsWindow", "calls", style, 10, 10, 200, 150,
                                    parent, nullptr, nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr);
        return hwnd;
    }

    HWND owner = nullptr, top = nullptr, child = nullptr;
};

struct CallCase {
    const char* name;
    std::function<void(HWND owner, HWND top, HWND child)> action;
    const char* call;
    int window;  // 0 owner, 1 top, 2 child
};

TEST_F(DisplayCalls, EachStateChangeReachesTheDisplayOnce)
{
    static HICON icon = LoadIconA(nullptr, IDI_APPLICATION);
    const CallCase cases[] = {
        {"SetParent under the owner", [](HWND o, HWND t, HWND) { SetParent(t, o); },
         "ParentChanged", 1},
        {"SetParent back to the desktop", [](HWND, HWND t, HWND) { SetParent(t, nullptr); },
         "ParentChanged", 1},
        {"a new owner",
         [](HWND o, HWND t, HWND) { SetWindowLongPtrA(t, GWLP_HWNDPARENT, (LONG_PTR)o); },
         "ParentChanged", 1},
        {"WS_VISIBLE cleared by a style change",
         [](HWND, HWND t, HWND) {
             SetWindowLongA(t, GWL_STYLE, GetWindowLongA(t, GWL_STYLE) & ~WS_VISIBLE);
         },
         "StyleChanged", 1},
        {"an extended style",
         [](HWND, HWND t, HWND) { SetWindowLongA(t, GWL_EXSTYLE, WS_EX_TOOLWINDOW); },
         "StyleChanged", 1},
        {"WM_SETICON",
         [](HWND, HWND t, HWND) { SendMessageA(t, WM_SETICON, ICON_BIG, (LPARAM)icon); },
         "IconChanged", 1},
        {"the title", [](HWND, HWND t, HWND) { SetWindowTextA(t, "new title"); }, "TextChanged", 1},
        {"SetForegroundWindow on the active window",
         [](HWND, HWND t, HWND) { SetForegroundWindow(t); }, "ForegroundRequested", 1},
        {"SetForegroundWindow on a child", [](HWND, HWND, HWND c) { SetForegroundWindow(c); },
         "ForegroundRequested", 1},
        {"minimising", [](HWND, HWND t, HWND) { ShowWindow(t, SW_MINIMIZE); }, "WindowMinimized",
         1},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.name);
        headless::ClearDisplayCalls();
        c.action(owner, top, child);
        HWND windows[] = {owner, top, child};
        std::vector<headless::DisplayCall> calls = headless::DisplayCalls();
        EXPECT_EQ(calls, (std::vector<headless::DisplayCall>{{c.call, windows[c.window]}}))
            << Describe(calls);
    }
    // A control's text is no title: the display hears nothing of it.
    headless::ClearDisplayCalls();
    SetWindowTextA(child, "label");
    EXPECT_TRUE(headless::DisplayCalls().empty()) << Describe(headless::DisplayCalls());
}

}  // namespace

TEST_F(DisplayCalls, TheDisplayShowsEachOpacityALayeredWindowIsGiven)
{
    headless::ClearOpacities();
    // Not layered: refused, nothing reaches the screen.
    EXPECT_FALSE(SetLayeredWindowAttributes(top, 0, 100, LWA_ALPHA));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetWindowLongA(top, GWL_EXSTYLE, GetWindowLongA(top, GWL_EXSTYLE) | WS_EX_LAYERED);
    for (BYTE alpha : {255, 242, 230, 128})
        EXPECT_TRUE(SetLayeredWindowAttributes(top, 0, alpha, LWA_ALPHA));
    // A colour key alone leaves the window opaque.
    EXPECT_TRUE(SetLayeredWindowAttributes(top, RGB(1, 2, 3), 7, LWA_COLORKEY));
    EXPECT_EQ(headless::Opacities(top), (std::vector<BYTE>{255, 242, 230, 128, 255}));
    EXPECT_TRUE(headless::Opacities(owner).empty());
    headless::ClearOpacities();
    EXPECT_TRUE(headless::Opacities(top).empty());
}
