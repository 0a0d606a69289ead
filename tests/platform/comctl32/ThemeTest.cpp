// The visual-styles switch: IsThemeActive is found at run time and reports the switch;
// the "theme" platform setting decides it; a switch sends WM_THEMECHANGED once to every
// top-level window of the process and to all their descendants (windows of another
// thread too) and the controls take their other look at once; and both looks of the
// standard and common controls are snapshotted.
#include "CommonControlsFixture.h"

#include <windows.h>
#include <commctrl.h>
#include <uxtheme.h>

#include "platform/ntdll/Prefix.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using controls_test::ColorText;
using controls_test::PixelOf;
using controls_test::Pump;
using controls_test::ThemeFor;

using IsThemeActiveFunction = BOOL(WINAPI*)();

class Themes : public controls_test::ControlsTest {};

TEST_F(Themes, IsThemeActiveIsFoundAtRunTimeAndReportsTheSwitch)
{
    ThemeFor restore(true);
    HMODULE library = LoadLibraryA("UXTHEME.DLL");
    ASSERT_NE(library, nullptr);
    auto isThemeActive = reinterpret_cast<IsThemeActiveFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("uxtheme"), "IsThemeActive")));
    ASSERT_NE(isThemeActive, nullptr);
    EXPECT_TRUE(isThemeActive());
    EXPECT_EQ(EnableTheming(FALSE), S_OK);
    EXPECT_FALSE(isThemeActive());
    EXPECT_FALSE(IsAppThemed());
    EXPECT_EQ(EnableTheming(TRUE), S_OK);
    EXPECT_TRUE(isThemeActive());
    EXPECT_TRUE(IsAppThemed());
}

TEST_F(Themes, ThePlatformSettingDecidesTheTheme)
{
    ThemeFor restore(true);
    std::string conf = platform::PrefixDirectory() + "/platform.conf";
    struct Case {
        const char* file;  // null: no file
        BOOL active;
    };
    const Case cases[] = {
        {"theme = off\n", FALSE},
        {nullptr, TRUE},
        {"# the look\ntheme=off # classic\n", FALSE},
        {"theme = on\n", TRUE},
        {"theme = off\n", FALSE},
        {"display = headless\n", TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file != nullptr ? c.file : "no file");
        if (c.file != nullptr)
            testing_support::WriteTestFile(conf, std::string(c.file));
        else
            remove(conf.c_str());
        platform::ApplyThemeSetting();
        EXPECT_EQ(IsThemeActive(), c.active);
    }
    remove(conf.c_str());
}

// Counts the WM_THEMECHANGED messages each window receives, in front of its own procedure.
std::map<HWND, int> g_changes;
std::map<HWND, WNDPROC> g_procedures;

LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_THEMECHANGED)
        ++g_changes[hwnd];
    return CallWindowProcA(g_procedures[hwnd], hwnd, msg, wParam, lParam);
}

void Count(HWND hwnd)
{
    g_procedures[hwnd] = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingProc)));
}

// A top-level window on a thread of its own, which reports the theme changes it gets.
class OtherThreadWindow {
    static constexpr UINT kEnd = WM_APP + 1;  // ends the thread's message loop

public:
    OtherThreadWindow()
    {
        std::future<HWND> window = made_.get_future();
        thread_ = std::thread([this] {
            HWND hwnd = CreateWindowExA(0, controls_test::ParentClass(), "Other thread",
                                        WS_OVERLAPPED | WS_CAPTION, 500, 400, 200, 100, nullptr,
                                        nullptr, nullptr, nullptr);
            made_.set_value(hwnd);
            MSG msg;
            while (GetMessageA(&msg, nullptr, 0, 0) > 0 && msg.message != kEnd) {
                if (msg.message == WM_THEMECHANGED && !reported_) {
                    reported_ = true;
                    changed_.set_value();
                }
                DispatchMessageA(&msg);
            }
            DestroyWindow(hwnd);
        });
        hwnd_ = window.get();
    }
    ~OtherThreadWindow()
    {
        PostMessageA(hwnd_, kEnd, 0, 0);
        thread_.join();
    }
    bool GotThemeChange()
    {
        return changes_.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    }
    HWND Get() const { return hwnd_; }

private:
    std::promise<HWND> made_;
    std::promise<void> changed_;
    std::future<void> changes_ = changed_.get_future();
    bool reported_ = false;  // touched by the window's thread only
    std::thread thread_;
    HWND hwnd_ = nullptr;
};

TEST_F(Themes, ASwitchReachesEveryWindowAndItsChildrenOnce)
{
    ThemeFor restore(true);
    HWND button = Child("Button", "Mount", BS_PUSHBUTTON, 10, 10, 100, 30);
    HWND bar = Child(PROGRESS_CLASSA, "", 0, 10, 50, 200, 16);
    HWND group = Child("Static", "", SS_LEFT, 10, 80, 200, 60);
    HWND nested = CreateWindowExA(0, "Button", "Nested", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 5,
                                  5, 150, 20, group, nullptr, nullptr, nullptr);
    HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 10, 10, parent, nullptr,
                               nullptr, nullptr);
    HWND second = CreateWindowExA(0, controls_test::ParentClass(), "Second",
                                  WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 300, 300, 200, 100,
                                  nullptr, nullptr, nullptr, nullptr);
    OtherThreadWindow other;
    const std::vector<HWND> windows{parent, button, bar, group, nested, tip, second};
    g_changes.clear();
    for (HWND hwnd : windows)
        Count(hwnd);
    EXPECT_EQ(EnableTheming(FALSE), S_OK);
    for (HWND hwnd : windows)
        EXPECT_EQ(g_changes[hwnd], 1) << hwnd;
    EXPECT_TRUE(other.GotThemeChange());
    // Switching to what is already on sends nothing.
    EnableTheming(FALSE);
    for (HWND hwnd : windows)
        EXPECT_EQ(g_changes[hwnd], 1) << hwnd;
    for (HWND hwnd : windows)
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_procedures[hwnd]));
    DestroyWindow(second);
}

TEST_F(Themes, ControlsTakeTheirOtherLookAtOnce)
{
    ThemeFor restore(true);
    HWND button = Child("Button", "", BS_PUSHBUTTON, 10, 10, 100, 30);
    HWND check = Child("Button", "", BS_AUTOCHECKBOX, 10, 50, 100, 20);
    HWND bar = Child(PROGRESS_CLASSA, "", 0, 10, 80, 200, 16);
    SendMessageA(bar, PBM_SETPOS, 50, 0);
    Pump();
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    COLORREF themedFace = PixelOf(button, 50, 8);
    COLORREF themedBox = PixelOf(check, 6, 10);
    COLORREF themedBar = PixelOf(bar, 20, 8);
    EXPECT_NE(themedFace, face) << ColorText(themedFace);
    EXPECT_GT(GetRValue(themedFace), 230) << ColorText(themedFace);
    EXPECT_NE(themedBox, RGB(255, 255, 255)) << ColorText(themedBox);
    EXPECT_NE(themedBar, highlight) << ColorText(themedBar);
    EnableTheming(FALSE);
    Pump();
    EXPECT_EQ(PixelOf(button, 50, 8), face);
    EXPECT_EQ(PixelOf(check, 6, 10), RGB(255, 255, 255));
    EXPECT_EQ(PixelOf(bar, 20, 8), highlight);
    EnableTheming(TRUE);
    Pump();
    EXPECT_EQ(PixelOf(button, 50, 8), themedFace);
    EXPECT_EQ(PixelOf(check, 6, 10), themedBox);
    EXPECT_EQ(PixelOf(bar, 20, 8), themedBar);
}

TEST_F(Themes, ThemedButtonsLightUpUnderThePointer)
{
    ThemeFor themed(true);
    HWND button = Child("Button", "", BS_PUSHBUTTON, 10, 10, 100, 30);
    HWND check = Child("Button", "", BS_AUTOCHECKBOX, 10, 50, 100, 20);
    Pump();
    COLORREF face = PixelOf(button, 50, 8);
    COLORREF box = PixelOf(check, 6, 10);
    POINT centre = CentreOf(button);
    headless::MoveMouse(centre.x, centre.y);
    Pump();
    COLORREF hot = PixelOf(button, 50, 8);
    EXPECT_NE(hot, face);
    // Hot buttons turn bluish.
    EXPECT_GT(GetBValue(hot), GetRValue(hot)) << ColorText(hot);
    RECT r;
    GetWindowRect(check, &r);
    headless::MoveMouse(r.left + 6, r.top + 10);
    Pump();
    EXPECT_EQ(PixelOf(button, 50, 8), face);
    EXPECT_NE(PixelOf(check, 6, 10), box);
    headless::MoveMouse(1000, 700);
    Pump();
    EXPECT_EQ(PixelOf(check, 6, 10), box);
    // The classic look has no hot state.
    EnableTheming(FALSE);
    headless::MoveMouse(centre.x, centre.y);
    Pump();
    EXPECT_EQ(PixelOf(button, 50, 8), GetSysColor(COLOR_BTNFACE));
}

TEST_F(Themes, BothLooksAreSnapshotted)
{
    controls_test::SnapshotFolder folder;
    std::vector<std::vector<uint8_t>> pictures;
    for (bool on : {true, false}) {
        ThemeFor theme(on);
        std::vector<HWND> made{
            Child("Button", "Mount...", BS_PUSHBUTTON, 10, 10, 100, 28),
            Child("Button", "Default", BS_DEFPUSHBUTTON, 120, 10, 100, 28),
            Child("Button", "Disabled", BS_PUSHBUTTON | WS_DISABLED, 230, 10, 100, 28),
            Child("Button", "Hot", BS_PUSHBUTTON, 340, 10, 100, 28),
            Child("Button", "Pressed", BS_PUSHBUTTON, 10, 48, 100, 28),
            Child("Button", "Unchecked", BS_AUTOCHECKBOX, 10, 90, 120, 20),
            Child("Button", "Checked", BS_AUTOCHECKBOX, 140, 90, 120, 20),
            Child("Button", "Third state", BS_AUTO3STATE, 270, 90, 120, 20),
            Child("Button", "Radio", BS_AUTORADIOBUTTON | WS_GROUP, 10, 120, 120, 20),
            Child("Button", "Chosen", BS_AUTORADIOBUTTON, 140, 120, 120, 20),
            Child("Button", "Off", BS_AUTOCHECKBOX | WS_DISABLED, 270, 120, 120, 20),
            Child(PROGRESS_CLASSA, "", 0, 10, 160, 300, 18),
        };
        SendMessageA(made[4], BM_SETSTATE, TRUE, 0);
        SendMessageA(made[6], BM_SETCHECK, BST_CHECKED, 0);
        SendMessageA(made[7], BM_SETCHECK, BST_INDETERMINATE, 0);
        SendMessageA(made[9], BM_SETCHECK, BST_CHECKED, 0);
        SendMessageA(made[11], PBM_SETPOS, 60, 0);
        POINT hot = CentreOf(made[3]);
        headless::MoveMouse(hot.x, hot.y);
        std::string png =
            folder.File(on ? "quillon-controls-themed.png" : "quillon-controls-classic.png");
        ASSERT_TRUE(headless::Snapshot(parent, png.c_str()));
        pictures.push_back(testing_support::ReadWholeFile(png));
        EXPECT_GT(pictures.back().size(), 1000u);
        for (HWND hwnd : made)
            DestroyWindow(hwnd);
        headless::MoveMouse(1000, 700);
        Pump();
    }
    EXPECT_NE(pictures[0], pictures[1]);
}

}  // namespace
