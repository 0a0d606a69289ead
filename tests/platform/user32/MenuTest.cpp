// Menus on the headless display: building and querying menus, a pop-up menu tracked with
// the mouse and the keyboard (default item drawn bold, grayed items that cannot be
// chosen, WM_INITMENUPOPUP before each pop-up opens, WM_COMMAND after a choice), a
// window's menu bar opened by a click and by Alt with a mnemonic, and the system menu.
#include "platform/user32/HeadlessDisplay.h"
#include "platform/user32/Menu.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/MessageLog.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

enum : UINT {
    kMount = 32771,
    kUnmount = 32772,
    kOptions = 32773,
    kQuit = 57665,
    kNested = 32780,
    kFileNew = 40001,
    kFileExit = 40002,
    kHelpAbout = 40010,
};

using testing_support::ExpectedMessage;
using testing_support::LoggedMessage;

struct OwnerLog {
    // Each noted "popup shown" or "popup hidden": whether a menu window was on the
    // screen when it arrived.
    testing_support::MessageLog messages;
    std::deque<std::function<void(HWND popup)>> idleSteps;  // run one per WM_ENTERIDLE
    std::function<void(HMENU)> onInitPopup;
    int idleCalls = 0;
};
OwnerLog* g_log = nullptr;

void PressEscape()
{
    headless::PressKey(VK_ESCAPE);
}

void Type(char ch)
{
    const char text[2] = {ch, '\0'};
    headless::TypeText(text);
}

bool MenuWindowVisible()
{
    HWND menu = FindWindowA("#32768", nullptr);
    return menu != nullptr && IsWindowVisible(menu);
}

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (g_log != nullptr) {
        switch (msg) {
        case WM_INITMENU:
        case WM_INITMENUPOPUP:
        case WM_ENTERMENULOOP:
        case WM_EXITMENULOOP:
        case WM_COMMAND:
        case WM_SYSCOMMAND:
            g_log->messages.Record(hwnd, msg, wParam, lParam,
                                   MenuWindowVisible() ? "popup shown" : "popup hidden");
            break;
        default: break;
        }
        if (msg == WM_INITMENUPOPUP && g_log->onInitPopup)
            g_log->onInitPopup((HMENU)wParam);
        if (msg == WM_ENTERIDLE && wParam == MSGF_MENU) {
            ++g_log->idleCalls;
            if (!g_log->idleSteps.empty()) {
                auto step = g_log->idleSteps.front();
                g_log->idleSteps.pop_front();
                step((HWND)lParam);
            } else {
                EndMenu();  // a script that ran out never leaves the test hanging
            }
            return 0;
        }
        if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE)
            return 0;  // recorded; the window stays for the test
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class Menus : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log = &log;
        WNDCLASSA wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = "MenuTestOwner";
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        RegisterClassA(&wc);
        owner = CreateWindowExA(0, "MenuTestOwner", "Owner", WS_OVERLAPPEDWINDOW, 100, 100, 400,
                                300, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
        ShowWindow(owner, SW_SHOW);
        Pump();
    }
    void TearDown() override
    {
        if (IsWindow(owner))
            DestroyWindow(owner);
        for (HMENU menu : made)
            if (IsMenu(menu))
                DestroyMenu(menu);
        Pump();
        g_log = nullptr;
    }
    void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // The notification-area menu: Mount (default), Unmount (grayed), a separator,
    // Options with a pop-up, Quit.
    HMENU TrayMenu()
    {
        HMENU popup = CreatePopupMenu();
        HMENU nested = CreatePopupMenu();
        AppendMenuA(nested, MF_STRING, kNested, "&Nested command");
        AppendMenuA(popup, MF_STRING, kMount, "&Mount image...");
        AppendMenuA(popup, MF_STRING | MF_GRAYED, kUnmount, "&Unmount image...");
        AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(popup, MF_POPUP, (UINT_PTR)nested, "&Options");
        AppendMenuA(popup, MF_STRING, kQuit, "&Quit");
        made.push_back(popup);
        return popup;
    }
    POINT CentreOfItem(HMENU menu, UINT position)
    {
        RECT r{};
        EXPECT_TRUE(GetMenuItemRect(owner, menu, position, &r)) << position;
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void ClickItem(HMENU menu, UINT position)
    {
        POINT p = CentreOfItem(menu, position);
        headless::Click(p.x, p.y);
    }
    int CommandsOf(UINT id) { return static_cast<int>(log.messages.NotificationCodes(id).size()); }

    OwnerLog log;
    HWND owner = nullptr;
    std::vector<HMENU> made;
};

TEST_F(Menus, ItemStatesDefaultsAndHandles)
{
    HMENU menu = TrayMenu();
    HMENU nested = GetSubMenu(menu, 3);
    ASSERT_NE(nested, nullptr);
    EXPECT_TRUE(IsMenu(nested));
    EXPECT_EQ(GetSubMenu(menu, 0), nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 5);
    EXPECT_EQ(GetMenuItemID(menu, 4), kQuit);
    EXPECT_EQ(GetMenuItemID(menu, 3), (UINT)-1);  // a pop-up has no command
    EXPECT_EQ(GetMenuState(menu, 3, MF_BYPOSITION), (UINT)(MF_POPUP | (1 << 8)));
    EXPECT_TRUE(GetMenuState(menu, 2, MF_BYPOSITION) & MF_SEPARATOR);

    struct EnableCase {
        UINT item, flags;
        BOOL previous;
        UINT stateAfter;
    } enables[] = {
        {kUnmount, MF_BYCOMMAND | MF_ENABLED, MF_GRAYED, 0},
        {kMount, MF_BYCOMMAND | MF_GRAYED, MF_ENABLED, MF_GRAYED},
        {kMount, MF_BYCOMMAND | MF_DISABLED, MF_GRAYED, MF_DISABLED},
        {4, MF_BYPOSITION | MF_GRAYED, MF_ENABLED, MF_GRAYED},
        {kNested, MF_BYCOMMAND | MF_GRAYED, MF_ENABLED, MF_GRAYED},  // found inside the pop-up
    };
    for (const EnableCase& c : enables) {
        EXPECT_EQ(EnableMenuItem(menu, c.item, c.flags), c.previous) << c.item;
        EXPECT_EQ(GetMenuState(menu, c.item, c.flags & MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED),
                  c.stateAfter);
    }
    EXPECT_EQ(EnableMenuItem(menu, 999, MF_BYCOMMAND | MF_GRAYED), -1);
    EXPECT_EQ(CheckMenuItem(menu, kMount, MF_BYCOMMAND | MF_CHECKED), (DWORD)MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(menu, kMount, MF_BYCOMMAND | MF_UNCHECKED), (DWORD)MF_CHECKED);

    // One default item at a time, by command or by position.
    EXPECT_TRUE(SetMenuDefaultItem(menu, kMount, FALSE));
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, GMDI_USEDISABLED), kMount);
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), (UINT)-1);  // Mount is disabled just now
    EXPECT_TRUE(SetMenuDefaultItem(menu, 1, TRUE));
    EXPECT_EQ(GetMenuDefaultItem(menu, TRUE, 0), 1u);
    EXPECT_FALSE(GetMenuState(menu, kMount, MF_BYCOMMAND) & MF_DEFAULT);
    EXPECT_FALSE(SetMenuDefaultItem(menu, 12345, FALSE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_MENU_ITEM_NOT_FOUND);
    EXPECT_TRUE(SetMenuDefaultItem(menu, (UINT)-1, FALSE));
    EXPECT_EQ(GetMenuDefaultItem(menu, TRUE, GMDI_USEDISABLED), (UINT)-1);

    char text[64];
    EXPECT_EQ(GetMenuStringA(menu, kQuit, text, sizeof text, MF_BYCOMMAND), 5);
    EXPECT_STREQ(text, "&Quit");

    // RemoveMenu hands a pop-up back, DeleteMenu destroys it, DestroyMenu takes the tree.
    EXPECT_TRUE(RemoveMenu(menu, 3, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(nested));
    EXPECT_TRUE(AppendMenuA(menu, MF_POPUP, (UINT_PTR)nested, "&Options"));
    EXPECT_FALSE(AppendMenuA(menu, MF_POPUP, (UINT_PTR)nested, "twice"));  // already in a menu
    EXPECT_TRUE(DeleteMenu(menu, 4, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(nested));
    HMENU again = CreatePopupMenu();
    AppendMenuA(again, MF_STRING, 1, "x");
    AppendMenuA(menu, MF_POPUP, (UINT_PTR)again, "Again");
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(IsMenu(again));
    EXPECT_FALSE(DestroyMenu(menu));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_MENU_HANDLE);
    EXPECT_EQ(GetMenuItemCount(menu), -1);
}

TEST_F(Menus, TemplateSubMenusHaveHandlesOfTheirOwn)
{
    // MENU with one POPUP "Tray" holding "Mount" (32771) and "Quit" (57665).
    const WORD data[] = {0,   0, 0x0010 | 0x0080, 'T',         'r', 'a', 'y', 0, 0, (WORD)kMount,
                         'M', 0, 0x0080,          (WORD)kQuit, 'Q', 0};
    HMENU bar = LoadMenuFromTemplate(data, sizeof data);
    ASSERT_NE(bar, nullptr);
    HMENU tray = GetSubMenu(bar, 0);
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(GetMenuItemCount(tray), 2);
    EXPECT_TRUE(SetMenuDefaultItem(tray, kQuit, FALSE));
    EXPECT_EQ(GetMenuDefaultItem(tray, FALSE, 0), kQuit);
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(tray));
    EXPECT_EQ(LoadMenuFromTemplate(data, sizeof data - 4), nullptr);  // cut short
}

TEST_F(Menus, PopupShowsAfterInitMenuPopupAndAClickChoosesACommand)
{
    HMENU menu = TrayMenu();
    SetMenuDefaultItem(menu, kMount, FALSE);
    // The owner updates the menu while it is about to open, as the program's update
    // handlers do.
    log.onInitPopup = [&](HMENU popup) {
        if (popup == menu)
            EnableMenuItem(popup, kQuit, MF_BYCOMMAND | MF_GRAYED);
    };
    log.idleSteps.push_back([&](HWND) { ClickItem(menu, 4); });  // Quit: grayed, nothing happens
    log.idleSteps.push_back([&](HWND) {
        EXPECT_TRUE(MenuWindowVisible());
        ClickItem(menu, 0);
    });
    EXPECT_TRUE(TrackPopupMenu(menu, 0, 150, 150, 0, owner, nullptr));
    EXPECT_FALSE(MenuWindowVisible());
    // WM_COMMAND is posted: it arrives with the next messages.
    EXPECT_EQ(CommandsOf(kMount), 0);
    Pump();
    EXPECT_EQ(CommandsOf(kMount), 1);
    EXPECT_EQ(CommandsOf(kQuit), 0);
    // WM_INITMENUPOPUP comes before the pop-up shows.
    EXPECT_TRUE(testing_support::MatchesSequence(
        log.messages, {{WM_ENTERMENULOOP},
                       {WM_INITMENU},
                       ExpectedMessage(WM_INITMENUPOPUP, (WPARAM)menu).In("popup hidden"),
                       {WM_EXITMENULOOP},
                       {WM_COMMAND, MAKEWPARAM(kMount, 0)}}));
}

TEST_F(Menus, DefaultItemIsBoldAndGrayedItemsAreDrawnGray)
{
    HMENU menu = CreatePopupMenu();
    made.push_back(menu);
    AppendMenuA(menu, MF_STRING, kMount, "Mount image");
    AppendMenuA(menu, MF_STRING, kUnmount, "Mount image");
    AppendMenuA(menu, MF_STRING | MF_GRAYED, kQuit, "Mount image");
    SetMenuDefaultItem(menu, kUnmount, FALSE);
    struct Ink {
        int text = 0, gray = 0;
    } ink[3];
    log.idleSteps.push_back([&](HWND popup) {
        ASSERT_NE(popup, nullptr);
        testing_support::TempDir dir;
        const char* keep = getenv("QUILLON_SNAPSHOT_DIR");
        std::string png =
            (keep != nullptr ? std::string(keep) : dir.Path()) + "/quillon-popup-menu.png";
        EXPECT_TRUE(headless::Snapshot(popup, png.c_str()));
        RECT window;
        GetWindowRect(popup, &window);
        HDC hdc = GetDC(popup);
        for (UINT i = 0; i < 3; ++i) {
            RECT r{};
            GetMenuItemRect(owner, menu, i, &r);
            OffsetRect(&r, -window.left, -window.top);
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) {
                    // Text is smoothed: count near-black and mid-gray pixels.
                    COLORREF c = GetPixel(hdc, x, y);
                    int level = (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3;
                    ink[i].text += level < 80;
                    ink[i].gray += level >= 100 && level <= 160;
                }
        }
        ReleaseDC(popup, hdc);
        PressEscape();
    });
    EXPECT_FALSE(TrackPopupMenu(menu, TPM_RETURNCMD, 120, 120, 0, owner, nullptr));
    EXPECT_GT(ink[0].text, 20);
    EXPECT_GT(ink[1].text, ink[0].text * 11 / 10);  // the same words, bold
    EXPECT_EQ(ink[2].text, 0);
    EXPECT_GT(ink[2].gray, 20);
}

TEST_F(Menus, KeyboardWalksSkipsSeparatorsOpensSubMenusAndCancels)
{
    HMENU menu = TrayMenu();
    HMENU nested = GetSubMenu(menu, 3);
    std::vector<std::pair<HMENU, int>> opened;
    log.onInitPopup = [&](HMENU popup) { opened.push_back({popup, 0}); };
    // Down three times: Mount, Unmount (grayed items can be lit), Options; Enter on a
    // grayed item does nothing; Right opens the pop-up; Enter chooses its command.
    log.idleSteps.push_back([&](HWND) {
        headless::PressKey(VK_DOWN);
        headless::PressKey(VK_DOWN);
        headless::PressKey(VK_RETURN);
    });
    log.idleSteps.push_back([&](HWND) {
        EXPECT_TRUE(MenuWindowVisible());
        headless::PressKey(VK_DOWN);
        headless::PressKey(VK_RIGHT);
    });
    log.idleSteps.push_back([&](HWND popup) {
        RECT r{};
        EXPECT_TRUE(GetMenuItemRect(owner, nested, 0, &r));  // the nested pop-up is open
        EXPECT_NE(popup, nullptr);
        headless::PressKey(VK_RETURN);
    });
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, owner, nullptr), (BOOL)kNested);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].first, menu);
    EXPECT_EQ(opened[1].first, nested);
    // The nested pop-up's WM_INITMENUPOPUP names its position in the parent menu.
    for (const LoggedMessage& e : log.messages) {
        if (e.message == WM_INITMENUPOPUP && (HMENU)e.wParam == nested) {
            EXPECT_EQ(LOWORD(e.lParam), 3);
        }
    }
    Pump();
    EXPECT_EQ(CommandsOf(kNested), 0);  // TPM_RETURNCMD answers instead of posting

    // A mnemonic chooses at once; Escape and a click outside choose nothing.
    log.idleSteps.push_back([&](HWND) { Type('q'); });
    EXPECT_TRUE(TrackPopupMenu(menu, 0, 150, 150, 0, owner, nullptr));
    Pump();
    EXPECT_EQ(CommandsOf(kQuit), 1);
    log.idleSteps.push_back([&](HWND) { PressEscape(); });
    EXPECT_FALSE(TrackPopupMenu(menu, 0, 150, 150, 0, owner, nullptr));
    log.idleSteps.push_back([&](HWND) { headless::Click(5, 5); });
    EXPECT_FALSE(TrackPopupMenu(menu, 0, 150, 150, 0, owner, nullptr));
    Pump();
    EXPECT_EQ(CommandsOf(kMount) + CommandsOf(kUnmount) + CommandsOf(kQuit), 1);
}

TEST_F(Menus, MenuBarTakesItsRowAndOpensByClickAndByAltMnemonic)
{
    RECT before;
    GetClientRect(owner, &before);
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    HMENU help = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, kFileNew, "&New\tCtrl+N");
    AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(file, MF_STRING, kFileExit, "E&xit");
    AppendMenuA(help, MF_STRING, kHelpAbout, "&About");
    AppendMenuA(bar, MF_POPUP, (UINT_PTR)file, "&File");
    AppendMenuA(bar, MF_POPUP, (UINT_PTR)help, "&Help");
    ASSERT_TRUE(SetMenu(owner, bar));
    EXPECT_EQ(GetMenu(owner), bar);
    RECT after;
    GetClientRect(owner, &after);
    EXPECT_EQ(before.bottom - after.bottom, GetSystemMetrics(SM_CYMENU));
    RECT withMenu{0, 0, 100, 100}, without{0, 0, 100, 100};
    AdjustWindowRectEx(&withMenu, WS_OVERLAPPEDWINDOW, TRUE, 0);
    AdjustWindowRectEx(&without, WS_OVERLAPPEDWINDOW, FALSE, 0);
    EXPECT_EQ(without.top - withMenu.top, GetSystemMetrics(SM_CYMENU));

    // The bar is drawn in the frame: the items' words stand on the menu colour.
    testing_support::TempDir dir;
    const char* keep = getenv("QUILLON_SNAPSHOT_DIR");
    std::string png = (keep != nullptr ? std::string(keep) : dir.Path()) + "/quillon-menu-bar.png";
    ASSERT_TRUE(headless::Snapshot(owner, png.c_str()));
    RECT fileItem{}, windowRect;
    ASSERT_TRUE(GetMenuItemRect(owner, bar, 0, &fileItem));
    GetWindowRect(owner, &windowRect);
    OffsetRect(&fileItem, -windowRect.left, -windowRect.top);
    HDC hdc = GetWindowDC(owner);
    int dark = 0, menu = 0;
    for (int y = fileItem.top; y < fileItem.bottom; ++y)
        for (int x = fileItem.left; x < fileItem.right; ++x) {
            COLORREF c = GetPixel(hdc, x, y);
            dark += (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3 < 80;
            menu += c == GetSysColor(COLOR_MENU);
        }
    ReleaseDC(owner, hdc);
    EXPECT_GT(dark, 10);
    EXPECT_GT(menu, (fileItem.right - fileItem.left) * (fileItem.bottom - fileItem.top) / 2);

    // A click on "Help" opens its pop-up below the item.
    RECT helpItem{};
    ASSERT_TRUE(GetMenuItemRect(owner, bar, 1, &helpItem));
    POINT clientOrigin{0, 0};
    ClientToScreen(owner, &clientOrigin);
    EXPECT_EQ(helpItem.bottom, clientOrigin.y);
    EXPECT_EQ(SendMessageA(owner, WM_NCHITTEST, 0, MAKELPARAM(helpItem.left + 3, helpItem.top + 3)),
              HTMENU);
    log.idleSteps.push_back([&](HWND popup) {
        RECT r;
        GetWindowRect(popup, &r);
        EXPECT_EQ(r.left, helpItem.left);
        EXPECT_EQ(r.top, helpItem.bottom);
        ClickItem(help, 0);
    });
    headless::Click(helpItem.left + 3, helpItem.top + 3);
    Pump();
    EXPECT_EQ(CommandsOf(kHelpAbout), 1);
    bool sawHelpPopup = false;
    for (const LoggedMessage& e : log.messages)
        if (e.message == WM_INITMENUPOPUP && (HMENU)e.wParam == help)
            sawHelpPopup = LOWORD(e.lParam) == 1;
    EXPECT_TRUE(sawHelpPopup);

    // Alt+F opens File with its first item lit; Down skips the separator to Exit.
    log.idleSteps.push_back([&](HWND) {
        headless::PressKey(VK_DOWN);
        headless::PressKey(VK_RETURN);
    });
    SetFocus(owner);
    headless::Key(VK_MENU, true);
    headless::PressKey('F');
    headless::Key(VK_MENU, false);
    Pump();
    EXPECT_EQ(CommandsOf(kFileExit), 1);
    EXPECT_EQ(CommandsOf(kFileNew), 0);

    // F10 opens the bar at File; Right moves on to Help, whose first item Enter chooses.
    log.idleSteps.push_back([&](HWND) { headless::PressKey(VK_RIGHT); });
    log.idleSteps.push_back([&](HWND) {
        RECT r{};
        EXPECT_TRUE(GetMenuItemRect(owner, help, 0, &r));
        headless::PressKey(VK_RETURN);
    });
    headless::PressKey(VK_F10);
    Pump();
    EXPECT_EQ(CommandsOf(kHelpAbout), 2);
    EXPECT_EQ(CommandsOf(kFileNew), 0);
}

TEST_F(Menus, AltSpaceOpensTheSystemMenuWhoseChoiceIsASystemCommand)
{
    HMENU system = GetSystemMenu(owner, FALSE);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(GetMenuDefaultItem(system, FALSE, 0), (UINT)SC_CLOSE);
    log.idleSteps.push_back([&](HWND) {
        // Restore is grayed for a normal window, Size is not.
        EXPECT_TRUE(GetMenuState(system, SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED);
        EXPECT_FALSE(GetMenuState(system, SC_SIZE, MF_BYCOMMAND) & MF_GRAYED);
        Type('c');
    });
    SetFocus(owner);
    headless::Key(VK_MENU, true);
    headless::PressKey(VK_SPACE);
    headless::Key(VK_MENU, false);
    Pump();
    bool closed = false;
    for (const LoggedMessage& e : log.messages)
        closed |= e.message == WM_SYSCOMMAND && (e.wParam & 0xFFF0) == SC_CLOSE;
    EXPECT_TRUE(closed);
    EXPECT_TRUE(IsWindow(owner));
}

TEST_F(Menus, ClickOnTheWindowIconOpensTheSystemMenuBelowTheCaption)
{
    RECT window;
    GetWindowRect(owner, &window);
    POINT origin{0, 0};
    ClientToScreen(owner, &origin);
    int iconX = window.left + GetSystemMetrics(SM_CXFRAME) + 4;
    int iconY = window.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
    ASSERT_EQ(SendMessageA(owner, WM_NCHITTEST, 0, MAKELPARAM(iconX, iconY)), HTSYSMENU);
    HMENU system = GetSystemMenu(owner, FALSE);
    log.idleSteps.push_back([&](HWND popup) {
        RECT r;
        GetWindowRect(popup, &r);
        EXPECT_EQ(r.top, origin.y);  // just below the caption
        EXPECT_LE(std::abs(r.left - window.left), GetSystemMetrics(SM_CXFRAME) + 1);
        ClickItem(system, 3);  // Minimize
    });
    headless::Click(iconX, iconY);
    Pump();
    bool minimized = false;
    for (const LoggedMessage& e : log.messages)
        minimized |= e.message == WM_SYSCOMMAND && (e.wParam & 0xFFF0) == SC_MINIMIZE;
    EXPECT_TRUE(minimized);
    EXPECT_TRUE(IsIconic(owner));
}

}  // namespace
