// CSystemTray on the headless display and its tray: the icon record the shell gets, the
// icon's life with the tray (no tray, a restarted tray, the object's end), the menu at
// the cursor with its default item in bold and the owner's greyed items, the double
// click's default command, WM_ENDSESSION reaching the main window, the moves into the
// notification area and back, and the rectangle the caption animation aims at.
#include "app/shell/SystemTray.h"

#include "app/shell/ProcessObjects.h"
#include "platform/user32/HeadlessDisplay.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Exercises the tray icon object against a simulated tray, with a recording window installed as
// the application's main window to receive what the icon passes on. Simulated mouse actions and
// tray restarts are followed by PumpMessages(), which lets the resulting messages arrive before
// anything is checked; messages sent directly need no pumping. Menu tests store a step in the main
// window first, because the menu runs its own loop inside the pump. The hide, restore and
// animation tests call static functions and need no icon.
const UINT kCallback = WM_APP + 1;
// Serves as the menu's resource identifier too: a later test passes 138 instead and finds no
// popup.
const UINT kIconId = 137;
// These must match the items of the menu resource, where restore stands at position 2 and minimize
// at position 3, counted from zero.
const UINT kRestore = 32782;
const UINT kMinimize = 32783;

// The application's main window of the tests: records its commands and session ends,
// greys the restore item as the program's update handler does while it is shown, and
// runs a step while a menu it owns is open.
class CTestMainWnd : public CWnd {
public:
    std::vector<UINT> commands;
    std::vector<WPARAM> endSessions;
    // Used once: it is cleared before it runs, so a test sets it again for another menu.
    std::function<void(HMENU popup, HWND menuWindow)> whileMenuOpen;
    // Kept from WM_INITMENUPOPUP, because WM_ENTERIDLE later brings the menu's window but not its
    // HMENU.
    HMENU openedPopup = nullptr;
    bool foregroundAtCommand = false;

protected:
    // Records the command and reports it as handled without calling the base class, so no command
    // handler runs.
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        commands.push_back(LOWORD(wParam));
        // Sampled while the command is being handled; by the time a test looks, the foreground
        // window could have changed.
        foregroundAtCommand = ::GetForegroundWindow() == m_hWnd;
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_ENDSESSION)
            endSessions.push_back(wParam);
        // Arrives before the popup is shown, so the item is already grey when it is first drawn.
        if (message == WM_INITMENUPOPUP) {
            openedPopup = reinterpret_cast<HMENU>(wParam);
            ::EnableMenuItem(openedPopup, kRestore, MF_BYCOMMAND | MF_GRAYED);
        }
        // The menu loop sends this to the owner when its queue is empty, which means the menu is
        // open and waiting for input.
        if (message == WM_ENTERIDLE && wParam == MSGF_MENU && whileMenuOpen) {
            // Moved out and cleared before the call, because the loop can go idle again while the
            // step's input is being handled, and the step must not run twice. A moved-from
            // std::function isn't guaranteed to be empty, hence the explicit nullptr.
            auto step = std::move(whileMenuOpen);
            whileMenuOpen = nullptr;
            step(openedPopup, reinterpret_cast<HWND>(lParam));
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

DWORD StyleBits(HWND hwnd, DWORD mask)
{
    // WS_POPUP is the top bit, so the LONG is negative for a popup; the cast makes it comparable
    // with DWORD masks.
    return static_cast<DWORD>(::GetWindowLongA(hwnd, GWL_STYLE)) & mask;
}

HICON TestIcon()
{
    // A shared system icon: repeated calls give the same handle, so tests can compare it, and it
    // must not be destroyed.
    return ::LoadIconA(nullptr, IDI_APPLICATION);
}

class SystemTray : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), "Quillon",
                                  WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                                  nullptr));
        app.m_pMainWnd = &main;
    }
    void TearDown() override
    {
        // Cleared before the window goes, because MFC posts WM_QUIT when the application's main
        // window is destroyed, and that would end a later message loop.
        app.m_pMainWnd = nullptr;
        main.DestroyWindow();
        // One test stops the tray; the next needs it running.
        headless::StartTray();
    }
    bool IconListed(const CSystemTray& tray)
    {
        // The shell identifies an icon by window and identifier together, so both have to match.
        for (const platform::TrayIcon& icon : headless::TrayIcons())
            if (icon.hwnd == tray.GetSafeHwnd() && icon.id == kIconId)
                return true;
        return false;
    }

    CWinApp app{"QuillonTrayTest"};
    CTestMainWnd main;
};

TEST_F(SystemTray, TheIconCarriesTheTipTheCallbackAndAnInvisibleWindowOfItsOwn)
{
    CSystemTray tray;
    EXPECT_FALSE(tray.IsIconRegistered());
    ASSERT_TRUE(tray.CreateTrayIcon(kCallback, "Quillon", TestIcon(), kIconId));
    EXPECT_TRUE(tray.IsIconRegistered());
    const NOTIFYICONDATAA& data = tray.IconData();
    EXPECT_EQ(data.cbSize, sizeof(NOTIFYICONDATAA));
    EXPECT_EQ(data.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    ASSERT_TRUE(::IsWindow(tray.GetSafeHwnd()));
    EXPECT_FALSE(::IsWindowVisible(tray.GetSafeHwnd()));
    EXPECT_EQ(StyleBits(tray.GetSafeHwnd(), WS_POPUP | WS_CHILD), static_cast<DWORD>(WS_POPUP));
    // For a popup GetParent returns the owner, so null means the window is unowned and top-level.
    // "TaskbarCreated" is broadcast to top-level windows; a child window would miss it.
    EXPECT_EQ(::GetParent(tray.GetSafeHwnd()), nullptr);
    // From here on the checks look at what the tray received, not at the object's own record.
    std::vector<platform::TrayIcon> icons = headless::TrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].hwnd, tray.GetSafeHwnd());
    EXPECT_EQ(icons[0].id, kIconId);
    EXPECT_EQ(icons[0].callbackMessage, kCallback);
    EXPECT_EQ(icons[0].icon, TestIcon());
    EXPECT_EQ(icons[0].tip, "Quillon");
}

TEST_F(SystemTray, ALongTipIsCutTo127Characters)
{
    CSystemTray tray;
    // The tip field holds 128 characters with its terminating zero, so 127 of the 200 remain.
    std::string tip(200, 'q');
    ASSERT_TRUE(tray.CreateTrayIcon(kCallback, tip.c_str(), TestIcon(), kIconId));
    ASSERT_EQ(headless::TrayIcons().size(), 1u);
    EXPECT_EQ(headless::TrayIcons()[0].tip, std::string(127, 'q'));
}

TEST_F(SystemTray, TheIconFollowsTheTrayAndGoesWithTheObject)
{
    headless::StopTray();
    {
        CSystemTray tray;
        // Adding the icon fails, yet the object's window must exist afterwards, since it is what
        // hears of the tray's start below.
        EXPECT_FALSE(tray.CreateTrayIcon(kCallback, "Quillon", TestIcon(), kIconId));
        EXPECT_FALSE(tray.IsIconRegistered());
        headless::StartTray();  // "TaskbarCreated" reaches the object's window
        headless::PumpMessages();
        EXPECT_TRUE(tray.IsIconRegistered());
        EXPECT_TRUE(IconListed(tray));
        headless::RestartTray();  // the shell restarted: the new tray knows no icons
        headless::PumpMessages();
        EXPECT_TRUE(IconListed(tray)) << "the icon did not come back";
        // One entry, so the icon was added again without a duplicate.
        EXPECT_EQ(headless::TrayIcons().size(), 1u);
        EXPECT_TRUE(tray.RemoveTrayIcon());
        EXPECT_TRUE(tray.RemoveTrayIcon()) << "a second removal is no failure";
        // Takes no arguments: the icon comes back from the record the object kept through the
        // removal.
        EXPECT_TRUE(tray.AddTrayIcon());
        EXPECT_TRUE(IconListed(tray));
    }
    EXPECT_TRUE(headless::TrayIcons().empty()) << "the object's end leaves the icon";
}

TEST_F(SystemTray, DoubleClickSendsTheDefaultCommandToTheForegroundMainWindow)
{
    CSystemTray tray;
    ASSERT_TRUE(tray.CreateTrayIcon(kCallback, "Quillon", TestIcon(), kIconId));
    for (UINT command : {kMinimize, kRestore}) {
        main.commands.clear();
        EXPECT_TRUE(tray.SetDefaultCommand(command));
        EXPECT_EQ(tray.DefaultCommand(), command);
        // Takes the foreground away from the main window, so foregroundAtCommand can be true only
        // if the tray object brought the main window forward before sending the command.
        CWnd other;
        ASSERT_TRUE(other.CreateEx(0, AfxRegisterWndClass(0), "other", WS_POPUP | WS_VISIBLE, 0, 0,
                                   50, 50, nullptr, nullptr));
        other.SetForegroundWindow();
        ASSERT_TRUE(headless::DoubleClickTrayIcon(tray.GetSafeHwnd(), kIconId));
        headless::PumpMessages();
        EXPECT_EQ(main.commands, std::vector<UINT>{command});
        EXPECT_TRUE(main.foregroundAtCommand);
        other.DestroyWindow();
    }
}

TEST_F(SystemTray, IconMessagesOfAnotherIconOrWithoutAMainWindowDoNothing)
{
    CSystemTray tray;
    ASSERT_TRUE(tray.CreateTrayIcon(kCallback, "Quillon", TestIcon(), kIconId));
    tray.SetDefaultCommand(kMinimize);
    // wParam carries the icon's identifier and lParam the mouse message. Another icon's message
    // answers 0, while a mere move over the own icon answers 1 and still sends no command.
    EXPECT_EQ(tray.SendMessage(kCallback, kIconId + 1, WM_LBUTTONDBLCLK), 0);
    EXPECT_EQ(tray.SendMessage(kCallback, kIconId, WM_MOUSEMOVE), 1);
    EXPECT_TRUE(main.commands.empty());
    // With no main window there is nobody to send the default command to, so even the own icon's
    // double click answers 0.
    app.m_pMainWnd = nullptr;
    EXPECT_EQ(tray.SendMessage(kCallback, kIconId, WM_LBUTTONDBLCLK), 0);
    EXPECT_TRUE(main.commands.empty());
}

TEST_F(SystemTray, RightClickOpensTheMenuAtTheCursorWithTheDefaultInBoldAndGreyedItems)
{
    CSystemTray tray;
    ASSERT_TRUE(tray.CreateTrayIcon(kCallback, "Quillon", TestIcon(), kIconId));
    ASSERT_TRUE(tray.SetDefaultCommand(kMinimize));
    // Outside the main window, which covers 100 to 500 across and 100 to 400 down.
    headless::MoveMouse(600, 500);
    // The checks in the step count for nothing if the menu never opens; this flag makes that case
    // fail.
    bool opened = false;
    struct Ink {
        int dark = 0, grey = 0;
    } minimize, restore;
    main.whileMenuOpen = [&](HMENU popup, HWND menuWindow) {
        opened = true;
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(::GetMenuDefaultItem(popup, FALSE, 0), kMinimize);
        EXPECT_TRUE(::GetMenuState(popup, kRestore, MF_BYCOMMAND) & MF_GRAYED);
        EXPECT_FALSE(::GetMenuState(popup, kMinimize, MF_BYCOMMAND) & MF_GRAYED);
        RECT window;
        ::GetWindowRect(menuWindow, &window);
        // Horizontal and vertical distance are added, so the corner may be two pixels off in
        // total.
        EXPECT_LE(std::abs(window.left - 600) + std::abs(window.top - 500), 2)
            << "the menu opens at " << window.left << "," << window.top;
        // The words of the two items are the same length: the default one is drawn dark
        // and bold, the greyed one in grey only.
        HDC hdc = ::GetDC(menuWindow);
        for (auto [position, ink] : {std::pair{2, &restore}, std::pair{3, &minimize}}) {
            // GetMenuItemRect answers in screen coordinates; the shift by the window's corner
            // turns them into positions for the menu window's device context.
            RECT item{};
            ::GetMenuItemRect(main.GetSafeHwnd(), popup, position, &item);
            ::OffsetRect(&item, -window.left, -window.top);
            for (int y = item.top; y < item.bottom; ++y)
                for (int x = item.left; x < item.right; ++x) {
                    COLORREF c = ::GetPixel(hdc, x, y);
                    // The mean of the three channels sorts the pixels: black gives 0 and counts as
                    // dark, RGB(128,128,128) gives 128 and counts as grey, and RGB(212,208,200)
                    // gives 206 and counts as neither.
                    int level = (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3;
                    ink->dark += level < 80;
                    ink->grey += level >= 100 && level <= 160;
                }
        }
        ::ReleaseDC(menuWindow, hdc);
        // Closes the menu and ends its loop; otherwise the PumpMessages() call below would not
        // return.
        headless::PressKey(VK_ESCAPE);
    };
    ASSERT_TRUE(headless::ClickTrayIcon(tray.GetSafeHwnd(), kIconId, VK_RBUTTON));
    headless::PumpMessages();
    EXPECT_TRUE(opened);
    EXPECT_GT(minimize.dark, 20);
    EXPECT_EQ(restore.dark, 0);
    EXPECT_GT(restore.grey, 20);
    EXPECT_TRUE(main.commands.empty()) << "Escape chose nothing";
}

TEST_F(SystemTray, AChoiceInTheMenuGoesToTheMainWindow)
{
    CSystemTray tray;
    ASSERT_TRUE(tray.CreateTrayIcon(kCallback, "Quillon", TestIcon(), kIconId));
    // Differs from the item clicked below, so sending the default by mistake would show in the
    // recorded commands.
    tray.SetDefaultCommand(kMinimize);
    main.whileMenuOpen = [&](HMENU popup, HWND) {
        RECT item{};
        ::GetMenuItemRect(main.GetSafeHwnd(), popup, 5, &item);  // Exit
        headless::Click((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    };
    ASSERT_TRUE(headless::ClickTrayIcon(tray.GetSafeHwnd(), kIconId, VK_RBUTTON));
    headless::PumpMessages();
    EXPECT_EQ(main.commands, std::vector<UINT>{57665});
}

TEST_F(SystemTray, AMenuResourceWithoutAPopupMakesSetDefaultCommandFailButKeepsTheCommand)
{
    CSystemTray tray;
    ASSERT_TRUE(tray.CreateTrayIcon(kCallback, "Quillon", TestIcon(), 138));
    // The command is remembered although the menu lookup fails. That is why the second call with
    // the same value succeeds: nothing is left to change.
    EXPECT_FALSE(tray.SetDefaultCommand(kRestore));
    EXPECT_EQ(tray.DefaultCommand(), kRestore);
    EXPECT_TRUE(tray.SetDefaultCommand(kRestore)) << "the same command again answers at once";
    // The message is sent, not posted, so an opened menu would hold the test here. The 1 means the
    // icon's message was accepted.
    EXPECT_EQ(tray.SendMessage(kCallback, 138, WM_RBUTTONUP), 1);  // no menu: nothing opens
}

TEST_F(SystemTray, EndSessionThroughTheIconWindowReachesTheMainWindow)
{
    CSystemTray tray;
    ASSERT_TRUE(tray.CreateTrayIcon(kCallback, "Quillon", TestIcon(), kIconId));
    // Windows sends WM_ENDSESSION to top-level windows. A main window moved under the hidden owner
    // is no longer one, so it depends on the icon's window to pass the message on.
    tray.SendMessage(WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_EQ(main.endSessions, std::vector<WPARAM>{TRUE});
}

TEST_F(SystemTray, HideAndRestoreMoveTheWindowUnderTheHiddenOwnerAndBack)
{
    main.SetForegroundWindow();
    CSystemTray::HideToTray(&main);
    EXPECT_FALSE(main.IsWindowVisible());
    EXPECT_FALSE(main.GetStyle() & WS_VISIBLE);
    HWND owner = g_HiddenOwnerWindow.GetSafeHwnd();
    ASSERT_TRUE(::IsWindow(owner));
    EXPECT_FALSE(::IsWindowVisible(owner));
    EXPECT_EQ(StyleBits(owner, WS_POPUP | WS_CHILD), static_cast<DWORD>(WS_POPUP));
    // GA_PARENT gives the real parent, where GetParent could give an owner. The window has
    // therefore been moved under the hidden window, and after the restore it is back under the
    // desktop.
    EXPECT_EQ(::GetAncestor(main.GetSafeHwnd(), GA_PARENT), owner);
    CSystemTray::RestoreFromTray(&main);
    EXPECT_TRUE(main.IsWindowVisible());
    EXPECT_EQ(::GetAncestor(main.GetSafeHwnd(), GA_PARENT), ::GetDesktopWindow());
    EXPECT_EQ(::GetForegroundWindow(), main.GetSafeHwnd());
    EXPECT_EQ(::GetActiveWindow(), main.GetSafeHwnd());
    CSystemTray::HideToTray(&main);
    // The owner window survives the restore, so repeated hiding doesn't create further windows.
    EXPECT_EQ(g_HiddenOwnerWindow.GetSafeHwnd(), owner) << "a second hide reuses the owner";
    CSystemTray::RestoreFromTray(&main);
    EXPECT_TRUE(main.IsWindowVisible());
}

TEST_F(SystemTray, TheAnimationAimsAtTheTaskbarsNotificationArea)
{
    // A shell's taskbar, as Windows has it: the notification area and its clock.
    auto registerClass = [](const char* name) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = name;
        RegisterClassA(&wc);
    };
    for (const char* name : {"Shell_TrayWnd", "TrayNotifyWnd", "TrayClockWClass"})
        registerClass(name);
    struct Case {
        const char* what;
        RECT clock;  // inside the notification area, client coordinates of the bar
        // Screen coordinates. The notification area spans 800 to 920 across and 738 to 768 down. A
        // clock starting at 860 beside the icons cuts the right edge to 860; a clock above them
        // ending at 12 moves the top to 738 + 12 = 750.
        RECT expected;
    } cases[] = {
        {"clock beside the icons", {860, 4, 920, 26}, {800, 738, 860, 768}},
        {"clock above the icons", {800, 2, 920, 12}, {800, 750, 920, 768}},
    };
    for (const Case& c : cases) {
        HWND bar = CreateWindowExA(0, "Shell_TrayWnd", "", WS_POPUP | WS_VISIBLE, 0, 738, 1024, 30,
                                   nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        HWND notify = CreateWindowExA(0, "TrayNotifyWnd", "", WS_CHILD | WS_VISIBLE, 800, 0, 120,
                                      30, bar, nullptr, GetModuleHandleA(nullptr), nullptr);
        // The table gives the clock relative to the bar, but its parent is the notification area,
        // which starts at 800: a left edge of 860 becomes 60.
        RECT clockInNotify = c.clock;
        OffsetRect(&clockInNotify, -800, 0);
        CreateWindowExA(0, "TrayClockWClass", "", WS_CHILD | WS_VISIBLE, clockInNotify.left,
                        clockInNotify.top, clockInNotify.right - clockInNotify.left,
                        clockInNotify.bottom - clockInNotify.top, notify, nullptr,
                        GetModuleHandleA(nullptr), nullptr);
        RECT found{};
        CSystemTray::FindTrayArea(&found);
        EXPECT_EQ(found.left, c.expected.left) << c.what;
        EXPECT_EQ(found.top, c.expected.top) << c.what;
        EXPECT_EQ(found.right, c.expected.right) << c.what;
        EXPECT_EQ(found.bottom, c.expected.bottom) << c.what;
        // Destroys the child windows as well, so the next case finds just its own bar.
        DestroyWindow(bar);
    }
}

TEST_F(SystemTray, WithoutATaskbarWindowTheAnimationAimsAtThePanelOrTheWorkArea)
{
    SIZE screen = headless::ScreenSize();
    struct Case {
        const char* what;
        bool panel;
        UINT edge;
        RECT bar;
        // Along the bar the target runs from 100 to 16 pixels before the end: 768 - 100 = 668 to
        // 752 on a vertical bar, 1024 - 100 = 924 to 1008 on a horizontal one. Across, it takes
        // the bar's full thickness. Without a panel it is 150 by 30 pixels in the bottom right
        // corner.
        RECT expected;
    } cases[] = {
        {"left", true, ABE_LEFT, {0, 0, 60, 768}, {0, 668, 60, 752}},
        {"right", true, ABE_RIGHT, {964, 0, 1024, 768}, {964, 668, 1024, 752}},
        {"top", true, ABE_TOP, {0, 0, 1024, 30}, {924, 0, 1008, 30}},
        {"bottom", true, ABE_BOTTOM, {0, 738, 1024, 768}, {924, 738, 1008, 768}},
        {"no panel", false, 0, {}, {screen.cx - 150, screen.cy - 30, screen.cx, screen.cy}},
    };
    for (const Case& c : cases) {
        if (c.panel)
            headless::SetPanel(c.edge, c.bar);
        else
            headless::RemovePanel();
        RECT found{};
        CSystemTray::FindTrayArea(&found);
        EXPECT_EQ(found.left, c.expected.left) << c.what;
        EXPECT_EQ(found.top, c.expected.top) << c.what;
        EXPECT_EQ(found.right, c.expected.right) << c.what;
        EXPECT_EQ(found.bottom, c.expected.bottom) << c.what;
    }
    // The panel belongs to the shared display, so it is put back for later tests. The loop uses
    // EXPECT, which lets a failed case still reach this line.
    headless::ResetPanel();
}

}  // namespace
