// Combo boxes in a dialog on the headless display, laid out like the program's mount
// dialog: sorted insertion, item data and searching, typing into the edit part, choosing
// from the open list by mouse and keyboard, the notifications in their order, the list's
// width and height, and Delete removing the highlighted entry of an open list. An editable
// box first in its dialog (from an in-memory template and from a resource script) takes
// what the user types from the dialog's first focus, and shares Tab with an edit control.
#include "PathDialog.h"
#include "TemplateBuilder.h"
#include "platform/user32/HeadlessDisplay.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/MessageLog.h"
#include "tests/support/TestSupport.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

enum : int { kPath = 1030, kDrive = 1011, kBrowse = 1010 };

using testing_support::ExpectedMessage;
using testing_support::LoggedMessage;

// The combo boxes' WM_COMMANDs, each noted "dropped" or "closed": CB_GETDROPPEDSTATE
// when it arrived.
testing_support::MessageLog* g_notifications = nullptr;
int g_widthOnDropDown = -1;    // CB_SETDROPPEDWIDTH answer given from CBN_DROPDOWN, when >= 0
HBRUSH g_listBrush = nullptr;  // the dialog's answer to WM_CTLCOLORLISTBOX, when set

INT_PTR CALLBACK ComboDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg == WM_CTLCOLORLISTBOX && g_listBrush != nullptr)
        return (INT_PTR)g_listBrush;
    if (msg != WM_COMMAND)
        return FALSE;
    int id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == kPath || id == kDrive) {
        HWND combo = GetDlgItem(dlg, id);
        bool dropped = SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) != 0;
        g_notifications->Record(dlg, msg, wParam, lParam, dropped ? "dropped" : "closed");
        if (code == CBN_DROPDOWN && g_widthOnDropDown >= 0)
            SendMessageA(combo, CB_SETDROPPEDWIDTH, g_widthOnDropDown, 0);
    }
    return TRUE;
}

class ComboBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_notifications = &notifications;
        g_widthOnDropDown = -1;
        g_listBrush = nullptr;
        TemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 313, 122,
                          "Mount");
        t.Control(0x85, "", kPath,
                  CBS_DROPDOWN | CBS_SORT | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 21, 30, 210,
                  150)
            .Control(0x80, "Browse...", kBrowse, BS_PUSHBUTTON | WS_TABSTOP, 241, 30, 50, 14)
            .Control(0x85, "", kDrive, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 54, 49, 29, 100)
            .Control(0x80, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 182, 101, 50, 14);
        dialog = CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, ComboDialogProc, 0);
        ASSERT_NE(dialog, nullptr);
        ShowWindow(dialog, SW_SHOW);
        UpdateWindow(dialog);
        Pump();
        path = GetDlgItem(dialog, kPath);
        drive = GetDlgItem(dialog, kDrive);
        ASSERT_NE(path, nullptr);
        ASSERT_NE(drive, nullptr);
    }
    void TearDown() override
    {
        if (dialog != nullptr && IsWindow(dialog))
            DestroyWindow(dialog);
        headless::PumpMessages();
        g_notifications = nullptr;
    }
    // The program's message loop: its history combo box removes the highlighted entry of
    // an open list on Delete before the message is dispatched.
    void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_LBUTTONDOWN)
                clicked.push_back(msg.hwnd);
            if (msg.message == WM_KEYDOWN && msg.wParam == VK_DELETE) {
                for (HWND combo : {path, drive}) {
                    if (combo == nullptr || (msg.hwnd != combo && GetParent(msg.hwnd) != combo))
                        continue;
                    int selection = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
                    if (SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) && selection != CB_ERR)
                        SendMessageA(combo, CB_DELETESTRING, selection, 0);
                }
            }
            if (!IsDialogMessageA(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
    }
    void Add(HWND combo, const std::vector<std::string>& items)
    {
        for (const std::string& item : items)
            ASSERT_GE(SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)item.c_str()), 0);
    }
    std::vector<std::string> Items(HWND combo)
    {
        std::vector<std::string> items;
        int count = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
        for (int i = 0; i < count; ++i) {
            char text[256] = {};
            EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)text),
                      SendMessageA(combo, CB_GETLBTEXTLEN, i, 0));
            items.push_back(text);
        }
        return items;
    }
    std::string Text(HWND hwnd)
    {
        char text[256] = {};
        GetWindowTextA(hwnd, text, sizeof text);
        return text;
    }
    RECT ScreenRect(HWND hwnd)
    {
        RECT r;
        GetWindowRect(hwnd, &r);
        return r;
    }
    // The open list: the window just below the box.
    HWND OpenList(HWND combo)
    {
        RECT box = ScreenRect(combo);
        HWND list = WindowFromPoint(POINT{box.left + 3, box.bottom + 3});
        char name[32] = {};
        GetClassNameA(list, name, sizeof name);
        return std::string(name) == "ComboLBox" ? list : nullptr;
    }
    POINT ItemPoint(HWND combo, HWND list, int visibleIndex)
    {
        RECT r = ScreenRect(list);
        int height = (int)SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0);
        return POINT{r.left + 10, r.top + 1 + visibleIndex * height + height / 2};
    }
    void ClickAt(POINT p)
    {
        headless::Click(p.x, p.y);
        Pump();
    }
    void Press(UINT vk)
    {
        headless::PressKey(vk);
        Pump();
    }
    std::vector<int> Codes(int id) { return notifications.NotificationCodes(id); }

    testing_support::MessageLog notifications;
    std::vector<HWND> clicked;
    HWND dialog = nullptr, path = nullptr, drive = nullptr;
};

TEST_F(ComboBoxes, SortedBoxInsertsIgnoringCaseAndKeepsTheSelectionOnItsItem)
{
    struct Case {
        const char* text;
        int index;
    } cases[] = {
        {"D:\\disk.img", 0}, {"c:\\boot.img", 0}, {"E:\\x.iso", 2},
        {"C:\\Zeta.img", 1}, {"d:\\DISK.img", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessageA(path, CB_ADDSTRING, 0, (LPARAM)c.text), c.index) << c.text;
    EXPECT_EQ(Items(path), (std::vector<std::string>{"c:\\boot.img", "C:\\Zeta.img", "D:\\disk.img",
                                                     "d:\\DISK.img", "E:\\x.iso"}));
    // An insertion before the selected item moves the selection with it.
    ASSERT_EQ(SendMessageA(path, CB_SETCURSEL, 2, 0), 2);
    EXPECT_EQ(SendMessageA(path, CB_ADDSTRING, 0, (LPARAM) "B:\\first.img"), 0);
    EXPECT_EQ(SendMessageA(path, CB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(Text(path), "D:\\disk.img");
    // The unsorted list keeps the order of adding, CB_INSERTSTRING puts an item where asked.
    Add(drive, {"M:", "E:", "Z:"});
    EXPECT_EQ(SendMessageA(drive, CB_INSERTSTRING, 1, (LPARAM) "A:"), 1);
    EXPECT_EQ(SendMessageA(drive, CB_INSERTSTRING, (WPARAM)-1, (LPARAM) "Q:"), 4);
    EXPECT_EQ(SendMessageA(drive, CB_INSERTSTRING, 9, (LPARAM) "X:"), CB_ERR);
    EXPECT_EQ(Items(drive), (std::vector<std::string>{"M:", "A:", "E:", "Z:", "Q:"}));
}

TEST_F(ComboBoxes, ItemDataSearchingAndDeletion)
{
    Add(path, {"b.img", "a.img", "c.img"});
    struct DataCase {
        int index;
        LPARAM data;
        LRESULT result;
    } data[] = {{0, 0x1111, TRUE}, {2, 0x7FFFFFFF, TRUE}, {3, 5, CB_ERR}, {-1, 5, CB_ERR}};
    for (const DataCase& c : data)
        EXPECT_EQ(SendMessageA(path, CB_SETITEMDATA, c.index, c.data), c.result) << c.index;
    EXPECT_EQ(SendMessageA(path, CB_GETITEMDATA, 0, 0), 0x1111);
    EXPECT_EQ(SendMessageA(path, CB_GETITEMDATA, 1, 0), 0);
    EXPECT_EQ(SendMessageA(path, CB_GETITEMDATA, 2, 0), 0x7FFFFFFF);
    EXPECT_EQ(SendMessageA(path, CB_GETITEMDATA, 3, 0), CB_ERR);
    char buffer[16];
    EXPECT_EQ(SendMessageA(path, CB_GETLBTEXT, 3, (LPARAM)buffer), CB_ERR);

    struct FindCase {
        UINT message;
        int start;
        const char* text;
        LRESULT found;
    } finds[] = {
        {CB_FINDSTRINGEXACT, -1, "B.IMG", 1}, {CB_FINDSTRINGEXACT, -1, "b.im", CB_ERR},
        {CB_FINDSTRINGEXACT, 1, "a.img", 0},  // searching wraps round from after the start
        {CB_FINDSTRING, -1, "C.", 2},         {CB_FINDSTRING, -1, "x", CB_ERR},
    };
    for (const FindCase& c : finds)
        EXPECT_EQ(SendMessageA(path, c.message, c.start, (LPARAM)c.text), c.found) << c.text;

    // Item data travels with its item; deleting answers the remaining count.
    ASSERT_EQ(SendMessageA(path, CB_SETCURSEL, 2, 0), 2);
    EXPECT_EQ(SendMessageA(path, CB_DELETESTRING, 0, 0), 2);
    EXPECT_EQ(SendMessageA(path, CB_GETITEMDATA, 1, 0), 0x7FFFFFFF);
    EXPECT_EQ(SendMessageA(path, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageA(path, CB_DELETESTRING, 1, 0), 1);
    EXPECT_EQ(SendMessageA(path, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessageA(path, CB_DELETESTRING, 5, 0), CB_ERR);
    EXPECT_EQ(SendMessageA(path, CB_SETCURSEL, 7, 0), CB_ERR);

    SetWindowTextA(path, "typed");
    EXPECT_EQ(SendMessageA(path, CB_RESETCONTENT, 0, 0), CB_OKAY);
    EXPECT_EQ(SendMessageA(path, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(Text(path), "");
}

TEST_F(ComboBoxes, TypingGoesIntoTheEditPartAChildWindowOfTheBox)
{
    Add(path, {"C:\\one.img", "C:\\two.img"});
    HWND edit = GetWindow(path, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetParent(edit), path);
    RECT field = ScreenRect(edit);
    ClickAt(POINT{field.left + 5, (field.top + field.bottom) / 2});
    // The click arrives at the edit part itself, where a parent's message loop sees it.
    ASSERT_FALSE(clicked.empty());
    EXPECT_EQ(clicked.back(), edit);
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(Codes(kPath).front(), CBN_SETFOCUS);
    headless::TypeText("D:\\new.img");
    Pump();
    EXPECT_EQ(Text(path), "D:\\new.img");
    EXPECT_EQ(SendMessageA(path, WM_GETTEXTLENGTH, 0, 0), 10);
    EXPECT_EQ(SendMessageA(path, CB_GETCURSEL, 0, 0), CB_ERR);
    std::vector<int> codes = Codes(kPath);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), CBN_EDITCHANGE), 10);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), CBN_EDITUPDATE), 10);
    // Setting the text from the program tells nothing.
    notifications.Clear();
    SetWindowTextA(path, "X");
    EXPECT_TRUE(Codes(kPath).empty());
    // Down on the closed box steps through the items and shows each in the edit part.
    Press(VK_DOWN);
    EXPECT_EQ(SendMessageA(path, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(Text(path), "C:\\one.img");
    Press(VK_DOWN);
    Press(VK_DOWN);
    EXPECT_EQ(SendMessageA(path, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Codes(kPath), (std::vector<int>{CBN_SELCHANGE, CBN_SELCHANGE}));
    // Tab leaves the box for the next control.
    Press(VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kBrowse));
    EXPECT_EQ(Codes(kPath).back(), CBN_KILLFOCUS);
}

TEST_F(ComboBoxes, MouseChoosesFromTheOpenListWithTheNotificationsInOrder)
{
    Add(drive, {"E:", "F:", "G:"});
    RECT box = ScreenRect(drive);
    ClickAt(POINT{box.right - 4, (box.top + box.bottom) / 2});
    ASSERT_TRUE(SendMessageA(drive, CB_GETDROPPEDSTATE, 0, 0));
    HWND list = OpenList(drive);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(IsWindowVisible(list));
    EXPECT_NE(GetActiveWindow(), list);  // the list never takes activation
    ClickAt(ItemPoint(drive, list, 2));
    EXPECT_FALSE(SendMessageA(drive, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(SendMessageA(drive, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Text(drive), "G:");
    auto closed = [](int code) {
        return ExpectedMessage(WM_COMMAND, MAKEWPARAM(kDrive, code)).In("closed");
    };
    EXPECT_TRUE(testing_support::MatchesSequence(
        notifications.Where([](const LoggedMessage& m) { return LOWORD(m.wParam) == kDrive; }),
        {closed(CBN_SETFOCUS), closed(CBN_DROPDOWN), closed(CBN_SELENDOK), closed(CBN_CLOSEUP),
         closed(CBN_SELCHANGE)}));
    // A click outside closes the list without choosing, and the click goes nowhere else.
    ClickAt(POINT{box.right - 4, (box.top + box.bottom) / 2});
    list = OpenList(drive);
    ASSERT_NE(list, nullptr);
    headless::MoveMouse(ItemPoint(drive, list, 0).x, ItemPoint(drive, list, 0).y);
    Pump();
    EXPECT_EQ(SendMessageA(drive, CB_GETCURSEL, 0, 0),
              0);  // the item under the mouse is highlighted
    notifications.Clear();
    RECT browse = ScreenRect(GetDlgItem(dialog, kBrowse));
    ClickAt(POINT{(browse.left + browse.right) / 2, (browse.top + browse.bottom) / 2});
    EXPECT_FALSE(SendMessageA(drive, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageA(drive, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Codes(kDrive), (std::vector<int>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
}

TEST_F(ComboBoxes, KeyboardOpensStepsTypesAndCancelsTheList)
{
    Add(drive, {"E:", "F:", "G:", "H:"});
    SetFocus(drive);
    Pump();
    // A letter picks the next item that starts with it.
    PostMessageA(drive, WM_CHAR, 'g', 0);
    Pump();
    EXPECT_EQ(SendMessageA(drive, CB_GETCURSEL, 0, 0), 2);
    Press(VK_F4);
    ASSERT_TRUE(SendMessageA(drive, CB_GETDROPPEDSTATE, 0, 0));
    Press(VK_DOWN);
    EXPECT_EQ(SendMessageA(drive, CB_GETCURSEL, 0, 0), 3);
    // Escape closes the open list and brings back the earlier selection, without closing
    // the dialog; Enter chooses.
    Press(VK_ESCAPE);
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_FALSE(SendMessageA(drive, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageA(drive, CB_GETCURSEL, 0, 0), 2);
    headless::Key(VK_MENU, true);
    headless::PressKey(VK_DOWN);
    headless::Key(VK_MENU, false);
    Pump();
    ASSERT_TRUE(SendMessageA(drive, CB_GETDROPPEDSTATE, 0, 0));
    Press(VK_UP);
    notifications.Clear();
    Press(VK_RETURN);
    EXPECT_FALSE(SendMessageA(drive, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageA(drive, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Codes(kDrive), (std::vector<int>{CBN_SELENDOK, CBN_CLOSEUP}));
    EXPECT_TRUE(IsWindow(dialog));
}

TEST_F(ComboBoxes, DroppedWidthIsAMinimumAndTheHeightComesFromTheTemplate)
{
    Add(path, {"a", "b", "c"});
    RECT box = ScreenRect(path);
    int boxWidth = box.right - box.left;
    RECT templateRect{21, 30, 21 + 210, 30 + 150};
    MapDialogRect(dialog, &templateRect);
    // The box itself is one line high; the template's height belongs to the open list.
    EXPECT_LT(box.bottom - box.top, 30);
    EXPECT_EQ(box.bottom - box.top - 6, SendMessageA(path, CB_GETITEMHEIGHT, (WPARAM)-1, 0));
    RECT dropped{};
    ASSERT_TRUE(SendMessageA(path, CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)&dropped));
    EXPECT_EQ(dropped.left, box.left);
    EXPECT_EQ(dropped.top, box.top);
    EXPECT_EQ(dropped.bottom - dropped.top, templateRect.bottom - templateRect.top);

    struct Case {
        int asked;
        int shown;
    } cases[] = {{0, boxWidth}, {boxWidth / 2, boxWidth}, {boxWidth + 120, boxWidth + 120}};
    for (const Case& c : cases) {
        g_widthOnDropDown = c.asked;  // set from CBN_DROPDOWN, before the list opens
        SendMessageA(path, CB_SHOWDROPDOWN, TRUE, 0);
        Pump();
        HWND list = OpenList(path);
        ASSERT_NE(list, nullptr) << c.asked;
        RECT r = ScreenRect(list);
        EXPECT_EQ(r.right - r.left, c.shown) << c.asked;
        EXPECT_EQ(r.left, box.left);
        EXPECT_EQ(r.top, box.bottom);
        EXPECT_EQ(SendMessageA(path, CB_GETDROPPEDWIDTH, 0, 0), c.shown);
        SendMessageA(path, CB_SHOWDROPDOWN, FALSE, 0);
        Pump();
    }
    // The list shows as many items as fit into the template's height, as the program
    // computes it to decide on room for a scroll bar.
    int itemHeight = (int)SendMessageA(path, CB_GETITEMHEIGHT, 0, 0);
    int fitting =
        (dropped.bottom - dropped.top - (box.bottom - box.top) - GetSystemMetrics(SM_CXEDGE)) /
        itemHeight;
    ASSERT_GT(fitting, 3);
    for (int i = 0; i < fitting + 5; ++i)
        SendMessageA(path, CB_ADDSTRING, 0, (LPARAM)("item " + std::to_string(100 + i)).c_str());
    g_widthOnDropDown = -1;
    SendMessageA(path, CB_SHOWDROPDOWN, TRUE, 0);
    Pump();
    HWND list = OpenList(path);
    ASSERT_NE(list, nullptr);
    RECT client;
    GetClientRect(list, &client);
    EXPECT_EQ(client.bottom / itemHeight, fitting);
}

TEST_F(ComboBoxes, DeleteRemovesTheHighlightedEntryOfTheOpenListOnly)
{
    Add(path, {"C:\\a.img", "C:\\b.img", "C:\\c.img"});
    RECT field = ScreenRect(GetWindow(path, GW_CHILD));
    ClickAt(POINT{field.left + 5, (field.top + field.bottom) / 2});
    headless::TypeText("abc");
    Pump();
    // With the list closed, Delete edits the text.
    Press(VK_HOME);
    Press(VK_DELETE);
    EXPECT_EQ(Text(path), "bc");
    EXPECT_EQ(SendMessageA(path, CB_GETCOUNT, 0, 0), 3);
    // Open, with nothing highlighted: Delete removes no entry.
    Press(VK_F4);
    ASSERT_TRUE(SendMessageA(path, CB_GETDROPPEDSTATE, 0, 0));
    Press(VK_DELETE);
    EXPECT_EQ(SendMessageA(path, CB_GETCOUNT, 0, 0), 3);
    // The entry under the mouse goes; the list stays open with the rest.
    HWND list = OpenList(path);
    ASSERT_NE(list, nullptr);
    POINT second = ItemPoint(path, list, 1);
    headless::MoveMouse(second.x, second.y);
    Pump();
    ASSERT_EQ(SendMessageA(path, CB_GETCURSEL, 0, 0), 1);
    Press(VK_DELETE);
    EXPECT_EQ(Items(path), (std::vector<std::string>{"C:\\a.img", "C:\\c.img"}));
    EXPECT_TRUE(SendMessageA(path, CB_GETDROPPEDSTATE, 0, 0));
    // A highlight moved with the keys counts the same.
    Press(VK_DOWN);
    ASSERT_NE(SendMessageA(path, CB_GETCURSEL, 0, 0), CB_ERR);
    Press(VK_DELETE);
    EXPECT_EQ(SendMessageA(path, CB_GETCOUNT, 0, 0), 1);
    Press(VK_ESCAPE);
    EXPECT_FALSE(SendMessageA(path, CB_GETDROPPEDSTATE, 0, 0));
}

TEST_F(ComboBoxes, SnapshotShowsTheBoxAndItsOpenListWithTheHighlight)
{
    Add(path, {"C:\\Images\\a rather long name of a disk image.img", "C:\\b.img"});
    Add(drive, {"E:", "F:"});
    SendMessageA(drive, CB_SETCURSEL, 1, 0);
    SendMessageA(path, CB_SETCURSEL, 1, 0);
    g_widthOnDropDown = 400;
    constexpr COLORREF kGreen = RGB(0, 160, 0);
    g_listBrush = CreateSolidBrush(kGreen);
    SendMessageA(path, CB_SHOWDROPDOWN, TRUE, 0);
    Pump();
    HWND list = OpenList(path);
    ASSERT_NE(list, nullptr);
    // QUILLON_SNAPSHOT_DIR keeps the pictures for a person to look at.
    testing_support::TempDir dir;
    const char* keep = getenv("QUILLON_SNAPSHOT_DIR");
    std::string folder = keep != nullptr ? std::string(keep) : dir.Path();
    ASSERT_TRUE(headless::Snapshot(dialog, (folder + "/quillon-combo-dialog.png").c_str()));
    ASSERT_TRUE(headless::Snapshot(list, (folder + "/quillon-combo-list.png").c_str()));
    EXPECT_GT(testing_support::ReadWholeFile(folder + "/quillon-combo-list.png").size(), 200u);
    // The selected second item is drawn highlighted across the whole 400-pixel width; the
    // rest of the list has the background the dialog chose.
    int height = (int)SendMessageA(path, CB_GETITEMHEIGHT, 0, 0);
    HDC hdc = GetDC(list);
    COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    EXPECT_EQ(GetPixel(hdc, 390, height + height / 2), highlight);
    EXPECT_EQ(GetPixel(hdc, 390, height / 2), kGreen);
    ReleaseDC(list, hdc);
    SendMessageA(path, CB_SHOWDROPDOWN, FALSE, 0);
    DeleteObject(g_listBrush);
    g_listBrush = nullptr;
}

// ---- An editable box first in its dialog, as a user types a path ----

testing_support::MessageLog* g_commands = nullptr;  // the dialog's WM_COMMANDs
const char* g_initialPath = nullptr;                // set from WM_INITDIALOG, when given

INT_PTR CALLBACK PathDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        if (g_initialPath != nullptr)
            SetDlgItemTextA(dlg, IDC_PATH, g_initialPath);
        return TRUE;
    }
    if (msg != WM_COMMAND)
        return FALSE;
    g_commands->Record(dlg, msg, wParam, lParam);
    return TRUE;
}

using Selection = std::pair<DWORD, DWORD>;

class EditableBoxes : public ::testing::TestWithParam<PathDialogSource> {
protected:
    void TearDown() override
    {
        Close();
        g_commands = nullptr;
        g_initialPath = nullptr;
    }
    // Creates and shows the dialog as a program does, and lets it settle.
    void Open(DWORD pathType = CBS_DROPDOWN, const char* initialPath = nullptr)
    {
        Close();
        commands.Clear();
        g_commands = &commands;
        g_initialPath = initialPath;
        dialog = CreatePathDialog(GetParam(), PathDialogProc, pathType);
        ASSERT_NE(dialog, nullptr);
        ShowWindow(dialog, SW_SHOW);
        UpdateWindow(dialog);
        Pump();
        path = GetDlgItem(dialog, IDC_PATH);
        name = GetDlgItem(dialog, IDC_NAME);
        drive = GetDlgItem(dialog, IDC_DRIVE);
        ASSERT_NE(path, nullptr);
        ASSERT_NE(name, nullptr);
        pathEdit = GetWindow(path, GW_CHILD);
        ASSERT_NE(pathEdit, nullptr) << "the editable box has no edit part";
    }
    void Close()
    {
        if (dialog != nullptr && IsWindow(dialog))
            DestroyWindow(dialog);
        dialog = nullptr;
        headless::PumpMessages();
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
    void Type(const char* text)
    {
        headless::TypeText(text);
        Pump();
    }
    void Press(UINT vk)
    {
        headless::PressKey(vk);
        Pump();
    }
    void PressWith(UINT modifier, UINT vk)
    {
        headless::Key(modifier, true);
        headless::PressKey(vk);
        headless::Key(modifier, false);
        Pump();
    }
    void ClickAt(POINT p)
    {
        headless::Click(p.x, p.y);
        Pump();
    }
    std::string Text(HWND hwnd)
    {
        char text[256] = {};
        GetWindowTextA(hwnd, text, sizeof text);
        return text;
    }
    Selection EditSelection()
    {
        DWORD start = 99, end = 99;
        SendMessageA(path, CB_GETEDITSEL, (WPARAM)&start, (LPARAM)&end);
        return {start, end};
    }
    bool Dropped() { return SendMessageA(path, CB_GETDROPPEDSTATE, 0, 0) != 0; }
    std::vector<int> Codes(int id) { return commands.NotificationCodes(id); }
    // Pixels of a control drawn in the selection colour, in a snapshot of the dialog.
    int HighlightPixels(HWND control)
    {
        testing_support::TempDir dir;
        std::string png = dir.Path() + "/dialog.png";
        EXPECT_TRUE(headless::Snapshot(dialog, png.c_str()));
        cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
        EXPECT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
        RECT frame, box;
        GetWindowRect(dialog, &frame);
        GetWindowRect(control, &box);
        COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
        uint32_t wanted =
            (GetRValue(highlight) << 16) | (GetGValue(highlight) << 8) | GetBValue(highlight);
        cairo_surface_flush(image);
        const unsigned char* data = cairo_image_surface_get_data(image);
        int stride = cairo_image_surface_get_stride(image);
        int count = 0;
        for (int y = box.top - frame.top; y < box.bottom - frame.top; ++y)
            for (int x = box.left - frame.left; x < box.right - frame.left; ++x)
                count +=
                    (reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF) == wanted;
        cairo_surface_destroy(image);
        return count;
    }

    testing_support::MessageLog commands;
    HWND dialog = nullptr, path = nullptr, name = nullptr, drive = nullptr, pathEdit = nullptr;
};

TEST_P(EditableBoxes, TypingGoesIntoTheEditPartFromTheDialogsFirstFocus)
{
    struct Case {
        DWORD type;
        const char* initial;  // set by the dialog's initialisation
        const char* typed;
    } cases[] = {
        {CBS_DROPDOWN, nullptr, "C:\\images\\disk.img"},
        {CBS_DROPDOWN, "C:\\old.img",
         "D:\\new.img"},  // the initial path is selected: typing replaces it
        {CBS_SIMPLE, nullptr, "C:\\disk.img"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type == CBS_SIMPLE ? "CBS_SIMPLE" : "CBS_DROPDOWN") +
                     " initial " + (c.initial != nullptr ? c.initial : "(none)"));
        ASSERT_NO_FATAL_FAILURE(Open(c.type, c.initial));
        EXPECT_EQ(GetWindowLongA(path, GWL_STYLE) & 3, (LONG)c.type);
        // The dialog focuses its first control, and the box hands the focus to its edit
        // part with the text selected whole.
        EXPECT_EQ(GetFocus(), pathEdit);
        DWORD initialLength = c.initial != nullptr ? (DWORD)strlen(c.initial) : 0;
        EXPECT_EQ(EditSelection(), Selection(0, initialLength));
        EXPECT_EQ(Codes(IDC_PATH), std::vector<int>{CBN_SETFOCUS});

        Type(c.typed);
        DWORD length = (DWORD)strlen(c.typed);
        EXPECT_EQ(Text(path), c.typed);
        EXPECT_EQ(EditSelection(),
                  Selection(length, length));  // the caret after the last character
        EXPECT_EQ(Text(name), "");
        std::vector<int> expected{CBN_SETFOCUS};
        for (DWORD i = 0; i < length; ++i) {
            expected.push_back(CBN_EDITUPDATE);
            expected.push_back(CBN_EDITCHANGE);
        }
        EXPECT_EQ(Codes(IDC_PATH), expected);
    }
}

TEST_P(EditableBoxes, AClickInTheEditPartPlacesTheCaretAndOnlyTheButtonOrTheKeysOpenTheList)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    for (const char* item : {"C:\\a.img", "C:\\b.img"})
        SendMessageA(path, CB_ADDSTRING, 0, (LPARAM)item);
    const std::string text = "C:\\images\\disk.img";
    SetWindowTextA(path, text.c_str());
    // From the edit control, a click in the text focuses the edit part with the caret
    // where it was clicked, and leaves the list closed.
    Press(VK_TAB);
    ASSERT_EQ(GetFocus(), name);
    commands.Clear();
    ClickAt(PointBeforeCharacter(pathEdit, 9));
    EXPECT_EQ(GetFocus(), pathEdit);
    EXPECT_EQ(EditSelection(), Selection(9, 9));
    EXPECT_FALSE(Dropped());
    EXPECT_EQ(Codes(IDC_PATH), std::vector<int>{CBN_SETFOCUS});

    struct Case {
        const char* how;
        std::function<void()> open, close;
        int closing;  // the CBN_SELEND... notification of the closing
    } cases[] = {
        {"button, then button", [&] { ClickAt(DropButtonPoint(path)); },
         [&] { ClickAt(DropButtonPoint(path)); }, CBN_SELENDCANCEL},
        {"F4, then F4", [&] { Press(VK_F4); }, [&] { Press(VK_F4); }, CBN_SELENDOK},
        {"Alt+Down, then Escape", [&] { PressWith(VK_MENU, VK_DOWN); }, [&] { Press(VK_ESCAPE); },
         CBN_SELENDCANCEL},
        {"F4, then Alt+Up", [&] { Press(VK_F4); }, [&] { PressWith(VK_MENU, VK_UP); },
         CBN_SELENDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        commands.Clear();
        c.open();
        EXPECT_TRUE(Dropped());
        EXPECT_EQ(GetFocus(), pathEdit);
        EXPECT_EQ(Codes(IDC_PATH), std::vector<int>{CBN_DROPDOWN});
        c.close();
        EXPECT_FALSE(Dropped());
        EXPECT_EQ(GetFocus(), pathEdit);
        EXPECT_EQ(Codes(IDC_PATH), (std::vector<int>{CBN_DROPDOWN, c.closing, CBN_CLOSEUP}));
        EXPECT_TRUE(Codes(IDCANCEL).empty());  // Escape closed the list, not the dialog
        EXPECT_EQ(Text(path), text);
    }
}

TEST_P(EditableBoxes, TabAndTheDialogCallsMoveBetweenTheBoxAndTheEditControl)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Type("C:\\a.img");
    commands.Clear();
    Press(VK_TAB);
    EXPECT_EQ(GetFocus(), name);
    EXPECT_EQ(Codes(IDC_PATH), std::vector<int>{CBN_KILLFOCUS});
    Type("disk");
    EXPECT_EQ(Text(name), "disk");
    EXPECT_EQ(Text(path), "C:\\a.img");

    // Back into the box: its edit part, the text selected whole, typing replaces it.
    commands.Clear();
    PressWith(VK_SHIFT, VK_TAB);
    EXPECT_EQ(GetFocus(), pathEdit);
    EXPECT_EQ(EditSelection(), Selection(0, 8));
    EXPECT_EQ(Codes(IDC_PATH), std::vector<int>{CBN_SETFOCUS});
    Type("e");
    EXPECT_EQ(Text(path), "e");
    EXPECT_EQ(Text(name), "disk");

    // WM_NEXTDLGCTL steps from the edit part as from the box, and to the box by handle.
    SendMessageA(dialog, WM_NEXTDLGCTL, 0, FALSE);
    EXPECT_EQ(GetFocus(), name);
    SendMessageA(dialog, WM_NEXTDLGCTL, TRUE, FALSE);
    EXPECT_EQ(GetFocus(), pathEdit);
    SendMessageA(dialog, WM_NEXTDLGCTL, (WPARAM)name, TRUE);
    SendMessageA(dialog, WM_NEXTDLGCTL, (WPARAM)path, TRUE);
    EXPECT_EQ(GetFocus(), pathEdit);
    EXPECT_EQ(EditSelection(), Selection(0, 1));

    // The dialog item text of the box is the edit part's.
    EXPECT_TRUE(SetDlgItemTextA(dialog, IDC_PATH, "X:\\y.img"));
    char text[64] = {};
    EXPECT_EQ(GetDlgItemTextA(dialog, IDC_PATH, text, sizeof text), 8u);
    EXPECT_STREQ(text, "X:\\y.img");
    EXPECT_EQ(Text(pathEdit), "X:\\y.img");

    // Enter in the edit part of a closed box is the dialog's default button.
    commands.Clear();
    Press(VK_RETURN);
    EXPECT_EQ(Codes(IDOK), std::vector<int>{BN_CLICKED});
}

TEST_P(EditableBoxes, AFocusedEmptyBoxShowsNoSelectionBarWhereAFocusedDropDownListDoes)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(GetFocus(), pathEdit);
    EXPECT_EQ(HighlightPixels(path), 0);
    SetFocus(drive);
    Pump();
    RECT client;
    GetClientRect(drive, &client);
    EXPECT_GT(HighlightPixels(drive), client.right * client.bottom / 4);
    EXPECT_EQ(HighlightPixels(path), 0);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, EditableBoxes,
                         ::testing::Values(PathDialogSource::InMemoryTemplate,
                                           PathDialogSource::ResourceScript),
                         [](const ::testing::TestParamInfo<PathDialogSource>& info) {
                             return std::string(PathDialogSourceName(info.param));
                         });

}  // namespace
