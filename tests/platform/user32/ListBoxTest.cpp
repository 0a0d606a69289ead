// List boxes in a dialog on the headless display: sorted insertion, searching, item
// data and the selection through the LB_* messages; the keys and the mouse picking items
// with LBN_SELCHANGE and LBN_DBLCLK (only with LBS_NOTIFY); and the vertical scroll bar,
// which takes its width from the client area only while the items do not fit, scrolls by
// its arrows, its track and its thumb, and keeps the selected item in view.
#include "TemplateBuilder.h"
#include "platform/user32/HeadlessDisplay.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/MessageLog.h"
#include "tests/support/TestSupport.h"

#include <string>
#include <vector>

namespace {

enum : int { kList = 1120, kPlain = 1121, kEdit = 1122 };

testing_support::MessageLog* g_commands = nullptr;

INT_PTR CALLBACK ListDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg == WM_COMMAND && g_commands != nullptr &&
        (LOWORD(wParam) == kList || LOWORD(wParam) == kPlain))
        g_commands->Record(dlg, msg, wParam, lParam);
    return msg == WM_COMMAND;
}

class ListBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_commands = &commands;
        TemplateBuilder t(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 0, 220, 120, "Lists");
        t.Control(0x81, "", kEdit, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 5, 5, 100, 12)
            .Control(0x83, "", kList, LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_TABSTOP, 5, 20, 100,
                     60, WS_EX_CLIENTEDGE)
            .Control(0x83, "", kPlain, WS_VSCROLL | WS_TABSTOP, 110, 20, 100, 60, WS_EX_CLIENTEDGE);
        dialog = CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, ListDialogProc, 0);
        ASSERT_NE(dialog, nullptr);
        list = GetDlgItem(dialog, kList);
        plain = GetDlgItem(dialog, kPlain);
        ShowWindow(dialog, SW_SHOW);
        UpdateWindow(dialog);
        Pump();
    }
    void TearDown() override
    {
        if (IsWindow(dialog))
            DestroyWindow(dialog);
        headless::PumpMessages();
        g_commands = nullptr;
    }
    void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!IsDialogMessageA(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
    }
    void Fill(HWND box, int count)
    {
        for (int i = 0; i < count; ++i) {
            char text[16];
            snprintf(text, sizeof text, "item %02d", i);
            SendMessageA(box, LB_ADDSTRING, 0, (LPARAM)text);
        }
    }
    std::string Text(HWND box, int index)
    {
        char text[64] = {};
        LRESULT length = SendMessageA(box, LB_GETTEXT, index, (LPARAM)text);
        return length == LB_ERR ? "<err>" : std::string(text, length);
    }
    // The screen point in the middle of an item as the list shows it now.
    POINT ItemPoint(HWND box, int index)
    {
        RECT r;
        SendMessageA(box, LB_GETITEMRECT, index, (LPARAM)&r);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(box, &p);
        return p;
    }
    // The scroll bar's column on the screen: right of the client area.
    RECT BarOnScreen(HWND box)
    {
        RECT client;
        GetClientRect(box, &client);
        POINT origin{client.right, 0};
        ClientToScreen(box, &origin);
        return RECT{origin.x, origin.y, origin.x + GetSystemMetrics(SM_CXVSCROLL),
                    origin.y + client.bottom};
    }
    std::vector<int> Notifications() { return commands.NotificationCodes(kList); }

    testing_support::MessageLog commands;
    HWND dialog = nullptr;
    HWND list = nullptr;
    HWND plain = nullptr;
};

TEST_F(ListBoxes, SortedInsertionSearchDataAndSelection)
{
    for (const char* name : {"delta", "Alpha", "charlie", "bravo", "alpha"})
        SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)name);
    // Sorted without regard to case; an equal text goes after the ones there.
    std::vector<std::string> shown;
    for (int i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i)
        shown.push_back(Text(list, i));
    EXPECT_EQ(shown, (std::vector<std::string>{"Alpha", "alpha", "bravo", "charlie", "delta"}));
    // Without LBS_SORT the order is the order of adding; LB_INSERTSTRING places at an index.
    SendMessageA(plain, LB_ADDSTRING, 0, (LPARAM) "zulu");
    SendMessageA(plain, LB_ADDSTRING, 0, (LPARAM) "yankee");
    EXPECT_EQ(SendMessageA(plain, LB_INSERTSTRING, 1, (LPARAM) "x-ray"), 1);
    EXPECT_EQ(SendMessageA(plain, LB_INSERTSTRING, (WPARAM)-1, (LPARAM) "whiskey"), 3);
    EXPECT_EQ(SendMessageA(plain, LB_INSERTSTRING, 9, (LPARAM) "far"), LB_ERR);
    EXPECT_EQ(Text(plain, 1), "x-ray");
    EXPECT_EQ(Text(plain, 3), "whiskey");

    struct Find {
        UINT message;
        int after;
        const char* text;
        LRESULT expected;
    };
    const Find finds[] = {
        {LB_FINDSTRING, -1, "B", 2},
        {LB_FINDSTRING, -1, "ALPHA", 0},
        {LB_FINDSTRING, 0, "alpha", 1},
        {LB_FINDSTRING, 1, "alpha", 0},  // wraps around
        {LB_FINDSTRINGEXACT, -1, "CHARLIE", 3},
        {LB_FINDSTRINGEXACT, -1, "charl", LB_ERR},
        {LB_FINDSTRING, -1, "echo", LB_ERR},
    };
    for (const Find& f : finds)
        EXPECT_EQ(SendMessageA(list, f.message, (WPARAM)f.after, (LPARAM)f.text), f.expected)
            << f.text << " after " << f.after;

    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 3, 0), 3);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(SendMessageA(list, LB_GETSEL, 3, 0), 1);
    EXPECT_EQ(SendMessageA(list, LB_GETSEL, 2, 0), 0);
    EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 7, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(SendMessageA(list, LB_SELECTSTRING, (WPARAM)-1, (LPARAM) "d"), 4);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 4);
    // Removing the selection: LB_ERR although nothing failed, as documented.
    EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, (WPARAM)-1, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);

    EXPECT_EQ(SendMessageA(list, LB_SETITEMDATA, 2, 0xB2A40), TRUE);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 2, 0), 0xB2A40);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, 3, 0), 7);
    EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, 5, 0), LB_ERR);
    EXPECT_EQ(Text(list, 5), "<err>");

    // Deleting before the selection moves it with its item; deleting it removes it.
    SendMessageA(list, LB_SETCURSEL, 3, 0);
    EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 0, 0), 4);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Text(list, 2), "charlie");
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 1, 0), 0xB2A40);  // the data goes with "bravo"
    EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 2, 0), 3);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 3, 0), LB_ERR);
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    EXPECT_EQ(SendMessageA(list, LB_RESETCONTENT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
    // The program's own changes of the selection are not announced.
    EXPECT_TRUE(Notifications().empty());
}

TEST_F(ListBoxes, KeysMoveTheSelectionAndAnnounceEachChange)
{
    Fill(list, 20);
    RECT client;
    GetClientRect(list, &client);
    int page = client.bottom / (int)SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
    ASSERT_GT(page, 2);
    SetFocus(list);
    Pump();
    struct Step {
        UINT key;
        int expected;
    };
    const Step steps[] = {
        {VK_DOWN, 0},  // no selection yet: the first item
        {VK_DOWN, 1},
        {VK_END, 19},
        {VK_DOWN, 19},  // at the end: no change, no notification
        {VK_HOME, 0},
        {VK_NEXT, page - 1},
        {VK_NEXT, 2 * (page - 1)},
        {VK_PRIOR, page - 1},
        {VK_UP, page - 2},
    };
    int changes = 0;
    for (const Step& step : steps) {
        int before = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
        headless::PressKey(step.key);
        Pump();
        EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), step.expected) << step.key;
        if (step.expected != before)
            ++changes;
        // The selected item is always in view.
        int top = (int)SendMessageA(list, LB_GETTOPINDEX, 0, 0);
        EXPECT_GE(step.expected, top);
        EXPECT_LT(step.expected, top + page);
    }
    std::vector<int> expected{LBN_SETFOCUS};
    expected.insert(expected.end(), changes, LBN_SELCHANGE);
    EXPECT_EQ(Notifications(), expected);
    // A typed character picks the next item starting with it, wrapping around.
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (const char* name : {"apple", "banana", "blueberry", "cherry"})
        SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)name);
    headless::TypeText("b");
    Pump();
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    headless::TypeText("b");
    Pump();
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
    headless::TypeText("b");
    Pump();
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    // Tab still leaves the list: it wants arrows and characters only.
    headless::PressKey(VK_TAB);
    Pump();
    EXPECT_NE(GetFocus(), list);
}

TEST_F(ListBoxes, ClicksSelectAndDoubleClicksNotifyOnlyWithLbsNotify)
{
    Fill(list, 5);
    Fill(plain, 5);
    POINT third = ItemPoint(list, 2);
    headless::Click(third.x, third.y);
    Pump();
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(GetFocus(), list);
    EXPECT_EQ(Notifications(), (std::vector<int>{LBN_SETFOCUS, LBN_SELCHANGE}));
    commands.Clear();
    // Two quick clicks on one item are a double click; on another item they would not be.
    POINT fourth = ItemPoint(list, 3);
    headless::Click(fourth.x, fourth.y);
    headless::Click(fourth.x, fourth.y);
    Pump();
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(Notifications(), (std::vector<int>{LBN_SELCHANGE, LBN_DBLCLK}));
    // Below the last item nothing is picked.
    RECT client;
    GetClientRect(list, &client);
    POINT below{5, client.bottom - 2};
    ClientToScreen(list, &below);
    commands.Clear();
    headless::Click(below.x, below.y);
    Pump();
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3);
    EXPECT_TRUE(Notifications().empty());

    // Without LBS_NOTIFY the clicks select but tell nothing beyond the focus.
    commands.Clear();
    POINT plainItem = ItemPoint(plain, 1);
    headless::Click(plainItem.x, plainItem.y);
    headless::Click(plainItem.x, plainItem.y);
    Pump();
    EXPECT_EQ(SendMessageA(plain, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(commands.NotificationCodes(kPlain), (std::vector<int>{LBN_SETFOCUS}));
    EXPECT_EQ(Notifications(), (std::vector<int>{LBN_KILLFOCUS}));
    // LB_ITEMFROMPOINT: the item and whether the point lies outside the items.
    RECT second;
    SendMessageA(plain, LB_GETITEMRECT, 1, (LPARAM)&second);
    EXPECT_EQ(SendMessageA(plain, LB_ITEMFROMPOINT, 0, MAKELPARAM(3, second.top + 1)),
              MAKELONG(1, 0));
    EXPECT_EQ(SendMessageA(plain, LB_ITEMFROMPOINT, 0, MAKELPARAM(3, client.bottom - 1)),
              MAKELONG(4, 1));
}

TEST_F(ListBoxes, ScrollBarShowsOnlyWhileTheItemsDoNotFit)
{
    RECT window, client;
    GetWindowRect(list, &window);
    GetClientRect(list, &client);
    int edges = 2 * GetSystemMetrics(SM_CXEDGE);
    EXPECT_EQ(client.right, window.right - window.left - edges);  // no bar while empty
    int height = (int)SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
    int page = client.bottom / height;
    Fill(list, page);
    GetClientRect(list, &client);
    EXPECT_EQ(client.right, window.right - window.left - edges);  // they still fit
    SendMessageA(list, LB_ADDSTRING, 0, (LPARAM) "item 99");
    GetClientRect(list, &client);
    EXPECT_EQ(client.right, window.right - window.left - edges - GetSystemMetrics(SM_CXVSCROLL));
    // Moving the list keeps the bar's column: the list's WM_NCCALCSIZE answer stands.
    POINT at{window.left, window.top};
    ScreenToClient(dialog, &at);
    MoveWindow(list, at.x + 3, at.y + 2, window.right - window.left, window.bottom - window.top,
               TRUE);
    GetClientRect(list, &client);
    EXPECT_EQ(client.right, window.right - window.left - edges - GetSystemMetrics(SM_CXVSCROLL));
    MoveWindow(list, at.x, at.y, window.right - window.left, window.bottom - window.top, TRUE);
    SendMessageA(list, LB_DELETESTRING, page, 0);
    GetClientRect(list, &client);
    EXPECT_EQ(client.right, window.right - window.left - edges);  // and it goes again
    // LBS_DISABLENOSCROLL keeps it, and a list without WS_VSCROLL never has one.
    SetWindowLongA(plain, GWL_STYLE, GetWindowLongA(plain, GWL_STYLE) | LBS_DISABLENOSCROLL);
    SendMessageA(plain, LB_ADDSTRING, 0, (LPARAM) "one");
    GetClientRect(plain, &client);
    EXPECT_EQ(client.right, window.right - window.left - edges - GetSystemMetrics(SM_CXVSCROLL));
    SetWindowLongA(plain, GWL_STYLE,
                   GetWindowLongA(plain, GWL_STYLE) & ~(WS_VSCROLL | LBS_DISABLENOSCROLL));
    Fill(plain, 3 * page);
    GetClientRect(plain, &client);
    EXPECT_EQ(client.right, window.right - window.left - edges);
}

TEST_F(ListBoxes, ScrollBarArrowsTrackAndThumbScroll)
{
    Fill(list, 40);
    RECT client;
    GetClientRect(list, &client);
    int page = client.bottom / (int)SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
    int maxTop = 40 - page;
    RECT bar = BarOnScreen(list);
    int x = (bar.left + bar.right) / 2;
    int arrow = GetSystemMetrics(SM_CYVSCROLL);
    auto top = [&] { return (int)SendMessageA(list, LB_GETTOPINDEX, 0, 0); };
    // The hit test names the bar.
    EXPECT_EQ(SendMessageA(list, WM_NCHITTEST, 0, MAKELPARAM(x, bar.top + 2)), HTVSCROLL);

    headless::Click(x, bar.bottom - arrow / 2);  // the down arrow
    Pump();
    EXPECT_EQ(top(), 1);
    headless::Click(x, bar.top + arrow / 2);  // the up arrow
    Pump();
    EXPECT_EQ(top(), 0);
    headless::Click(x, bar.bottom - arrow - 2);  // the track below the thumb
    Pump();
    EXPECT_EQ(top(), page);
    headless::Click(x, bar.top + arrow + 1);  // the track above the thumb
    Pump();
    EXPECT_EQ(top(), 0);

    // Dragging the thumb to the bottom shows the last page.
    headless::MoveMouse(x, bar.top + arrow + 3);
    headless::MouseButton(VK_LBUTTON, true);
    Pump();
    headless::MoveMouse(x, bar.bottom + 40);
    Pump();
    EXPECT_EQ(top(), maxTop);
    headless::MouseButton(VK_LBUTTON, false);
    Pump();
    EXPECT_EQ(GetCapture(), nullptr);
    // The bar scrolls the view, never the selection; LB_SETCURSEL brings its item back.
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
    SendMessageA(list, LB_SETCURSEL, 2, 0);
    EXPECT_EQ(top(), 2);
    SendMessageA(list, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(top(), maxTop);
    SendMessageA(list, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(top(), maxTop - 3);
    EXPECT_EQ(SendMessageA(list, LB_SETTOPINDEX, 39, 0), 0);
    EXPECT_EQ(top(), maxTop);  // never past the last page

    // The look: the bar with its thumb at the bottom, the selection highlighted.
    SendMessageA(list, LB_SETCURSEL, 39, 0);
    testing_support::TempDir dir;
    ASSERT_TRUE(headless::Snapshot(dialog, dir.File("list.png").c_str()));
    HDC dc = GetWindowDC(list);
    RECT listWindow;
    GetWindowRect(list, &listWindow);
    RECT selected;
    SendMessageA(list, LB_GETITEMRECT, 39, (LPARAM)&selected);
    POINT inSelection{selected.left + 1, (selected.top + selected.bottom) / 2};
    ClientToScreen(list, &inSelection);
    EXPECT_EQ(GetPixel(dc, inSelection.x - listWindow.left, inSelection.y - listWindow.top),
              GetSysColor(COLOR_HIGHLIGHT));
    ReleaseDC(list, dc);
}

}  // namespace
