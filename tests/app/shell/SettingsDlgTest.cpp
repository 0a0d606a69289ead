// The settings dialog and the settings command, driven with clicks and typing on the
// headless display beside a main window of the program's template: a confirmed change
// saved and in effect at once (grid lines, the tooltip delay, translucency), the Run
// value written and deleted, an empty delay refused with the framework's message while
// the dialog stays open, and Cancel changing nothing.
#include "app/shell/SettingsDlg.h"

#include "ShellFixture.h"
#include "app/core/RegistryKey.h"
#include "app/res/resource.h"
#include "app/shell/ProcessObjects.h"
#include "app/ui/DialogSettings.h"
#include "platform/user32/HeadlessDisplay.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using shell_test::ClickControl;
using shell_test::FindDialog;
using shell_test::FindMessageBox;
using shell_test::MessageBoxText;
using shell_test::ScriptedSteps;
using shell_test::TypeInto;

// Drives the modal settings command from a timer: a test queues steps and calls Run(), and the
// dialog's own message loop then delivers the ticks that click and type. Steps have to be queued
// first, since Run() comes back once the dialog has closed. Outcomes are read from the global
// record and variables, from the registry through the two readers below, and from the live
// windows. Tests that expect a value to be absent need a registry where no earlier run has left
// it.
const char kSettingsCaption[] = "设置";
const char kSettingsKey[] = "Software\\Halvorsk\\Quillon\\Settings";
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The marker comes back both when the key can't be opened and when the value isn't there, so one
// comparison shows that nothing was stored. The values tested here (0, 1, 70, 500) can't be
// mistaken for it.
DWORD StoredDword(const char* name, DWORD missing = 0xDEADBEEF)
{
    RegistryKey key;
    if (key.Open(HKEY_CURRENT_USER, "%s", kSettingsKey) != ERROR_SUCCESS)
        return missing;
    DWORD value = missing;
    key.ReadDword(name, value, missing);
    return value;
}

bool RunValue(std::string* text)
{
    RegistryKey key;
    if (key.Open(HKEY_CURRENT_USER, "%s", kRunKey) != ERROR_SUCCESS)
        return false;
    // The result code decides whether the value exists, not the text it holds.
    return key.ReadString("Quillon", *text, "") == ERROR_SUCCESS;
}

class SettingsCommand : public testing::Test {
protected:
    void SetUp() override
    {
        // The record is global and outlives a test, so values set in memory, such as the delay of
        // 1234, are dropped before loading.
        g_Settings = AppSettings();
        g_Settings.LoadSettings();
        InitCommonControls();
        ASSERT_TRUE(main.Create(IDD_QUILLON_DIALOG));
        driveList.Attach(main.GetDlgItem(IDC_DRIVE_LIST)->GetSafeHwnd());
        driveList.SetExtendedStyle(driveList.GetExtendedStyle() | LVS_EX_GRIDLINES);
    }
    void TearDown() override
    {
        // Gives the handle back while the window still exists; a CListCtrl that kept it would try
        // to destroy the control itself at its own end.
        driveList.Detach();
        main.DestroyWindow();
        // A confirmed dialog changes these globals, and the Cancel test compares the delay with
        // 500.
        g_TooltipDelay = 500;
        g_AlphaSwitch = FALSE;
    }
    HWND Settings() { return FindDialog(kSettingsCaption); }
    // Waits for the settings dialog, then runs the action on it.
    void OnSettings(std::function<void(HWND)> action)
    {
        // Returning false gets the step offered again at the next tick, until the dialog is
        // visible. The action is captured by value because it runs after OnSettings has returned.
        steps.AddWaiting([this, action] {
            HWND dialog = Settings();
            if (dialog == nullptr)
                return false;
            action(dialog);
            return true;
        });
    }
    void Run()
    {
        // Blocks until the dialog closes, so the queued steps must end with a click that closes
        // it.
        RunSettingsCommand(&main, &driveList);
        EXPECT_TRUE(steps.Done()) << "the dialog ended before the test's steps";
        EXPECT_EQ(Settings(), nullptr);
    }

    // Declared first, so it is built before the windows and outlives them. FindMessageBox compares
    // window titles with its name.
    CWinApp app{"Quillon"};
    CMyDialog main{IDD_QUILLON_DIALOG};
    CListCtrl driveList;
    ScriptedSteps steps;
};

TEST_F(SettingsCommand, TheDialogShowsTheSettingsOfTheRecord)
{
    g_Settings.MountPrevious = TRUE;
    g_Settings.GridlinesList = FALSE;
    g_Settings.TooltipDelay = 1234;
    OnSettings([](HWND dialog) {
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_AUTOSTART), BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_MOUNT_PREVIOUS), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_GRIDLINES), BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_ALPHA_BLENDING), BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_XBTN_QUIT), BST_CHECKED);
        EXPECT_EQ(GetDlgItemInt(dialog, IDC_TOOLTIP_DELAY, nullptr, TRUE), 1234u);
        ClickControl(dialog, IDCANCEL);
    });
    Run();
}

TEST_F(SettingsCommand, AConfirmedChangeIsSavedAndTakesEffectAtOnce)
{
    // Without grid lines at the start, the later check that they are gone would prove nothing.
    ASSERT_TRUE(driveList.GetExtendedStyle() & LVS_EX_GRIDLINES);
    OnSettings([](HWND dialog) {
        ClickControl(dialog, IDC_GRIDLINES);  // off
        ClickControl(dialog, IDC_MOUNT_PREVIOUS);
        ClickControl(dialog, IDC_ALPHA_BLENDING);
    });
    // A separate step runs on a later tick, which gives the dialog's loop time to handle the
    // clicks before the typing starts.
    steps.Add([this] { TypeInto(Settings(), IDC_TOOLTIP_DELAY, "70"); });
    steps.Add([this] { ClickControl(Settings(), IDOK); });
    Run();
    EXPECT_FALSE(driveList.GetExtendedStyle() & LVS_EX_GRIDLINES) << "grid lines still shown";
    EXPECT_EQ(g_TooltipDelay, 70);
    EXPECT_TRUE(g_AlphaSwitch);
    EXPECT_TRUE(main.GetExStyle() & WS_EX_LAYERED) << "the main window did not become layered";
    EXPECT_EQ(g_Settings.TooltipDelay, 70);
    EXPECT_TRUE(g_Settings.MountPrevious);
    EXPECT_FALSE(g_Settings.GridlinesList);
    EXPECT_EQ(StoredDword("GridlinesList"), 0u);
    EXPECT_EQ(StoredDword("MountPrevious"), 1u);
    EXPECT_EQ(StoredDword("AlphaBlending"), 1u);
    EXPECT_EQ(StoredDword("XbtnQuit"), 1u);
    EXPECT_EQ(StoredDword("TooltipDelay"), 70u);

    // The main window's tooltip takes the new delay before the next message it sees.
    MSG msg{main.GetSafeHwnd(), WM_MOUSEMOVE, 0, 0, 0, {}};
    // Called by hand, because no main message loop runs in the test to do it.
    main.PreTranslateMessage(&msg);
    EXPECT_EQ(main.m_tooltip.SendMessage(TTM_GETDELAYTIME, TTDT_INITIAL), 70);

    // And back: grid lines on, translucency off.
    OnSettings([](HWND dialog) {
        // A click toggles what the first round saved: grid lines go from off to on, translucency
        // from on to off. The delay stays at 70.
        ClickControl(dialog, IDC_GRIDLINES);
        ClickControl(dialog, IDC_ALPHA_BLENDING);
    });
    steps.Add([this] { ClickControl(Settings(), IDOK); });
    Run();
    EXPECT_TRUE(driveList.GetExtendedStyle() & LVS_EX_GRIDLINES);
    EXPECT_FALSE(main.GetExStyle() & WS_EX_LAYERED);
    EXPECT_FALSE(g_AlphaSwitch);
}

TEST_F(SettingsCommand, TheRunValueIsWrittenAndDeleted)
{
    std::string text;
    ASSERT_FALSE(RunValue(&text));
    OnSettings([](HWND dialog) { ClickControl(dialog, IDC_AUTOSTART); });
    steps.Add([this] { ClickControl(Settings(), IDOK); });
    Run();
    ASSERT_TRUE(RunValue(&text));
    // The quotes enclose the path alone, so a path with spaces stays one argument and /i remains a
    // separate one.
    EXPECT_EQ(text, "\"" + AppSettings::ProgramPath() + "\" /i");
    EXPECT_TRUE(g_Settings.IsAutostartRegistered());

    OnSettings([](HWND dialog) {
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_AUTOSTART), BST_CHECKED);
        ClickControl(dialog, IDC_AUTOSTART);
    });
    steps.Add([this] { ClickControl(Settings(), IDOK); });
    Run();
    EXPECT_FALSE(RunValue(&text)) << "the Run value is still there: " << text;
}

TEST_F(SettingsCommand, AnEmptyDelayIsRefusedAndCancelThenChangesNothing)
{
    OnSettings([](HWND dialog) { ClickControl(dialog, IDC_GRIDLINES); });
    steps.Add([this] { TypeInto(Settings(), IDC_TOOLTIP_DELAY, ""); });
    steps.Add([this] { ClickControl(Settings(), IDOK); });
    std::string shown;
    // Runs in the message box's own loop. The text is copied before the click on OK, which
    // destroys the box.
    steps.AddWaiting([&] {
        HWND box = FindMessageBox();
        if (box == nullptr)
            return false;
        shown = MessageBoxText(box);
        ClickControl(box, IDOK);
        return true;
    });
    // While the box is open its owner is disabled and would ignore the click on Cancel, so this
    // waits for the box to go.
    steps.AddWaiting([this] {
        if (FindMessageBox() != nullptr)
            return false;
        EXPECT_NE(Settings(), nullptr) << "the dialog closed on an empty delay";
        ClickControl(Settings(), IDCANCEL);
        return true;
    });
    Run();
    EXPECT_EQ(shown, "Please enter an integer.");
    EXPECT_TRUE(g_Settings.GridlinesList);
    EXPECT_TRUE(driveList.GetExtendedStyle() & LVS_EX_GRIDLINES);
    // The marker shows that no value was written at all, which a stored default of 1 would not
    // reveal.
    EXPECT_EQ(StoredDword("GridlinesList"), 0xDEADBEEFu) << "Cancel wrote the settings";
    EXPECT_EQ(g_TooltipDelay, 500);
}

TEST_F(SettingsCommand, ConfirmingWithoutAChangeStillWritesAllFiveValues)
{
    // Proves that the 500 read at the end was written by this confirmation and not left from
    // before.
    ASSERT_EQ(StoredDword("TooltipDelay"), 0xDEADBEEFu);
    OnSettings([](HWND dialog) { ClickControl(dialog, IDOK); });
    Run();
    EXPECT_EQ(StoredDword("MountPrevious"), 0u);
    EXPECT_EQ(StoredDword("GridlinesList"), 1u);
    EXPECT_EQ(StoredDword("AlphaBlending"), 0u);
    EXPECT_EQ(StoredDword("XbtnQuit"), 1u);
    EXPECT_EQ(StoredDword("TooltipDelay"), 500u);
}

}  // namespace
