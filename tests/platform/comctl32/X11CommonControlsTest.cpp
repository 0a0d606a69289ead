// The common controls on the X11 display: the test process starts its own Xvfb and picks
// the display as a program does at start. A dialog made from a resource template with a
// report list, a progress bar and a button with a tooltip is created and used with the
// theme on and then off: rows inserted and one selected by an XTest click (LVN_ITEMCHANGED
// reaches the dialog), the progress position set and read back, and the button's tip shown
// after the pointer rests on it, as an override-redirect X window mapped on the server.
#include "resources/DriveListIds.h"
#include "platform/user32/Display.h"
#include "platform/user32/X11Display.h"

#include <windows.h>
#include <commctrl.h>
#include <uxtheme.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Xlib last: its macros (None, Bool, Status...) would break the headers above.
#define Window XWindow
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#undef Window

#include "tests/support/XServer.h"

namespace {

testing_support::ProgramXServer* const g_server = &testing_support::ProgramXServer::Get();

// What the dialog saw: the list's selection changes and the tooltip it made.
struct DialogRecord {
    std::vector<std::string> selections;  // "item old->new" of LVN_ITEMCHANGED
    HWND tip = nullptr;
};
DialogRecord* g_record = nullptr;

// The button's tooltip, made as a dialog makes it: a whole-window tool that subclasses
// the button, so no relaying is needed.
HWND MakeButtonTip(HWND dialog)
{
    HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
                               nullptr, nullptr);
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = dialog;
    ti.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(dialog, IDC_COPYSTOP));
    ti.lpszText = const_cast<char*>("Stops the copy and keeps what is copied");
    SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    SendMessageA(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 150);
    return tip;
}

INT_PTR CALLBACK CopyProgressProc(HWND dialog, UINT msg, WPARAM, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        if (g_record != nullptr)
            g_record->tip = MakeButtonTip(dialog);
        return TRUE;
    }
    if (msg != WM_NOTIFY || g_record == nullptr)
        return FALSE;
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header->idFrom == IDC_COPYLIST && header->code == LVN_ITEMCHANGED) {
        auto* change = reinterpret_cast<NMLISTVIEW*>(lParam);
        if ((change->uOldState ^ change->uNewState) & LVIS_SELECTED)
            g_record->selections.push_back(std::to_string(change->iItem) + " " +
                                           std::to_string(change->uOldState & LVIS_SELECTED) +
                                           "->" +
                                           std::to_string(change->uNewState & LVIS_SELECTED));
    }
    return TRUE;
}

using testing_support::XUser;

// The pixels along the middle row of a progress bar that are green (the themed bar) and
// in the highlight colour (the classic blocks).
struct BarPixels {
    int green = 0;
    int highlight = 0;
};

BarPixels CountBarPixels(HWND bar)
{
    RECT client;
    GetClientRect(bar, &client);
    HDC hdc = GetDC(bar);
    BarPixels pixels;
    for (int x = 0; x < client.right; ++x) {
        COLORREF c = GetPixel(hdc, x, client.bottom / 2);
        pixels.green += GetGValue(c) > GetRValue(c) + 60 && GetGValue(c) > GetBValue(c) + 60;
        pixels.highlight += c == GetSysColor(COLOR_HIGHLIGHT);
    }
    ReleaseDC(bar, hdc);
    return pixels;
}

class X11CommonControls : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (!g_server->Problem().empty())
            GTEST_SKIP() << g_server->Problem();
        ASSERT_STREQ(CurrentDisplay().Name(), "x11");
        ASSERT_NE(user.Get(), nullptr);
        ASSERT_EQ(EnableTheming(GetParam() ? TRUE : FALSE), S_OK);
        InitCommonControls();
        g_record = &record;
        dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCE(IDD_COPYPROGRESS), nullptr,
                                    CopyProgressProc, 0);
        ASSERT_NE(dialog, nullptr);
        ShowWindow(dialog, SW_SHOW);
        UpdateWindow(dialog);
        Pump();
    }
    void TearDown() override
    {
        if (dialog != nullptr && IsWindow(dialog))
            DestroyWindow(dialog);
        Pump();
        g_record = nullptr;
        EnableTheming(TRUE);
    }
    void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (dialog == nullptr || !IsDialogMessageA(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
    }
    // Pumps until done() holds; false after the safety timeout of ten seconds.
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
    POINT CentreOnScreen(HWND hwnd, RECT r)
    {
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(hwnd, &p);
        return p;
    }
    bool CursorAt(POINT p)
    {
        POINT now;
        GetCursorPos(&now);
        return now.x == p.x && now.y == p.y;
    }
    bool MappedOverrideRedirect(HWND hwnd)
    {
        auto xwin = static_cast<platform::X11Display&>(CurrentDisplay()).XWindowOf(hwnd);
        XWindowAttributes attributes;
        return xwin != 0 && XGetWindowAttributes(user.Get(), xwin, &attributes) &&
               attributes.map_state == IsViewable && attributes.override_redirect;
    }

    XUser user;
    DialogRecord record;
    HWND dialog = nullptr;
};

TEST_P(X11CommonControls, DialogWithAListAProgressBarAndATooltipWorks)
{
    EXPECT_EQ(IsThemeActive(), GetParam() ? TRUE : FALSE);
    HWND list = GetDlgItem(dialog, IDC_COPYLIST);
    HWND bar = GetDlgItem(dialog, IDC_COPYBAR);
    HWND button = GetDlgItem(dialog, IDC_COPYSTOP);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(record.tip, nullptr);

    // Rows inserted; the third selected by a click on the server.
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<char*>("File");
    column.cx = 200;
    ASSERT_EQ(ListView_InsertColumn(list, 0, &column), 0);
    const char* const files[] = {"boot.img", "games.iso", "tools.img", "system.img"};
    for (int i = 0; i < 4; ++i) {
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = const_cast<char*>(files[i]);
        ASSERT_EQ(ListView_InsertItem(list, &item), i);
    }
    EXPECT_EQ(ListView_GetItemCount(list), 4);
    Pump();
    RECT row;
    ASSERT_TRUE(ListView_GetItemRect(list, 2, &row, LVIR_BOUNDS));
    user.Click(CentreOnScreen(list, row));
    ASSERT_TRUE(WaitUntil([&] { return !record.selections.empty(); }));
    EXPECT_EQ(record.selections, std::vector<std::string>{"2 0->2"});
    EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_SELECTED), 2);

    // The progress position set and read back.
    SendMessageA(bar, PBM_SETRANGE32, 0, 200);
    EXPECT_EQ(SendMessageA(bar, PBM_SETPOS, 120, 0), 0);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 120);
    EXPECT_EQ(SendMessageA(bar, PBM_DELTAPOS, 30, 0), 120);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 150);
    Pump();
    // Drawn in the look of the theme: a smooth green bar, or the classic highlight blocks.
    BarPixels pixels = CountBarPixels(bar);
    if (GetParam()) {
        EXPECT_GT(pixels.green, 0);
        EXPECT_EQ(pixels.highlight, 0);
    } else {
        EXPECT_EQ(pixels.green, 0);
        EXPECT_GT(pixels.highlight, 0);
    }

    // The pointer resting on the button brings its tip after the initial delay.
    RECT client;
    GetClientRect(button, &client);
    POINT over = CentreOnScreen(button, client);
    auto start = std::chrono::steady_clock::now();
    user.MoveTo(over);
    ASSERT_TRUE(WaitUntil([&] { return CursorAt(over); }));
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(record.tip) != FALSE; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    EXPECT_TRUE(WaitUntil([&] { return MappedOverrideRedirect(record.tip); }));

    // The pointer moved on to the list puts it away well before the auto-pop.
    POINT onList = CentreOnScreen(list, row);
    auto moved = std::chrono::steady_clock::now();
    user.MoveTo(onList);
    ASSERT_TRUE(WaitUntil([&] { return CursorAt(onList); }));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(record.tip); }));
    EXPECT_LT(std::chrono::steady_clock::now() - moved, std::chrono::milliseconds(2500));
}

INSTANTIATE_TEST_SUITE_P(BothLooks, X11CommonControls, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Themed" : "Classic");
                         });

}  // namespace
