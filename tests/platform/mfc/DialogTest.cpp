// The sample application's dialogs run modally on the headless display and driven by
// virtual input at idle time: data exchange in both directions (a text that is no integer
// shows the class library's message, keeps the dialog open and the focus on the field),
// PreTranslateMessage before the dialog manager and its walk from the control up, F1
// reaching the application as ID_HELP, a worker thread posting to the dialog, reflected
// notifications handled by the controls themselves, command updates of a pop-up menu, and
// the modal loop's owner, results and main-window rules.
#include "SampleApp.h"

#include "platform/user32/HeadlessDisplay.h"
#include "platform/user32/Resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

POINT CentreOf(CWnd* dialog, int id)
{
    CRect r;
    dialog->GetDlgItem(id)->GetWindowRect(&r);
    return r.CenterPoint();
}

void ClickOn(CWnd* dialog, int id)
{
    POINT p = CentreOf(dialog, id);
    headless::Click(p.x, p.y);
}

std::string TextOf(CWnd* dialog, int id)
{
    CString text;
    dialog->GetDlgItemText(id, text);
    return text.str();
}

// Removes a WM_QUIT the test left in the queue (the end of a main window posts one).
bool TakeQuit()
{
    MSG msg;
    return ::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

class SampleDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxWinInit(AfxGetInstanceHandle(), nullptr, const_cast<LPTSTR>(""), SW_SHOWNORMAL);
        g_keyLog.clear();
    }
    void TearDown() override
    {
        app.m_pMainWnd = nullptr;
        TakeQuit();
        CWnd::DeleteTempMap();
    }
    INT_PTR Run(CDialog& dialog)
    {
        app.modal = &dialog;
        INT_PTR result = dialog.DoModal();
        app.modal = nullptr;
        EXPECT_TRUE(app.steps.empty()) << app.steps.size() << " steps never ran";
        return result;
    }

    CSampleApp app;
};

TEST_F(SampleDialogs, DataExchangeFillsTheControlsAndRefusesATextThatIsNoInteger)
{
    CSampleSettingsDlg dialog;
    CMessageBoxAnswerer answerer;
    app.steps.push_back([&] {
        // OnInitDialog moved the members into the controls.
        EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_AUTOSTART), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_GRIDLINES), static_cast<UINT>(BST_UNCHECKED));
        EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_THREESTATE), static_cast<UINT>(BST_INDETERMINATE));
        EXPECT_EQ(TextOf(&dialog, IDC_DELAY), "500");
        EXPECT_EQ(TextOf(&dialog, IDC_NAME), "first");
        ClickOn(&dialog, IDC_AUTOSTART);
        ClickOn(&dialog, IDC_GRIDLINES);
        dialog.SetDlgItemText(IDC_DELAY, "12a");
        dialog.SetDlgItemText(IDC_NAME, "second");
        headless::PressKey(VK_RETURN);
    });
    app.steps.push_back([&] {
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(answerer.seen[0].text, "Please enter an integer.");
        EXPECT_EQ(answerer.seen[0].caption, "Sample App");
        EXPECT_EQ(answerer.seen[0].icon, ::LoadIconA(nullptr, IDI_EXCLAMATION));
        // The dialog stays, with the focus on the field and its text selected.
        EXPECT_TRUE(dialog.IsWindowVisible());
        EXPECT_EQ(::GetFocus(), dialog.GetDlgItem(IDC_DELAY)->m_hWnd);
        EXPECT_EQ(dialog.SendDlgItemMessage(IDC_DELAY, EM_GETSEL), MAKELONG(0, 3));
        EXPECT_EQ(dialog.m_delay, 500);
        // The exchange goes in order: the check boxes before the field were taken.
        EXPECT_EQ(dialog.m_autostart, 0);
        EXPECT_EQ(dialog.m_gridlines, 1);
        dialog.SetDlgItemText(IDC_DELAY, " 12 ");
        headless::PressKey(VK_RETURN);
    });
    EXPECT_EQ(Run(dialog), IDOK);
    EXPECT_EQ(dialog.okAttempts, 2);
    EXPECT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(dialog.m_autostart, 0);
    EXPECT_EQ(dialog.m_gridlines, 1);
    EXPECT_EQ(dialog.m_threeState, 2);
    EXPECT_EQ(dialog.m_delay, 12);
    EXPECT_STREQ(dialog.m_name, "second");
}

TEST_F(SampleDialogs, IntegerFieldsAcceptOnlyWholeNumbersInRange)
{
    struct Case {
        const char* text;
        bool accepted;
        int value;
    } cases[] = {
        {"70000", true, 70000}, {"-3", true, -3},   {"+8", true, 8},           {"", false, 0},
        {"1.5", false, 0},      {"0x10", false, 0}, {"99999999999", false, 0}, {" 7\t", true, 7},
    };
    for (const Case& c : cases) {
        CSampleSettingsDlg dialog;
        CMessageBoxAnswerer answerer;
        app.steps.push_back([&] {
            dialog.SetDlgItemText(IDC_DELAY, c.text);
            EXPECT_EQ(dialog.UpdateData(TRUE), c.accepted ? TRUE : FALSE) << c.text;
            if (c.accepted)
                EXPECT_EQ(dialog.m_delay, c.value) << c.text;
            else
                EXPECT_EQ(dialog.m_delay, 500) << c.text;
            EXPECT_EQ(answerer.seen.size(), c.accepted ? 0u : 1u) << c.text;
            dialog.EndDialog(IDCANCEL);
        });
        EXPECT_EQ(Run(dialog), IDCANCEL);
    }
}

TEST_F(SampleDialogs, PreTranslateMessageSeesEscapeBeforeTheDialogManager)
{
    CSampleSettingsDlg dialog;
    dialog.swallowEscape = TRUE;
    app.steps.push_back([&] { headless::PressKey(VK_ESCAPE); });
    app.steps.push_back([&] {
        EXPECT_EQ(dialog.escapesSeen, 1);
        EXPECT_TRUE(dialog.ContinueModal());  // the dialog manager never saw the key
        dialog.swallowEscape = FALSE;
        headless::PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(Run(dialog), IDCANCEL);
    EXPECT_EQ(dialog.escapesSeen, 1);
}

TEST_F(SampleDialogs, PreTranslateMessageWalksFromTheControlUpToTheDialog)
{
    CSampleMainDlg dialog;
    app.steps.push_back([&] {
        dialog.m_history.SetFocus();
        g_keyLog.clear();
        headless::PressKey('A');
    });
    app.steps.push_back([&] {
        // The key went to the combo box's edit field, which has no object of its own.
        std::vector<std::string> expected = {"history combo", "main dialog"};
        EXPECT_EQ(g_keyLog, expected);
        EXPECT_EQ(TextOf(&dialog, IDC_HISTORY), "a");
        dialog.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(Run(dialog), IDCANCEL);
}

TEST_F(SampleDialogs, F1WithoutModifiersReachesTheApplicationAsIdHelp)
{
    CSampleSettingsDlg dialog;
    app.steps.push_back([&] { headless::PressKey(VK_F1); });
    app.steps.push_back([&] {
        EXPECT_EQ(app.helpCount, 1);
        for (UINT modifier : {VK_SHIFT, VK_CONTROL}) {
            headless::Key(modifier, true);
            headless::PressKey(VK_F1);
            headless::Key(modifier, false);
        }
    });
    app.steps.push_back([&] {
        EXPECT_EQ(app.helpCount, 1);
        EXPECT_TRUE(dialog.IsWindowVisible());  // F1 is not the dialog manager's
        headless::PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(Run(dialog), IDCANCEL);
    EXPECT_EQ(app.helpCount, 1);
}

// When a modal dialog over the main window ends, the main window is active again with
// the keyboard in one of its controls (it lost the focus when it was disabled for the
// run), and the ended dialog's controls, hidden and destroyed, never take it back.
TEST_F(SampleDialogs, TheMainWindowHasTheKeyboardAgainAfterADialogOverIt)
{
    CSampleMainDlg main;
    app.m_pMainWnd = &main;
    CSampleSettingsDlg settings;
    app.steps.push_back([&] {
        EXPECT_EQ(settings.DoModal(), IDCANCEL);
        EXPECT_EQ(::GetActiveWindow(), main.m_hWnd);
        EXPECT_TRUE(::IsChild(main.m_hWnd, ::GetFocus())) << "the keys reach nothing";
        main.EndDialog(IDOK);
    });
    app.steps.push_back([&] { headless::PressKey(VK_ESCAPE); });  // ends the settings
    EXPECT_EQ(Run(main), IDOK);
}

// A modal dialog that its initialisation does not place opens centred over its owner.
TEST_F(SampleDialogs, AModalDialogOpensCentredOverItsOwner)
{
    CSampleMainDlg main;
    app.m_pMainWnd = &main;
    CSampleSettingsDlg settings;
    app.steps.push_back([&] {
        EXPECT_EQ(settings.DoModal(), IDCANCEL);  // runs the next step in its own loop
        main.EndDialog(IDOK);
    });
    app.steps.push_back([&] {
        CRect owner, dialog;
        main.GetWindowRect(&owner);
        settings.GetWindowRect(&dialog);
        EXPECT_NEAR(dialog.CenterPoint().x, owner.CenterPoint().x, 1);
        EXPECT_NEAR(dialog.CenterPoint().y, owner.CenterPoint().y, 1);
        headless::PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(Run(main), IDOK);
}

TEST_F(SampleDialogs, F1InADialogOverTheMainWindowGoesThroughTheMainWindow)
{
    CSampleMainDlg main;
    app.m_pMainWnd = &main;
    CSampleSettingsDlg settings;
    app.steps.push_back([&] {
        EXPECT_EQ(settings.DoModal(), IDCANCEL);  // runs the next two steps in its own loop
        EXPECT_TRUE(main.IsWindowEnabled());
        main.EndDialog(IDOK);
    });
    app.steps.push_back([&] {
        EXPECT_FALSE(main.IsWindowEnabled());  // the owner of the modal dialog
        EXPECT_EQ(::GetWindow(settings.m_hWnd, GW_OWNER), main.m_hWnd);
        headless::PressKey(VK_F1);
    });
    app.steps.push_back([&] {
        EXPECT_EQ(app.helpCount, 1);
        headless::PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(Run(main), IDOK);
    // The end of the main window ends the thread's message loop.
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_TRUE(TakeQuit());
}

TEST_F(SampleDialogs, AWorkerThreadReportsToTheDialogByPostedMessages)
{
    CSampleMainDlg dialog;
    dialog.startWorker = TRUE;
    dialog.workerSteps = 25;
    EXPECT_EQ(dialog.DoModal(), IDOK);  // the worker's last message ends the dialog
    EXPECT_EQ(dialog.progressEvents, 25);
}

TEST_F(SampleDialogs, ControlsHandleTheirOwnReflectedNotifications)
{
    CSampleMainDlg dialog;
    app.steps.push_back([&] {
        EXPECT_EQ(dialog.m_link.preSubclassCalls, 1);
        EXPECT_GT(dialog.m_drawn.draws, 0);  // the parent handed WM_DRAWITEM to the button
        CRect r;
        dialog.m_history.GetWindowRect(&r);
        headless::Click(r.right - 5, (r.top + r.bottom) / 2);
    });
    app.steps.push_back([&] {
        EXPECT_TRUE(dialog.m_history.GetDroppedState());
        EXPECT_EQ(dialog.m_history.dropDowns, 1);
        EXPECT_EQ(dialog.parentDropDowns, 0);  // the control took it, the parent never saw it
        EXPECT_EQ(dialog.m_history.GetDroppedWidth(), 500);
        dialog.m_history.ShowDropDown(FALSE);
    });
    app.steps.push_back([&] {
        EXPECT_FALSE(dialog.m_history.GetDroppedState());
        ClickOn(&dialog, IDC_LINK);
    });
    app.steps.push_back([&] {
        EXPECT_EQ(dialog.m_link.clicks, 1);
        EXPECT_EQ(dialog.parentLinkClicks, 0);
        ClickOn(&dialog, IDC_PLAIN);  // a control without an object of its own
    });
    app.steps.push_back([&] {
        EXPECT_EQ(dialog.parentPlainClicks, 1);
        ClickOn(&dialog, IDC_REFLECTEX);
    });
    app.steps.push_back([&] {
        EXPECT_EQ(dialog.m_both.clicks, 1);  // the control declined: the parent got it too
        EXPECT_EQ(dialog.parentBothClicks, 1);
        // The link gives its own colours; a plain static gets the dialog's.
        CClientDC dc(&dialog);
        int before = dialog.m_link.colourRequests;
        auto linkBrush = dialog.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.m_hDC),
                                            reinterpret_cast<LPARAM>(dialog.m_link.m_hWnd));
        EXPECT_EQ(reinterpret_cast<HBRUSH>(linkBrush), static_cast<HBRUSH>(dialog.m_link.brush));
        EXPECT_EQ(dialog.m_link.colourRequests, before + 1);
        EXPECT_EQ(dc.GetTextColor(), RGB(0, 0, 255));
        auto plainBrush =
            dialog.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.m_hDC),
                               reinterpret_cast<LPARAM>(dialog.GetDlgItem(IDC_PLAIN)->m_hWnd));
        EXPECT_NE(reinterpret_cast<HBRUSH>(plainBrush), static_cast<HBRUSH>(dialog.m_link.brush));
        int draws = dialog.m_drawn.draws;
        dialog.m_drawn.Invalidate();
        dialog.m_drawn.UpdateWindow();
        EXPECT_EQ(dialog.m_drawn.draws, draws + 1);
        dialog.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(Run(dialog), IDCANCEL);
}

// WM_NOTIFY reflection: a child window that answers its own notifications, and a parent
// that sees what the child leaves.
constexpr UINT kNotifyTaken = static_cast<UINT>(-2);
constexpr UINT kNotifyShared = static_cast<UINT>(-3);
constexpr int kNotifierId = 2000;

class CNotifier : public CWnd {
public:
    int taken = 0;
    int shared = 0;

protected:
    afx_msg void OnTaken(NMHDR*, LRESULT* pResult)
    {
        ++taken;
        *pResult = 42;
    }
    afx_msg BOOL OnShared(NMHDR*, LRESULT*)
    {
        ++shared;
        return FALSE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CNotifier, CWnd)
ON_NOTIFY_REFLECT(kNotifyTaken, OnTaken)
ON_NOTIFY_REFLECT_EX(kNotifyShared, OnShared)
END_MESSAGE_MAP()

class CNotifiedDlg : public CSampleMainDlg {
public:
    CNotifier notifier;
    int parentTaken = 0;
    int parentShared = 0;

protected:
    afx_msg void OnTaken(NMHDR*, LRESULT*) { ++parentTaken; }
    afx_msg void OnShared(NMHDR*, LRESULT* pResult)
    {
        ++parentShared;
        *pResult = 7;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CNotifiedDlg, CSampleMainDlg)
ON_NOTIFY(kNotifyTaken, kNotifierId, OnTaken)
ON_NOTIFY(kNotifyShared, kNotifierId, OnShared)
END_MESSAGE_MAP()

TEST_F(SampleDialogs, NotificationsGoToTheChildFirstAndToTheParentWhenItDeclines)
{
    CNotifiedDlg dialog;
    app.steps.push_back([&] {
        ASSERT_TRUE(dialog.notifier.Create(nullptr, "notifier", WS_CHILD | WS_VISIBLE,
                                           CRect(0, 0, 10, 10), &dialog, kNotifierId));
        NMHDR header{dialog.notifier.m_hWnd, kNotifierId, kNotifyTaken};
        EXPECT_EQ(dialog.SendMessage(WM_NOTIFY, kNotifierId, reinterpret_cast<LPARAM>(&header)),
                  42);
        EXPECT_EQ(dialog.notifier.taken, 1);
        EXPECT_EQ(dialog.parentTaken, 0);
        header.code = kNotifyShared;
        EXPECT_EQ(dialog.SendMessage(WM_NOTIFY, kNotifierId, reinterpret_cast<LPARAM>(&header)), 7);
        EXPECT_EQ(dialog.notifier.shared, 1);
        EXPECT_EQ(dialog.parentShared, 1);
        // The base class's entries still work in the derived dialog.
        dialog.SendMessage(WM_COMMAND, ID_FILE_MOUNT);
        EXPECT_EQ(dialog.mountCommands, 1);
        dialog.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(Run(dialog), IDCANCEL);
}

TEST_F(SampleDialogs, UpdateHandlersSetThePopupItemsWhenTheMenuOpens)
{
    CSampleMainDlg dialog;
    app.steps.push_back([&] {
        CMenu* file = dialog.GetMenu()->GetSubMenu(0);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->GetMenuState(ID_FILE_UNMOUNT, MF_BYCOMMAND) & MF_GRAYED, 0u);
        EXPECT_EQ(file->GetMenuState(4, MF_BYPOSITION) & MF_GRAYED, 0u);
        headless::PressKey(VK_ESCAPE);  // closes the pop-up as soon as it is open
        CRect r;
        dialog.GetWindowRect(&r);
        file->TrackPopupMenu(TPM_LEFTALIGN, r.left + 20, r.top + 40, &dialog);
        EXPECT_EQ(dialog.initMenuPopups, 1);
        EXPECT_NE(file->GetMenuState(ID_FILE_UNMOUNT, MF_BYCOMMAND) & MF_GRAYED, 0u);
        EXPECT_NE(file->GetMenuState(ID_FILE_CREATE, MF_BYCOMMAND) & MF_CHECKED, 0u);
        CString text;
        file->GetMenuString(ID_FILE_MOUNT, text, MF_BYCOMMAND);
        EXPECT_STREQ(text, "&Mount image...");
        EXPECT_EQ(file->GetMenuItemID(0),
                  static_cast<UINT>(ID_FILE_MOUNT));  // the item kept its place
        // The View item opens a sub-menu: its first command's handler greyed it.
        EXPECT_NE(file->GetMenuState(4, MF_BYPOSITION) & MF_GRAYED, 0u);
        // Exit has no update handler and keeps its state; the separator is untouched.
        EXPECT_EQ(file->GetMenuState(ID_APP_EXIT, MF_BYCOMMAND) & MF_GRAYED, 0u);
        // A disabled command chosen anyway (a stale menu, an accelerator) does not run.
        dialog.SendMessage(WM_COMMAND, ID_FILE_UNMOUNT);
        EXPECT_EQ(dialog.unmountCommands, 0);
        dialog.unmountEnabled = TRUE;
        dialog.SendMessage(WM_COMMAND, ID_FILE_UNMOUNT);
        EXPECT_EQ(dialog.unmountCommands, 1);
        // The next opening asks again.
        headless::PressKey(VK_ESCAPE);
        file->TrackPopupMenu(TPM_LEFTALIGN, r.left + 20, r.top + 40, &dialog);
        EXPECT_EQ(file->GetMenuState(ID_FILE_UNMOUNT, MF_BYCOMMAND) & MF_GRAYED, 0u);
        dialog.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(Run(dialog), IDCANCEL);
}

TEST_F(SampleDialogs, DestroyingTheModalMainWindowEndsItsRun)
{
    // As the main window does when the session ends: it destroys itself.
    CSampleMainDlg main;
    app.m_pMainWnd = &main;
    app.steps.push_back([&] { main.DestroyWindow(); });
    EXPECT_EQ(Run(main), -1);
    EXPECT_EQ(main.m_hWnd, nullptr);
    EXPECT_TRUE(TakeQuit());  // handed on to the loop outside
}

TEST_F(SampleDialogs, TheExitCommandGoesToTheApplicationWhichClosesTheMainWindow)
{
    CSampleMainDlg main;
    app.m_pMainWnd = &main;
    app.steps.push_back([&] { main.SendMessage(WM_COMMAND, ID_APP_EXIT); });
    EXPECT_EQ(Run(main), IDCANCEL);  // WM_CLOSE of a dialog is its Cancel
    EXPECT_TRUE(TakeQuit());
}

TEST_F(SampleDialogs, ModalRunsDisableTheOwnerAndReportTheirEnd)
{
    CSampleMainDlg owner;
    ASSERT_TRUE(owner.Create(IDD_MAIN));
    owner.ShowWindow(SW_SHOW);
    CSampleSettingsDlg dialog(&owner);
    app.steps.push_back([&] {
        EXPECT_FALSE(owner.IsWindowEnabled());
        EXPECT_EQ(::GetWindow(dialog.m_hWnd, GW_OWNER), owner.m_hWnd);
        dialog.EndDialog(1234);
    });
    EXPECT_EQ(Run(dialog), 1234);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(dialog.m_hWnd, nullptr);  // the window went with the run
    owner.DestroyWindow();
    CDialog missing(4242);
    EXPECT_EQ(missing.DoModal(), -1);
}

class CEndsAtOnce : public CSampleSettingsDlg {
public:
    int shown = 0;

protected:
    BOOL OnInitDialog() override
    {
        CSampleSettingsDlg::OnInitDialog();
        EndDialog(IDABORT);
        return TRUE;
    }
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus)
    {
        if (bShow)
            ++shown;
        CSampleSettingsDlg::OnShowWindow(bShow, nStatus);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CEndsAtOnce, CSampleSettingsDlg)
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

TEST_F(SampleDialogs, EndDialogDuringOnInitDialogEndsTheRunUnshown)
{
    CEndsAtOnce dialog;
    EXPECT_EQ(dialog.DoModal(), IDABORT);
    EXPECT_EQ(dialog.shown, 0);
}

TEST_F(SampleDialogs, ModelessDialogsAndCenterWindow)
{
    CSampleSettingsDlg dialog;
    ASSERT_TRUE(dialog.Create(IDD_SETTINGS));
    EXPECT_EQ(CWnd::FromHandlePermanent(dialog.m_hWnd), &dialog);
    EXPECT_EQ(TextOf(&dialog, IDC_DELAY), "500");  // OnInitDialog ran the exchange
    dialog.CenterWindow();
    CRect window, area;
    dialog.GetWindowRect(&window);
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    EXPECT_LE(std::abs(window.CenterPoint().x - area.CenterPoint().x), 1);
    EXPECT_LE(std::abs(window.CenterPoint().y - area.CenterPoint().y), 1);
    dialog.DestroyWindow();
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

}  // namespace

namespace {

// The initialisation data a dialog template can carry: strings added to list and combo
// boxes before OnInitDialog (records of control id, message, length and the text).
std::vector<BYTE> DialogInitData()
{
    std::vector<BYTE> data;
    auto word = [&](WORD w) {
        data.push_back(static_cast<BYTE>(w));
        data.push_back(static_cast<BYTE>(w >> 8));
    };
    auto entry = [&](WORD id, WORD message, const char* text) {
        word(id);
        word(message);
        DWORD length = static_cast<DWORD>(strlen(text) + 1);
        word(static_cast<WORD>(length));
        word(static_cast<WORD>(length >> 16));
        data.insert(data.end(), text, text + length);
    };
    entry(IDC_HISTORY, 0x0403, "kB");
    entry(IDC_HISTORY, 0x0403, "MB");
    entry(IDC_HISTORY, 0x0403, "GB");
    word(0);
    return data;
}

TEST_F(SampleDialogs, TheTemplatesInitialisationDataFillsItsComboBox)
{
    static const std::vector<BYTE> data = DialogInitData();
    static const ResourceEntry entries[] = {{MAKEINTRESOURCE(240), MAKEINTRESOURCE(IDD_MAIN),
                                             data.data(), static_cast<DWORD>(data.size())}};
    RegisterResourceTable(entries, 1);
    CSampleMainDlg dialog;
    ASSERT_TRUE(dialog.Create(IDD_MAIN));
    // The three strings join the two that OnInitDialog adds.
    ASSERT_EQ(dialog.m_history.GetCount(), 5);
    std::vector<std::string> items;
    for (int i = 0; i < dialog.m_history.GetCount(); ++i) {
        CString text;
        dialog.m_history.GetLBText(i, text);
        items.push_back(text.str());
    }
    EXPECT_NE(std::find(items.begin(), items.end(), "kB"), items.end());
    EXPECT_NE(std::find(items.begin(), items.end(), "GB"), items.end());
    dialog.DestroyWindow();
    UnregisterResourceTable(entries);
    CSampleSettingsDlg settings;  // a template without such data is left as it is
    ASSERT_TRUE(settings.Create(IDD_SETTINGS));
    settings.DestroyWindow();
}

}  // namespace
