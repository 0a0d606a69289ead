// The tooltip on the headless display, on the real clock: its tip appears at the pointer
// only after the initial delay, goes after the auto-pop delay, at once when the pointer
// leaves the tool (relayed, or off every window), and on a click; moving from one tip to
// another tool takes the reshow delay; delays are 16-bit quantities; with a maximum width
// the text wraps (Chinese between characters) and without one it is a single line;
// TTS_NOPREFIX keeps ampersands and tabs; texts can come from the owner; TTF_SUBCLASS
// needs no relaying; a disabled control keeps its tip; and the tip is a top-level pop-up
// in the info colours.
#include "CommonControlsFixture.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using controls_test::NotifyScope;
using controls_test::PixelOf;
using controls_test::Pump;
using controls_test::PumpUntil;

// String 1007 of the program: a long Chinese text with commas but no spaces.
const char* const kLongChinese =
    "\xE6\xAD\xA4\xE9\xA1\xB9\xE8\xAE\xBE\xE7\xBD\xAE\xE5\x90\x8E,\xE7\x82\xB9\xE5\x87\xBB"
    "\xE7\xAA\x97\xE5\x8F\xA3\xE6\xA0\x87\xE9\xA2\x98\xE6\xA0\x8F\xE4\xBC\x9A\xE5\x87\xBA"
    "\xE7\x8E\xB0\xE7\xAA\x97\xE5\x8F\xA3\xE9\x80\x8F\xE6\x98\x8E\xE6\x95\x88\xE6\x9E\x9C."
    "\xE6\xB3\xA8\xE6\x84\x8F,\xE6\xAD\xA4\xE9\xA1\xB9\xE6\xAF\x94\xE8\xBE\x83\xE5\x8D\xA0"
    "\xE7\x94\xA8\xE8\xB5\x84\xE6\xBA\x90,\xE6\x85\x8E\xE7\x94\xA8.";
// "加载一个映像文件到一个虚拟驱动器中" three times: no punctuation to break at.
const std::string kUnbrokenChinese = [] {
    std::string once = "\xE5\x8A\xA0\xE8\xBD\xBD\xE4\xB8\x80\xE4\xB8\xAA\xE6\x98\xA0\xE5\x83\x8F"
                       "\xE6\x96\x87\xE4\xBB\xB6\xE5\x88\xB0\xE4\xB8\x80\xE4\xB8\xAA\xE8\x99\x9A"
                       "\xE6\x8B\x9F\xE9\xA9\xB1\xE5\x8A\xA8\xE5\x99\xA8\xE4\xB8\xAD";
    return once + once + once;
}();
const char* const kLongEnglish =
    "Check this to allocate all disk space now. If this is unchecked the number of bytes the "
    "image file occupies on disk will be very low to start with.";

class Tooltips : public controls_test::ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        toolA = Child("Static", "Tool A", SS_LEFT | SS_NOTIFY, 20, 20, 120, 24, 1001);
        toolB = Child("Static", "Tool B", SS_LEFT | SS_NOTIFY, 20, 60, 120, 24, 1002);
        tip = MakeTip(0);
        Pump();
    }
    HWND MakeTip(DWORD style)
    {
        HWND made = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | style, CW_USEDEFAULT,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr,
                                    nullptr, nullptr);
        EXPECT_NE(made, nullptr);
        return made;
    }
    // A whole-window tool, as the dialog base adds one per control.
    BOOL AddWindowTool(HWND tooltip, HWND window, const char* text, UINT flags = TTF_IDISHWND)
    {
        TOOLINFO ti{};
        ti.cbSize = sizeof ti;
        ti.uFlags = flags;
        ti.hwnd = GetParent(window);
        ti.uId = reinterpret_cast<UINT_PTR>(window);
        ti.lpszText = const_cast<char*>(text);
        return static_cast<BOOL>(
            SendMessageA(tooltip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
    }
    void SetDelay(HWND tooltip, WPARAM which, LPARAM ms)
    {
        SendMessageA(tooltip, TTM_SETDELAYTIME, which, ms);
    }
    // Moves the pointer to a point of a window and relays the move, as a dialog's
    // pre-translation does.
    void HoverOver(HWND tooltip, HWND window, POINT client = POINT{10, 10})
    {
        POINT screen = client;
        ClientToScreen(window, &screen);
        headless::MoveMouse(screen.x, screen.y);
        Pump();
        Relay(tooltip, window, WM_MOUSEMOVE, client);
    }
    void Relay(HWND tooltip, HWND window, UINT message, POINT client)
    {
        MSG msg{window, message, 0, MAKELPARAM(client.x, client.y), GetTickCount(), {}};
        GetCursorPos(&msg.pt);
        SendMessageA(tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    }
    // Brings up the tip of the tool under the pointer at once.
    void PopUpOver(HWND tooltip, HWND window)
    {
        HoverOver(tooltip, window);
        SendMessageA(tooltip, TTM_POPUP, 0, 0);
        Pump();
    }
    SIZE TipSize(HWND tooltip)
    {
        RECT r;
        GetWindowRect(tooltip, &r);
        return SIZE{r.right - r.left, r.bottom - r.top};
    }
    std::string CurrentText(HWND tooltip)
    {
        char text[256] = "";
        TOOLINFO ti{};
        ti.cbSize = sizeof ti;
        if (!SendMessageA(tooltip, TTM_GETCURRENTTOOL, 0, reinterpret_cast<LPARAM>(&ti)))
            return "";
        ti.lpszText = text;
        SendMessageA(tooltip, TTM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(&ti));
        return text;
    }

    HWND toolA = nullptr;
    HWND toolB = nullptr;
    HWND tip = nullptr;
};

TEST_F(Tooltips, DelaysAreSixteenBitQuantitiesAndMinusOneMeansTheDefault)
{
    int doubleClick = static_cast<int>(GetDoubleClickTime());
    // The defaults follow the double-click time.
    EXPECT_EQ(SendMessageA(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), doubleClick);
    EXPECT_EQ(SendMessageA(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), doubleClick * 10);
    EXPECT_EQ(SendMessageA(tip, TTM_GETDELAYTIME, TTDT_RESHOW, 0), doubleClick / 5);
    struct Case {
        WPARAM which;
        LPARAM set;
        int initial, autopop, reshow;
    };
    const Case cases[] = {
        {TTDT_INITIAL, 70000, 4464, doubleClick * 10, doubleClick / 5},
        {TTDT_AUTOPOP, 30000, 4464, 30000, doubleClick / 5},
        {TTDT_RESHOW, 0, 4464, 30000, 0},
        {TTDT_INITIAL, 0x10000, 0, 30000, 0},
        {TTDT_INITIAL, -1, doubleClick, 30000, 0},
        {TTDT_AUTOMATIC, 1000, 1000, 10000, 200},
        {TTDT_AUTOMATIC, -1, doubleClick, doubleClick * 10, doubleClick / 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        SetDelay(tip, c.which, c.set);
        EXPECT_EQ(SendMessageA(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), c.initial);
        EXPECT_EQ(SendMessageA(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), c.autopop);
        EXPECT_EQ(SendMessageA(tip, TTM_GETDELAYTIME, TTDT_RESHOW, 0), c.reshow);
    }
}

TEST_F(Tooltips, TipAppearsAtThePointerAfterTheInitialDelayAndGoesAfterTheAutoPop)
{
    ASSERT_TRUE(AddWindowTool(tip, toolA, "Click this to create an empty image file."));
    SetDelay(tip, TTDT_INITIAL, 150);
    SetDelay(tip, TTDT_AUTOPOP, 400);
    ULONGLONG shownAt = 0, poppedAt = 0;
    NotifyScope notes([&](NMHDR* header) -> LRESULT {
        if (header->hwndFrom == tip && header->code == TTN_SHOW)
            shownAt = GetTickCount64();
        if (header->hwndFrom == tip && header->code == TTN_POP)
            poppedAt = GetTickCount64();
        return 0;
    });
    ULONGLONG start = GetTickCount64();
    HoverOver(tip, toolA);
    EXPECT_FALSE(IsWindowVisible(tip));
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(tip) != FALSE; }));
    EXPECT_GE(shownAt - start, 150u);
    EXPECT_EQ(CurrentText(tip), "Click this to create an empty image file.");
    // At the pointer: its left edge at the pointer, its top below the arrow.
    POINT cursor;
    GetCursorPos(&cursor);
    RECT r;
    GetWindowRect(tip, &r);
    EXPECT_EQ(r.left, cursor.x);
    EXPECT_GT(r.top, cursor.y);
    EXPECT_LT(r.top, cursor.y + 40);
    // The auto-pop takes it away while the pointer rests, and it stays away.
    ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(tip); }));
    EXPECT_GE(poppedAt - shownAt, 400u);
    EXPECT_FALSE(PumpUntil([&] { return IsWindowVisible(tip) != FALSE; }, 400));
    // Moving to another tool brings the tips back.
    ASSERT_TRUE(AddWindowTool(tip, toolB, "Tool B's text"));
    HoverOver(tip, toolB);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(tip) != FALSE; }));
    EXPECT_EQ(CurrentText(tip), "Tool B's text");
}

TEST_F(Tooltips, LeavingTheToolPopsTheTipAtOnce)
{
    ASSERT_TRUE(AddWindowTool(tip, toolA, "A"));
    int pops = 0;
    NotifyScope notes([&](NMHDR* header) -> LRESULT {
        pops += header->code == TTN_POP;
        return 0;
    });
    // Relayed: the pointer goes to the parent's free area.
    PopUpOver(tip, toolA);
    ASSERT_TRUE(IsWindowVisible(tip));
    HoverOver(tip, parent, POINT{300, 200});
    EXPECT_FALSE(IsWindowVisible(tip));
    EXPECT_EQ(pops, 1);
    // Not relayed: the pointer leaves every window of the program.
    PopUpOver(tip, toolA);
    ASSERT_TRUE(IsWindowVisible(tip));
    headless::MoveMouse(1000, 700);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(tip); }));
    EXPECT_EQ(pops, 2);
}

TEST_F(Tooltips, MovingFromATipToAnotherToolTakesTheReshowDelay)
{
    ASSERT_TRUE(AddWindowTool(tip, toolA, "A"));
    ASSERT_TRUE(AddWindowTool(tip, toolB, "B"));
    SetDelay(tip, TTDT_INITIAL, 5000);
    SetDelay(tip, TTDT_RESHOW, 0);
    PopUpOver(tip, toolA);
    ASSERT_EQ(CurrentText(tip), "A");
    ULONGLONG start = GetTickCount64();
    HoverOver(tip, toolB);
    ASSERT_TRUE(PumpUntil([&] { return CurrentText(tip) == "B" && IsWindowVisible(tip); }));
    EXPECT_LT(GetTickCount64() - start, 5000u);
}

TEST_F(Tooltips, AClickPutsTheTipAwayUntilThePointerGoesToAnotherTool)
{
    ASSERT_TRUE(AddWindowTool(tip, toolA, "A"));
    ASSERT_TRUE(AddWindowTool(tip, toolB, "B"));
    SetDelay(tip, TTDT_INITIAL, 20);
    PopUpOver(tip, toolA);
    ASSERT_TRUE(IsWindowVisible(tip));
    Relay(tip, toolA, WM_LBUTTONDOWN, POINT{10, 10});
    EXPECT_FALSE(IsWindowVisible(tip));
    Relay(tip, toolA, WM_MOUSEMOVE, POINT{12, 12});
    EXPECT_FALSE(PumpUntil([&] { return IsWindowVisible(tip) != FALSE; }, 300));
    HoverOver(tip, toolB);
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(tip) != FALSE; }));
}

TEST_F(Tooltips, AnInactiveToolTipShowsNothingUntilActivated)
{
    ASSERT_TRUE(AddWindowTool(tip, toolA, "A"));
    SetDelay(tip, TTDT_INITIAL, 10);
    SendMessageA(tip, TTM_ACTIVATE, FALSE, 0);
    HoverOver(tip, toolA);
    SendMessageA(tip, TTM_POPUP, 0, 0);
    EXPECT_FALSE(IsWindowVisible(tip));
    SendMessageA(tip, TTM_ACTIVATE, TRUE, 0);
    HoverOver(tip, toolA, POINT{20, 12});
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(tip) != FALSE; }));
    // Deactivating takes a shown tip away.
    SendMessageA(tip, TTM_ACTIVATE, FALSE, 0);
    EXPECT_FALSE(IsWindowVisible(tip));
}

TEST_F(Tooltips, ADisabledControlsMovesReachItsParentAndStillFindItsTool)
{
    HWND disabled = Child("Button", "Unmount", BS_PUSHBUTTON | WS_DISABLED, 200, 20, 100, 30, 1002);
    ASSERT_TRUE(AddWindowTool(tip, disabled, "Unmount the drive"));
    // The move goes to the parent, at the button's place in the parent.
    HoverOver(tip, parent, POINT{220, 30});
    SendMessageA(tip, TTM_POPUP, 0, 0);
    ASSERT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(CurrentText(tip), "Unmount the drive");
    // Beside it, on the bare parent, no tool.
    HoverOver(tip, parent, POINT{320, 30});
    EXPECT_FALSE(IsWindowVisible(tip));
}

TEST_F(Tooltips, WithoutAlwaysTipOnlyTheActiveWindowsToolsShowTips)
{
    HWND always = MakeTip(TTS_ALWAYSTIP);
    ASSERT_TRUE(AddWindowTool(tip, toolA, "A"));
    ASSERT_TRUE(AddWindowTool(always, toolA, "A always"));
    HWND other = CreateWindowExA(0, controls_test::ParentClass(), "Other",
                                 WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 600, 400, 200, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(GetActiveWindow(), other);
    PopUpOver(tip, toolA);
    EXPECT_FALSE(IsWindowVisible(tip));
    PopUpOver(always, toolA);
    EXPECT_TRUE(IsWindowVisible(always));
    DestroyWindow(other);
}

// The tip's window size for a text with a maximum width (-1: none).
struct WrapCase {
    const char* name;
    std::string text;
    int maxWidth;
};

TEST_F(Tooltips, TextsWrapWithinTheMaximumWidthAndAreOneLineWithoutIt)
{
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    const WrapCase cases[] = {
        {"English", kLongEnglish, 300},
        {"Chinese with commas", kLongChinese, 300},
        {"Chinese without a break", kUnbrokenChinese, 150},
    };
    controls_test::SnapshotFolder folder;
    int shot = 0;
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWND wrapping = MakeTip(0);
        HWND single = MakeTip(0);
        ASSERT_TRUE(AddWindowTool(wrapping, toolA, c.text.c_str()));
        ASSERT_TRUE(AddWindowTool(single, toolA, c.text.c_str()));
        EXPECT_EQ(SendMessageA(wrapping, TTM_GETMAXTIPWIDTH, 0, 0), -1);
        EXPECT_EQ(SendMessageA(wrapping, TTM_SETMAXTIPWIDTH, 0, c.maxWidth), -1);
        EXPECT_EQ(SendMessageA(wrapping, TTM_GETMAXTIPWIDTH, 0, 0), c.maxWidth);
        PopUpOver(wrapping, toolA);
        ASSERT_TRUE(IsWindowVisible(wrapping));
        SIZE wrapped = TipSize(wrapping);
        std::string png = folder.File("quillon-tooltip-wrapped-" + std::to_string(++shot) + ".png");
        EXPECT_TRUE(headless::Snapshot(wrapping, png.c_str()));
        PopUpOver(single, toolA);
        ASSERT_TRUE(IsWindowVisible(single));
        SIZE line = TipSize(single);
        EXPECT_LE(wrapped.cx, c.maxWidth);
        EXPECT_GT(wrapped.cx, c.maxWidth * 2 / 3);
        EXPECT_GT(line.cx, c.maxWidth);
        EXPECT_GE(wrapped.cy, line.cy + tm.tmHeight);
        EXPECT_LT(line.cy, 2 * tm.tmHeight);
        DestroyWindow(wrapping);
        DestroyWindow(single);
    }
    // Without a maximum width the text ends at its first line break.
    HWND broken = MakeTip(0);
    HWND first = MakeTip(0);
    AddWindowTool(broken, toolA, "First line\nand the second, longer line");
    AddWindowTool(first, toolA, "First line");
    PopUpOver(broken, toolA);
    PopUpOver(first, toolA);
    EXPECT_EQ(TipSize(broken).cx, TipSize(first).cx);
}

TEST_F(Tooltips, NoPrefixKeepsAmpersandsAndTabsThatOtherwiseGo)
{
    HWND prefixed = MakeTip(0);
    HWND kept = MakeTip(TTS_NOPREFIX);
    HWND plain = MakeTip(0);
    AddWindowTool(prefixed, toolA, "Save &As\tCtrl+S");
    AddWindowTool(kept, toolA, "Save &As\tCtrl+S");
    AddWindowTool(plain, toolA, "Save As");
    for (HWND t : {prefixed, kept, plain})
        PopUpOver(t, toolA);
    EXPECT_EQ(TipSize(prefixed).cx, TipSize(plain).cx);
    EXPECT_GT(TipSize(kept).cx, TipSize(plain).cx + 20);
    // "&&" shows one ampersand.
    HWND doubled = MakeTip(0);
    HWND single = MakeTip(TTS_NOPREFIX);
    AddWindowTool(doubled, toolA, "A && B");
    AddWindowTool(single, toolA, "A & B");
    PopUpOver(doubled, toolA);
    PopUpOver(single, toolA);
    EXPECT_EQ(TipSize(doubled).cx, TipSize(single).cx);
}

TEST_F(Tooltips, CallbackTextsAndNotificationsGoToTheToolsWindow)
{
    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = 0;
    ti.hwnd = parent;
    ti.uId = 7;
    ti.rect = RECT{200, 20, 300, 60};
    ti.lpszText = LPSTR_TEXTCALLBACK;
    ti.lParam = 0x1234;
    ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
    std::vector<UINT> codes;
    {
        NotifyScope notes([&](NMHDR* header) -> LRESULT {
            EXPECT_EQ(header->hwndFrom, tip);
            EXPECT_EQ(header->idFrom, 7u);
            codes.push_back(header->code);
            if (header->code == TTN_GETDISPINFO) {
                auto* info = reinterpret_cast<NMTTDISPINFO*>(header);
                EXPECT_EQ(info->lParam, 0x1234);
                strcpy(info->szText, "From the owner");
            }
            return 0;
        });
        HoverOver(tip, parent, POINT{250, 40});
        SendMessageA(tip, TTM_POPUP, 0, 0);
        ASSERT_TRUE(IsWindowVisible(tip));
        HoverOver(tip, parent, POINT{250, 100});
        EXPECT_FALSE(IsWindowVisible(tip));
    }
    EXPECT_EQ(codes, (std::vector<UINT>{TTN_GETDISPINFO, TTN_SHOW, TTN_POP}));
    // The tip was as wide as the owner's text.
    HWND plain = MakeTip(0);
    AddWindowTool(plain, toolA, "From the owner");
    PopUpOver(plain, toolA);
    EXPECT_EQ(TipSize(tip).cx, TipSize(plain).cx);
}

TEST_F(Tooltips, SubclassedToolsShowTipsWithoutRelaying)
{
    auto before = GetWindowLongPtrA(toolA, GWLP_WNDPROC);
    ASSERT_TRUE(AddWindowTool(tip, toolA, "Subclassed", TTF_IDISHWND | TTF_SUBCLASS));
    EXPECT_NE(GetWindowLongPtrA(toolA, GWLP_WNDPROC), before);
    SetDelay(tip, TTDT_INITIAL, 30);
    POINT centre = CentreOf(toolA);
    headless::MoveMouse(centre.x, centre.y);
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(tip) != FALSE; }));
    // The control still gets its messages.
    char text[32];
    GetWindowTextA(toolA, text, sizeof text);
    EXPECT_STREQ(text, "Tool A");
    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = parent;
    ti.uId = reinterpret_cast<UINT_PTR>(toolA);
    SendMessageA(tip, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
    EXPECT_FALSE(IsWindowVisible(tip));
    EXPECT_EQ(GetWindowLongPtrA(toolA, GWLP_WNDPROC), before);
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
    // A subclassed tool window may go before its tooltip.
    ASSERT_TRUE(AddWindowTool(tip, toolB, "B", TTF_IDISHWND | TTF_SUBCLASS));
    DestroyWindow(toolB);
    DestroyWindow(tip);
    Pump();
}

TEST_F(Tooltips, ToolsAreAddedFoundChangedAndDeleted)
{
    TOOLINFO ti{};
    ti.cbSize = 8;  // smaller than the first version
    ti.hwnd = parent;
    ti.uId = 1;
    EXPECT_FALSE(SendMessageA(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
    EXPECT_FALSE(SendMessageA(tip, TTM_ADDTOOL, 0, 0));
    // The first version's size, which the class library gives.
    ti.cbSize = TTTOOLINFO_V1_SIZE;
    ti.rect = RECT{200, 20, 300, 60};
    ti.lpszText = const_cast<char*>("Rectangle tool");
    ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
    ASSERT_TRUE(AddWindowTool(tip, toolA, "Window tool"));
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 2);

    TTHITTESTINFO hit{};
    hit.hwnd = parent;
    hit.pt = POINT{250, 30};
    hit.ti.cbSize = sizeof hit.ti;
    EXPECT_TRUE(SendMessageA(tip, TTM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    EXPECT_EQ(hit.ti.uId, 1u);
    hit.pt = POINT{350, 30};
    EXPECT_FALSE(SendMessageA(tip, TTM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    // A new rectangle moves the tool.
    ti.rect = RECT{300, 20, 400, 60};
    SendMessageA(tip, TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&ti));
    EXPECT_TRUE(SendMessageA(tip, TTM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));

    TOOLINFO second{};
    second.cbSize = sizeof second;
    char text[80] = "";
    second.lpszText = text;
    ASSERT_TRUE(SendMessageA(tip, TTM_ENUMTOOLS, 1, reinterpret_cast<LPARAM>(&second)));
    EXPECT_EQ(second.uId, reinterpret_cast<UINT_PTR>(toolA));
    EXPECT_EQ(second.uFlags, (UINT)TTF_IDISHWND);
    EXPECT_STREQ(text, "Window tool");
    EXPECT_FALSE(SendMessageA(tip, TTM_ENUMTOOLS, 2, reinterpret_cast<LPARAM>(&second)));

    // A new text shows at once on a tip that is up, which grows with it.
    PopUpOver(tip, toolA);
    ASSERT_TRUE(IsWindowVisible(tip));
    SIZE before = TipSize(tip);
    second.lpszText = const_cast<char*>("A window tool with a much longer text now");
    SendMessageA(tip, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&second));
    EXPECT_TRUE(IsWindowVisible(tip));
    EXPECT_GT(TipSize(tip).cx, before.cx + 50);
    EXPECT_EQ(CurrentText(tip), "A window tool with a much longer text now");
    // A small buffer gets a cut text.
    char small[6];
    second.lpszText = small;
    SendMessageA(tip, TTM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(&second));
    EXPECT_STREQ(small, "A win");

    SendMessageA(tip, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&second));
    EXPECT_FALSE(IsWindowVisible(tip));
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    EXPECT_FALSE(SendMessageA(tip, TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&second)));
}

TEST_F(Tooltips, TheTipIsATopLevelPopupInTheInfoColours)
{
    EXPECT_TRUE(GetWindowLongA(tip, GWL_STYLE) & WS_POPUP);
    EXPECT_FALSE(GetWindowLongA(tip, GWL_STYLE) & WS_CHILD);
    EXPECT_EQ(GetWindowLongA(tip, GWL_EXSTYLE) & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST),
              WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    EXPECT_EQ(GetAncestor(tip, GA_ROOT), tip);
    EXPECT_EQ(GetWindow(tip, GW_OWNER), parent);
    SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, 300);
    AddWindowTool(tip, toolA, kLongChinese);
    PopUpOver(tip, toolA);
    ASSERT_TRUE(IsWindowVisible(tip));
    // Showing the tip leaves the activation where it was.
    EXPECT_EQ(GetActiveWindow(), parent);
    EXPECT_EQ(SendMessageA(tip, TTM_GETTIPBKCOLOR, 0, 0), (LRESULT)GetSysColor(COLOR_INFOBK));
    controls_test::SnapshotFolder folder;
    std::string png = folder.File("quillon-tooltip.png");
    ASSERT_TRUE(headless::Snapshot(tip, png.c_str()));
    EXPECT_EQ(PixelOf(tip, 0, 0), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(PixelOf(tip, 2, 2), GetSysColor(COLOR_INFOBK));
    // The text is drawn in the info text colour (black): dark pixels inside the frame.
    SIZE size = TipSize(tip);
    int textPixels = 0;
    for (int y = 1; y < size.cy - 1; ++y)
        for (int x = 1; x < size.cx - 1; ++x) {
            COLORREF c = PixelOf(tip, x, y);
            textPixels += GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96;
        }
    EXPECT_GT(textPixels, 100);
}

}  // namespace
