// The sample application of the class library's tests, written the way the program's
// classes are: an application object that takes ID_HELP, a settings dialog with data
// exchange and its own PreTranslateMessage, and a main dialog whose controls handle their
// own reflected notifications, whose menu is updated by command-update handlers, and
// which a worker thread reports to. The application runs scripted user steps at idle
// time, and a message box answerer presses the buttons of message boxes as a user would.
#pragma once

#include <afxwin.h>

#include "resources/SampleAppIds.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

constexpr UINT WM_WORKER_PROGRESS = WM_APP + 2;

// Which objects' PreTranslateMessage saw each WM_KEYDOWN, in order.
extern std::vector<std::string> g_keyLog;

class CSampleApp : public CWinApp {
public:
    CSampleApp() = default;

    BOOL InitInstance() override;
    int ExitInstance() override;
    int Run() override;
    // Runs the next scripted step, then wakes the loop so that the step's input is
    // handled before the step after it.
    BOOL OnIdle(LONG lCount) override;

    afx_msg void OnHelp();

    std::deque<std::function<void()>> steps;
    std::function<BOOL()> initInstance;  // InitInstance's body, when given
    CDialog* modal = nullptr;            // ended with -2 when the steps run out before it ends
    int helpCount = 0;
    int exitInstanceCount = 0;
    int runCount = 0;

    DECLARE_MESSAGE_MAP()
};

// Answers message boxes of the application as they appear: records the text, the caption
// and the icon, and presses the button given.
class CMessageBoxAnswerer : public CWnd {
public:
    struct Seen {
        std::string caption;
        std::string text;
        HICON icon;
    };

    explicit CMessageBoxAnswerer(int answer = IDOK);
    ~CMessageBoxAnswerer() override;

    std::vector<Seen> seen;
    int answer;

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()
};

// The safety net of a test whose message loop might never end: after the given time it
// reports the failure and posts WM_QUIT, which ends any loop of the thread.
class CWatchdog : public CWnd {
public:
    CWatchdog(UINT milliseconds, const char* what);
    ~CWatchdog() override;

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    std::string what_;
};

class CSampleSettingsDlg : public CDialog {
public:
    explicit CSampleSettingsDlg(CWnd* pParent = nullptr) : CDialog(IDD_SETTINGS, pParent) {}

    int m_autostart = 1;
    int m_gridlines = 0;
    int m_threeState = 2;
    int m_delay = 500;
    CString m_name = "first";

    BOOL swallowEscape = FALSE;  // PreTranslateMessage takes Escape before the dialog manager
    int escapesSeen = 0;
    int okAttempts = 0;
    std::vector<std::string> preTranslated;  // who saw each WM_KEYDOWN, in order

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override;
};

// A combo box that widens its list itself, on its own reflected CBN_DROPDOWN.
class CHistoryCombo : public CComboBox {
public:
    int dropDowns = 0;
    std::vector<std::string> keysSeen;

protected:
    afx_msg void OnDropDown();
    BOOL PreTranslateMessage(MSG* pMsg) override;
    DECLARE_MESSAGE_MAP()
};

// A static text that gives its own colours (reflected WM_CTLCOLORSTATIC) and takes its
// own clicks.
class CLinkStatic : public CStatic {
public:
    CLinkStatic();
    int colourRequests = 0;
    int clicks = 0;
    int preSubclassCalls = 0;
    CBrush brush;

protected:
    void PreSubclassWindow() override;
    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    afx_msg void OnClicked();
    DECLARE_MESSAGE_MAP()
};

// A button that looks at its own clicks and leaves them to the parent too.
class CBothButton : public CButton {
public:
    int clicks = 0;

protected:
    afx_msg BOOL OnClicked();
    DECLARE_MESSAGE_MAP()
};

// An owner-drawn button that paints itself.
class CDrawnButton : public CButton {
public:
    int draws = 0;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
};

class CSampleMainDlg : public CDialog {
public:
    explicit CSampleMainDlg(CWnd* pParent = nullptr) : CDialog(IDD_MAIN, pParent) {}

    CHistoryCombo m_history;
    CLinkStatic m_link;
    CBothButton m_both;
    CDrawnButton m_drawn;

    BOOL startWorker = FALSE;
    int workerSteps = 0;
    int progressEvents = 0;
    int parentDropDowns = 0;
    int parentLinkClicks = 0;
    int parentPlainClicks = 0;
    int parentBothClicks = 0;
    int mountCommands = 0;
    int unmountCommands = 0;
    BOOL unmountEnabled = FALSE;
    int initMenuPopups = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    afx_msg void OnHistoryDropDown();
    afx_msg void OnLinkClicked();
    afx_msg void OnPlainClicked();
    afx_msg void OnBothClicked();
    afx_msg void OnMount();
    afx_msg void OnUnmount();
    afx_msg void OnUpdateMount(CCmdUI* pCmdUI);
    afx_msg void OnUpdateUnmount(CCmdUI* pCmdUI);
    afx_msg void OnUpdateCreate(CCmdUI* pCmdUI);
    afx_msg void OnUpdateViewGrid(CCmdUI* pCmdUI);
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg LRESULT OnWorkerProgress(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
