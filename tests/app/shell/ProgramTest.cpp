// The whole program in the test's process on the headless display: CMainApp's start-up
// with the real main window, driver and session host, driven as a user drives it. The
// system check and the driver failing end it with only their messages; the icon's menu
// shows the default command in bold and the other greyed; double clicks hide and
// restore; F1 opens the user's guide through the shell (and names the path it tried when
// the guide is missing); the About dialog shows the version, the date and the link.
#include "app/shell/MainApp.h"

#include "ShellFixture.h"
#include "app/res/resource.h"
#include "app/shell/AboutDlg.h"
#include "app/shell/ProcessObjects.h"
#include "app/ui/DialogSettings.h"
#include "platform/user32/HeadlessDisplay.h"
#include "tests/support/StandIn.h"
#include "tests/support/TestSupport.h"

#include <runtimeargs.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using shell_test::ClickControl;
using shell_test::FindDialog;
using shell_test::FindMessageBox;
using shell_test::MessageBoxText;
using shell_test::ScriptedSteps;
using testing_support::Recording;
using testing_support::ScopedVariable;

// The icon is known by its window together with this id, so the clicks below must pass both.
const UINT kTrayIconId = IDR_TRAYMENU;

std::string Prefix()
{
    return getenv("QUILLON_PREFIX");
}

// Opening the stream truncates the file, so the given lines become its whole content. The
// temporary stream closes at the end of the statement, which means the file is complete before the
// program starts.
void WritePlatformConf(const std::string& lines)
{
    std::ofstream(Prefix() + "/platform.conf") << lines;
}

// Null means there is no main window yet, or no longer one; the polling steps rely on that to tell
// "not yet" from "up".
HWND MainWindow()
{
    CWnd* main = AfxGetMainWnd();
    return main != nullptr ? main->GetSafeHwnd() : nullptr;
}

// Window and id pick the icon, then its tip decides. A matching icon with another tip answers
// false at once, without looking at the rest.
bool TrayIconShown()
{
    for (const platform::TrayIcon& icon : headless::TrayIcons())
        if (icon.hwnd == g_SystemTray.GetSafeHwnd() && icon.id == kTrayIconId)
            return icon.tip == "Quillon";
    return false;
}

// Watches the main window's menus: the pop-up its update handlers have just set up, and
// a step run while the menu is open (the menu loop sends WM_ENTERIDLE to its owner).
class MenuSpy {
public:
    // The window procedure is swapped for Spy, which finds its object through the static s_spy.
    // There can therefore be one spy at a time, and its window must still exist when the spy is
    // destroyed.
    explicit MenuSpy(HWND window) : window_(window)
    {
        // Set before the procedure is swapped, because Spy dereferences it on the first message it
        // gets.
        s_spy = this;
        original_ = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Spy)));
    }
    ~MenuSpy()
    {
        ::SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
        // Cleared only after the original procedure is back, so no message can reach Spy with a
        // null s_spy.
        s_spy = nullptr;
    }
    HMENU popup = nullptr;
    // Runs once, at the first idle message of an open menu, with the pop-up and the menu's window.
    // It has to be set before the menu opens.
    std::function<void(HMENU, HWND)> whileOpen;

private:
    static LRESULT CALLBACK Spy(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        MenuSpy* self = s_spy;
        // The original procedure goes first, so by the time popup is recorded the update handlers
        // have already set the items' states.
        LRESULT result = ::CallWindowProcA(self->original_, hwnd, message, wParam, lParam);
        if (message == WM_INITMENUPOPUP)
            self->popup = reinterpret_cast<HMENU>(wParam);
        if (message == WM_ENTERIDLE && wParam == MSGF_MENU && self->whileOpen) {
            // The step is taken out and the member emptied before the call. A step may itself
            // cause more idle messages, and these must not run it a second time. The explicit null
            // is needed because a moved-from std::function has an unspecified value.
            auto step = std::move(self->whileOpen);
            self->whileOpen = nullptr;
            step(self->popup, reinterpret_cast<HWND>(lParam));
        }
        return result;
    }
    static MenuSpy* s_spy;
    HWND window_;
    WNDPROC original_;
};
MenuSpy* MenuSpy::s_spy = nullptr;

// Dark (text) and mid-grey (greyed text) pixels of a menu item as drawn.
struct Ink {
    int dark = 0;
    int grey = 0;
};
// Counts pixels on what the menu window really shows. GetMenuItemRect answers in screen
// coordinates, so the rectangle is shifted by the window's corner before its pixels are read. The
// item's rectangle starts zeroed: if none is found it stays empty, the loops do not run and both
// counts are 0.
Ink InkOf(HWND owner, HMENU popup, int position, HWND menuWindow)
{
    Ink ink;
    RECT window, item{};
    ::GetWindowRect(menuWindow, &window);
    ::GetMenuItemRect(owner, popup, position, &item);
    ::OffsetRect(&item, -window.left, -window.top);
    HDC hdc = ::GetDC(menuWindow);
    for (int y = item.top; y < item.bottom; ++y)
        for (int x = item.left; x < item.right; ++x) {
            COLORREF c = ::GetPixel(hdc, x, y);
            // The mean of the three channels: black gives 0 and counts as dark, RGB(128,128,128)
            // gives 128 and counts as grey. Levels 80 to 99 and those above 160 count as neither,
            // which keeps the two kinds of text and a light background apart.
            int level = (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3;
            ink.dark += level < 80;
            ink.grey += level >= 100 && level <= 160;
        }
    ::ReleaseDC(menuWindow, hdc);
    return ink;
}

// A test first queues its steps, then calls RunProgram, which blocks while the program's own
// message loops run them, and checks the results afterwards. Steps may capture a test's locals by
// reference because they run before RunProgram returns.
class Program : public testing::Test {
protected:
    void SetUp() override
    {
        opener_ = std::make_unique<testing_support::TempDir>();
        testing_support::WriteRecordingProgram(opener_->File("xdg-open"), Opened());
        // The folder goes in front of the existing PATH, so a search for "xdg-open" finds the
        // recording program before an installed one, while other programs are still found.
        path_ = std::make_unique<ScopedVariable>("PATH",
                                                 (opener_->Path() + ":" + getenv("PATH")).c_str());
        SetArguments({"quillon"});
        AfxWinInit(AfxGetInstanceHandle(), nullptr, const_cast<LPTSTR>(""), SW_SHOWNORMAL);
    }
    void TearDown() override
    {
        EndOfProcess();
        g_TooltipDelay = 500;
        g_AlphaSwitch = FALSE;
        // The fixture's strings and pointers die with it, so the process's own arguments are put
        // back before __argv would dangle.
        __argc = savedArgc_;
        __argv = savedArgv_;
    }
    // __argv points into the strings of arguments_, so both vectors are members and the pointers
    // are rebuilt whenever the strings change. The closing null is not counted: {"quillon", "/i"}
    // gives __argc 2 and three pointers.
    void SetArguments(std::vector<std::string> arguments)
    {
        arguments_ = std::move(arguments);
        pointers_.clear();
        for (std::string& a : arguments_)
            pointers_.push_back(a.data());
        pointers_.push_back(nullptr);
        __argc = static_cast<int>(arguments_.size());
        __argv = pointers_.data();
    }
    std::string Opened() const { return opener_->File("opened"); }
    // The program's whole run: the settings record made as at the process's start, then
    // InitInstance with the steps running in its loops.
    // What the end of the program's process would take with it: its icon and the
    // instance mapping (the next run would otherwise find itself running).
    static void EndOfProcess()
    {
        g_SystemTray.RemoveTrayIcon();
        CInstanceChecker::MappingHolder::Close();
        TakeQuit();
    }
    // The main window's end posts WM_QUIT, which would end the next run's modal loop.
    static void TakeQuit()
    {
        MSG msg;
        // The filter takes WM_QUIT alone and leaves other messages queued; the loop goes on until
        // none is left.
        while (::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
    BOOL RunProgram()
    {
        TakeQuit();
        // Settings are a global that an earlier run in this process may have changed, so each run
        // begins from fresh defaults.
        g_Settings = AppSettings();
        BOOL result = theApp.InitInstance();
        EXPECT_TRUE(steps.Done()) << "the program ended before the test's steps";
        EXPECT_EQ(AfxGetMainWnd(), nullptr);
        return result;
    }
    // Waits until the main window is up and shown.
    void WhenShown(std::function<void(HWND)> action)
    {
        // A waiting step is tried again until it answers true, so the action runs once. The tray
        // icon is awaited as well as the window, since several actions click it straight away.
        steps.AddWaiting([action] {
            HWND main = MainWindow();
            if (main == nullptr || !::IsWindowVisible(main) || !TrayIconShown())
                return false;
            action(main);
            return true;
        });
    }
    void Exit()
    {
        // Posted rather than sent, so the step finishes before the command ends the program. Queue
        // it last: RunProgram reports steps that are still waiting when the program ends.
        steps.Add([] { ::PostMessageA(MainWindow(), WM_COMMAND, ID_APP_EXIT, 0); });
    }

    ScriptedSteps steps;
    int savedArgc_ = __argc;
    char** savedArgv_ = __argv;
    std::vector<std::string> arguments_;
    std::vector<char*> pointers_;
    std::unique_ptr<testing_support::TempDir> opener_;
    std::unique_ptr<ScopedVariable> path_;
};

TEST_F(Program, AnUnsupportedSystemShowsOnlyItsMessageAndEnds)
{
    WritePlatformConf("windows-version = 4.0.1381\n");
    std::vector<std::string> shown;
    HICON icon = nullptr;
    steps.AddWaiting([&] {
        HWND box = FindMessageBox();
        if (box == nullptr)
            return false;
        shown.push_back(MessageBoxText(box));
        icon = reinterpret_cast<HICON>(::SendDlgItemMessageA(box, 20, STM_GETICON, 0, 0));
        // Checked while the message box is still open, so it shows that the system check comes
        // before the main window is made.
        EXPECT_EQ(MainWindow(), nullptr) << "the main window was made";
        ClickControl(box, IDOK);
        return true;
    });
    EXPECT_FALSE(RunProgram());
    EXPECT_EQ(shown, std::vector<std::string>{"此程序只能运行在Win2000及2000以上操作系统下."});
    // Handles can be compared directly because system icons are shared: loading the same one again
    // gives the same handle.
    EXPECT_EQ(icon, ::LoadIconA(nullptr, IDI_HAND));
    EXPECT_FALSE(TrayIconShown());
    // Nothing else happened: no settings read (the key is made by the first load).
    HKEY key;
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Halvorsk\\Quillon\\Settings", 0, KEY_READ,
                            &key),
              ERROR_SUCCESS);
}

TEST_F(Program, ADriverThatCannotBeInstalledEndsTheProgramWithoutAWindow)
{
    WritePlatformConf("may-create-services = no\n");
    std::vector<std::string> shown;
    steps.AddWaiting([&] {
        HWND box = FindMessageBox();
        if (box == nullptr)
            return false;
        shown.push_back(MessageBoxText(box));
        // Weaker than in the test above: here a main window may already exist, as long as it is
        // not visible.
        EXPECT_FALSE(MainWindow() != nullptr && ::IsWindowVisible(MainWindow()))
            << "the main window showed";
        ClickControl(box, IDOK);
        return true;
    });
    EXPECT_FALSE(RunProgram());
    ASSERT_EQ(shown.size(), 1u);
    // With a start position of 0, rfind can match only at the beginning, so this is a prefix test;
    // the rest of the message is left open.
    EXPECT_EQ(shown[0].rfind("Failed to ", 0), 0u) << shown[0];
    EXPECT_FALSE(TrayIconShown());
}

TEST_F(Program, TheIconsMenuShowsTheDefaultInBoldAndGreysWhatDoesNotApply)
{
    Ink minimize, restore;
    bool opened = false;
    std::unique_ptr<MenuSpy> spy;
    WhenShown([&](HWND main) {
        spy = std::make_unique<MenuSpy>(main);
        // Set before the click, as the step has to be in place when the menu sends its first idle
        // message.
        spy->whileOpen = [&](HMENU popup, HWND menuWindow) {
            opened = true;
            EXPECT_EQ(::GetMenuDefaultItem(popup, FALSE, 0), static_cast<UINT>(ID_TRAY_MINIMIZE));
            EXPECT_TRUE(::GetMenuState(popup, ID_TRAY_RESTORE, MF_BYCOMMAND) & MF_GRAYED);
            EXPECT_FALSE(::GetMenuState(popup, ID_TRAY_MINIMIZE, MF_BYCOMMAND) & MF_GRAYED);
            // Positions count from 0, so the restore item is the menu's third and the minimise
            // item its fourth.
            restore = InkOf(MainWindow(), popup, 2, menuWindow);
            minimize = InkOf(MainWindow(), popup, 3, menuWindow);
            // Closes the menu, so that its loop returns and the later steps can go on.
            headless::PressKey(VK_ESCAPE);
        };
        headless::ClickTrayIcon(g_SystemTray.GetSafeHwnd(), kTrayIconId, VK_RBUTTON);
    });
    // A step of its own ahead of Exit: the spy must give the window its procedure back while the
    // window still lives.
    steps.Add([&] { spy.reset(); });
    Exit();
    RunProgram();
    // Without this, a menu that never opened would skip the expectations inside the step
    // unnoticed.
    EXPECT_TRUE(opened);
    EXPECT_GT(minimize.dark, 20) << "最小化 is not drawn as the bold default";
    EXPECT_EQ(restore.dark, 0) << "最大化 is not greyed";
    EXPECT_GT(restore.grey, 20);
}

TEST_F(Program, DoubleClicksOnTheIconHideAndRestoreTheMainWindow)
{
    WhenShown([](HWND) {
        EXPECT_EQ(g_SystemTray.DefaultCommand(), static_cast<UINT>(ID_TRAY_MINIMIZE));
        headless::DoubleClickTrayIcon(g_SystemTray.GetSafeHwnd(), kTrayIconId);
    });
    steps.AddWaiting([] {
        if (::IsWindowVisible(MainWindow()))
            return false;
        EXPECT_EQ(g_SystemTray.DefaultCommand(), static_cast<UINT>(ID_TRAY_RESTORE));
        // The window's parent changes with its state: the hidden owner window while it is hidden,
        // the desktop once it is back, as the next step checks.
        EXPECT_EQ(::GetAncestor(MainWindow(), GA_PARENT), g_HiddenOwnerWindow.GetSafeHwnd())
            << "a hidden main window keeps a taskbar button";
        headless::DoubleClickTrayIcon(g_SystemTray.GetSafeHwnd(), kTrayIconId);
        return true;
    });
    steps.AddWaiting([] {
        if (!::IsWindowVisible(MainWindow()))
            return false;
        EXPECT_EQ(g_SystemTray.DefaultCommand(), static_cast<UINT>(ID_TRAY_MINIMIZE));
        EXPECT_EQ(::GetForegroundWindow(), MainWindow());
        EXPECT_EQ(::GetAncestor(MainWindow(), GA_PARENT), ::GetDesktopWindow());
        return true;
    });
    Exit();
    RunProgram();
}

TEST_F(Program, StartedWithSlashIItStaysInTheNotificationArea)
{
    // Only a single argument "/i", in either case, is expected to hide the window; another prefix
    // or a further argument gives a plain start.
    struct Case {
        std::vector<std::string> arguments;
        bool hidden;
    } cases[] = {
        {{"quillon", "/i"}, true},
        {{"quillon", "/I"}, true},
        {{"quillon", "-i"}, false},
        {{"quillon", "/i", "more"}, false},
    };
    for (const Case& c : cases) {
        SetArguments(c.arguments);
        bool everVisible = false;
        int ticks = 0;
        steps.AddWaiting([&] {
            HWND main = MainWindow();
            // The |= latches, so one sighting at any poll is kept even if the window is hidden
            // again later.
            everVisible |= main != nullptr && ::IsWindowVisible(main);
            // Long enough for the posted minimise and the first idle show to have run.
            return TrayIconShown() && ++ticks > 10;
        });
        steps.Add([&] {
            UINT expected = c.hidden ? ID_TRAY_RESTORE : ID_TRAY_MINIMIZE;
            EXPECT_EQ(g_SystemTray.DefaultCommand(), expected) << c.arguments.back();
        });
        Exit();
        RunProgram();
        EXPECT_EQ(everVisible, !c.hidden) << c.arguments.back();
        // TearDown runs once, after the last case, so each case has to clear up for the next.
        EndOfProcess();
    }
}

TEST_F(Program, F1OpensTheUsersGuideBesideTheProgram)
{
    WhenShown([](HWND main) {
        ::SetForegroundWindow(main);
        headless::PressKey(VK_F1);
    });
    Recording opened;
    // The opener is a separate process, so its recording appears some time after the key press and
    // has to be polled for.
    steps.AddWaiting([&] { return testing_support::ReadRecording(Opened(), &opened); });
    steps.Add([&] {
        // Removes the first recording; otherwise it would be taken for one made by Shift+F1 or,
        // further on, by the settings dialog.
        unlink(Opened().c_str());
        headless::Key(VK_SHIFT, true);
        headless::PressKey(VK_F1);
        headless::Key(VK_SHIFT, false);
    });
    int ticks = 0;
    bool openedAgain = false;
    // That nothing happens cannot be waited for, so this polls 21 times and remembers whether a
    // recording turned up at any of them.
    steps.AddWaiting([&] {
        Recording again;
        openedAgain |= testing_support::ReadRecording(Opened(), &again);
        return ++ticks > 20;
    });
    // F1 in another top-level dialog of the program: the settings dialog.
    steps.Add([] { ::PostMessageA(MainWindow(), WM_COMMAND, ID_EDIT_SETTINGS, 0); });
    steps.AddWaiting([] {
        HWND settings = FindDialog("设置");
        if (settings == nullptr)
            return false;
        ::SetForegroundWindow(settings);
        headless::PressKey(VK_F1);
        return true;
    });
    Recording fromSettings;
    steps.AddWaiting([&] { return testing_support::ReadRecording(Opened(), &fromSettings); });
    steps.Add([] { headless::PressKey(VK_ESCAPE); });
    // Exit is queued behind this, so the command is posted only once the settings dialog is gone.
    steps.AddWaiting([] { return FindDialog("设置") == nullptr; });
    Exit();
    RunProgram();
    char self[4096] = {};
    // readlink does not terminate its result; the zeroed buffer with one byte held back does.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    std::string folder(self);
    // Cuts from the last slash on: "/a/b/program_tests" becomes "/a/b".
    folder.erase(folder.rfind('/'));
    EXPECT_EQ(opened.arguments, std::vector<std::string>{folder + "/Documentation/index.html"});
    EXPECT_NE(testing_support::FileContents(folder + "/Documentation/index.html").find("Quillon"),
              std::string::npos);
    EXPECT_FALSE(openedAgain) << "Shift+F1 opened the guide too";
    EXPECT_EQ(fromSettings.arguments, opened.arguments) << "F1 in the settings dialog";
}

TEST_F(Program, TheAboutDialogShowsTheVersionTheDateAndTheLink)
{
    std::string version, date, link;
    // Posting lets this step return before the dialog opens, so the dialog's own loop can run the
    // steps that follow.
    WhenShown([](HWND main) { ::PostMessageA(main, WM_COMMAND, ID_APP_ABOUT, 0); });
    steps.AddWaiting([&] {
        HWND about = FindDialog("关于Quillon");
        if (about == nullptr)
            return false;
        char text[256];
        ::GetDlgItemTextA(about, IDC_VERSION, text, sizeof text);
        version = text;
        ::GetDlgItemTextA(about, IDC_DATE, text, sizeof text);
        date = text;
        ::GetDlgItemTextA(about, IDC_LINK, text, sizeof text);
        link = text;
        // The texts are read first, then the link is clicked in the same visit; the next step
        // waits for the opener's recording.
        ClickControl(about, IDC_LINK);
        return true;
    });
    Recording opened;
    steps.AddWaiting([&] { return testing_support::ReadRecording(Opened(), &opened); });
    steps.Add([] { headless::PressKey(VK_ESCAPE); });
    steps.AddWaiting([] { return FindDialog("关于Quillon") == nullptr; });
    Exit();
    RunProgram();
    EXPECT_EQ(version, "Quillon 1.0.1");
    EXPECT_EQ(date, "October 7, 2005");
    EXPECT_EQ(link, CAboutDlg::WebAddress());
    EXPECT_EQ(opened.arguments, std::vector<std::string>{CAboutDlg::WebAddress()});
}

}  // namespace

namespace {

// The guide missing: a copy of this test program in a folder without Documentation runs
// the Help command and writes the message it showed (and whether it started the opener)
// into the file QUILLON_HELP_CHILD names.
TEST_F(Program, HelpWithoutTheGuideNamesThePathItTried)
{
    // The same test body runs in two processes. With the variable set it is the copy: it calls
    // OnHelp directly, without RunProgram, reports through the file and returns before the part
    // that would start another copy.
    if (const char* report = getenv("QUILLON_HELP_CHILD")) {
        std::string shown = "(no message)";
        steps.AddWaiting([&] {
            HWND box = FindMessageBox();
            if (box == nullptr)
                return false;
            shown = MessageBoxText(box);
            ClickControl(box, IDOK);
            return true;
        });
        // Blocks in the message box, whose loop runs the waiting step that reads the text and
        // clicks OK; shown is therefore filled in when this returns.
        theApp.OnHelp();
        Recording opened;
        if (testing_support::ReadRecording(Opened(), &opened))
            shown += "\n(and the opener was started)";
        testing_support::WriteTestFile(report, shown);
        return;
    }
    testing_support::TempDir folder;
    std::string copy = folder.File("program_tests");
    // The pid is spelt out because the copying is done by another process, for which /proc/self
    // would mean cp itself.
    ASSERT_TRUE(
        testing_support::Shell("cp /proc/" + std::to_string(getpid()) + "/exe '" + copy + "'"));
    std::string report = folder.File("report");
    // Set only for this scope and inherited by the copy started below; this process has already
    // passed its own check of the variable.
    ScopedVariable child("QUILLON_HELP_CHILD", report.c_str());
    testing_support::ProcessResult result = testing_support::RunProgram(
        {copy, "--gtest_filter=Program.HelpWithoutTheGuideNamesThePathItTried"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    std::string windowsFolder = testing_support::WindowsPath(folder.Path());
    // Comparing the whole report also covers the opener: had it been recorded, an extra line would
    // follow the message.
    EXPECT_EQ(testing_support::FileContents(report),
              "'" + windowsFolder + "\\Documentation\\index.html'打开失败. 请检查你的安装.");
}

}  // namespace
