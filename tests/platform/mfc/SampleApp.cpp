// The sample application's classes: message maps, data exchange, reflected control
// notifications, command updates, the worker thread and the scripted steps.
#include "SampleApp.h"

#include <gtest/gtest.h>

#include <strings.h>

std::vector<std::string> g_keyLog;

namespace {

UINT WorkerProc(LPVOID parameter)
{
    auto* dialog = static_cast<CSampleMainDlg*>(parameter);
    HWND hWnd = dialog->m_hWnd;
    int steps = dialog->workerSteps;
    for (int i = 0; i < steps; ++i)
        ::PostMessageA(hWnd, WM_WORKER_PROGRESS, 1, i);
    ::PostMessageA(hWnd, WM_WORKER_PROGRESS, 2, 0);
    return 0;
}

std::string TextOf(HWND hWnd)
{
    char text[512] = {};
    ::GetWindowTextA(hWnd, text, sizeof text);
    return text;
}

}  // namespace

// ---- CSampleApp ----

BEGIN_MESSAGE_MAP(CSampleApp, CWinApp)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

BOOL CSampleApp::InitInstance()
{
    CWinApp::InitInstance();
    return initInstance ? initInstance() : FALSE;
}

int CSampleApp::Run()
{
    ++runCount;
    return CWinApp::Run();
}

int CSampleApp::ExitInstance()
{
    ++exitInstanceCount;
    return CWinApp::ExitInstance();
}

BOOL CSampleApp::OnIdle(LONG lCount)
{
    CWinApp::OnIdle(lCount);
    if (!steps.empty()) {
        std::function<void()> step = std::move(steps.front());
        steps.pop_front();
        step();
        ::PostMessageA(nullptr, WM_NULL, 0, 0);
        return FALSE;
    }
    if (modal != nullptr && modal->m_hWnd != nullptr && (modal->m_nFlags & WF_CONTINUEMODAL)) {
        ADD_FAILURE() << "the scripted steps ran out with the dialog still open";
        modal->EndDialog(-2);
    }
    return FALSE;
}

void CSampleApp::OnHelp()
{
    ++helpCount;
}

// ---- CMessageBoxAnswerer ----

BEGIN_MESSAGE_MAP(CMessageBoxAnswerer, CWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

CMessageBoxAnswerer::CMessageBoxAnswerer(int answerId) : answer(answerId)
{
    VERIFY(CreateEx(0, AfxRegisterWndClass(0), "answerer", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr));
    SetTimer(1, 10, nullptr);
}

CMessageBoxAnswerer::~CMessageBoxAnswerer()
{
    DestroyWindow();
}

void CMessageBoxAnswerer::OnTimer(UINT_PTR)
{
    static HWND lastBox = nullptr;
    HWND box = ::FindWindowA("#32770", AfxGetAppName());
    if (box == nullptr || box == lastBox || !::IsWindowVisible(box))
        return;
    lastBox = box;
    Seen record{TextOf(box),
                {},
                reinterpret_cast<HICON>(::SendDlgItemMessageA(box, 20, STM_GETICON, 0, 0))};
    for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        char className[32] = {};
        ::GetClassNameA(child, className, sizeof className);
        if (strcasecmp(className, "Static") == 0 && ::GetDlgCtrlID(child) != 20)
            record.text = TextOf(child);
    }
    seen.push_back(record);
    ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
}

// ---- CWatchdog ----

BEGIN_MESSAGE_MAP(CWatchdog, CWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

CWatchdog::CWatchdog(UINT milliseconds, const char* what) : what_(what)
{
    VERIFY(CreateEx(0, AfxRegisterWndClass(0), "watchdog", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr));
    SetTimer(1, milliseconds, nullptr);
}

CWatchdog::~CWatchdog()
{
    DestroyWindow();
}

void CWatchdog::OnTimer(UINT_PTR)
{
    KillTimer(1);
    ADD_FAILURE() << what_;
    ::PostQuitMessage(1);
}

// ---- CSampleSettingsDlg ----

void CSampleSettingsDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_AUTOSTART, m_autostart);
    DDX_Check(pDX, IDC_GRIDLINES, m_gridlines);
    DDX_Check(pDX, IDC_THREESTATE, m_threeState);
    DDX_Text(pDX, IDC_DELAY, m_delay);
    DDX_Text(pDX, IDC_NAME, m_name);
}

BOOL CSampleSettingsDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        g_keyLog.push_back("settings dialog");
        if (pMsg->wParam == VK_ESCAPE && swallowEscape) {
            ++escapesSeen;
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CSampleSettingsDlg::OnOK()
{
    ++okAttempts;
    CDialog::OnOK();
}

// ---- The controls ----

BEGIN_MESSAGE_MAP(CHistoryCombo, CComboBox)
ON_CONTROL_REFLECT(CBN_DROPDOWN, OnDropDown)
END_MESSAGE_MAP()

void CHistoryCombo::OnDropDown()
{
    ++dropDowns;
    SetDroppedWidth(500);
}

BOOL CHistoryCombo::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN)
        g_keyLog.push_back("history combo");
    return CComboBox::PreTranslateMessage(pMsg);
}

BEGIN_MESSAGE_MAP(CLinkStatic, CStatic)
ON_WM_CTLCOLOR_REFLECT()
ON_CONTROL_REFLECT(STN_CLICKED, OnClicked)
END_MESSAGE_MAP()

CLinkStatic::CLinkStatic()
{
    brush.CreateSolidBrush(RGB(255, 255, 0));
}

void CLinkStatic::PreSubclassWindow()
{
    ++preSubclassCalls;
    CStatic::PreSubclassWindow();
}

HBRUSH CLinkStatic::CtlColor(CDC* pDC, UINT nCtlColor)
{
    EXPECT_EQ(nCtlColor, static_cast<UINT>(CTLCOLOR_STATIC));
    ++colourRequests;
    pDC->SetTextColor(RGB(0, 0, 255));
    pDC->SetBkMode(TRANSPARENT);
    return brush;
}

void CLinkStatic::OnClicked()
{
    ++clicks;
}

BEGIN_MESSAGE_MAP(CBothButton, CButton)
ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

BOOL CBothButton::OnClicked()
{
    ++clicks;
    return FALSE;  // the parent sees the click as well
}

void CDrawnButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    ++draws;
    CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
    dc->FillSolidRect(&lpDrawItemStruct->rcItem, RGB(0, 160, 0));
}

// ---- CSampleMainDlg ----

BEGIN_MESSAGE_MAP(CSampleMainDlg, CDialog)
ON_CBN_DROPDOWN(IDC_HISTORY, OnHistoryDropDown)
ON_STN_CLICKED(IDC_LINK, OnLinkClicked)
ON_STN_CLICKED(IDC_PLAIN, OnPlainClicked)
ON_BN_CLICKED(IDC_REFLECTEX, OnBothClicked)
ON_COMMAND(ID_FILE_MOUNT, OnMount)
ON_COMMAND(ID_FILE_UNMOUNT, OnUnmount)
ON_UPDATE_COMMAND_UI(ID_FILE_MOUNT, OnUpdateMount)
ON_UPDATE_COMMAND_UI(ID_FILE_UNMOUNT, OnUpdateUnmount)
ON_UPDATE_COMMAND_UI(ID_FILE_CREATE, OnUpdateCreate)
ON_UPDATE_COMMAND_UI(ID_VIEW_GRID, OnUpdateViewGrid)
ON_WM_INITMENUPOPUP()
ON_MESSAGE(WM_WORKER_PROGRESS, OnWorkerProgress)
END_MESSAGE_MAP()

void CSampleMainDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_HISTORY, m_history);
    DDX_Control(pDX, IDC_LINK, m_link);
    DDX_Control(pDX, IDC_REFLECTEX, m_both);
    DDX_Control(pDX, IDC_DRAWN, m_drawn);
}

BOOL CSampleMainDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_history.AddString("C:\\images\\a rather long name of an image file.img");
    m_history.AddString("C:\\b.img");
    if (startWorker)
        AfxBeginThread(WorkerProc, this);
    return TRUE;
}

BOOL CSampleMainDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN)
        g_keyLog.push_back("main dialog");
    return CDialog::PreTranslateMessage(pMsg);
}

void CSampleMainDlg::OnHistoryDropDown()
{
    ++parentDropDowns;
}
void CSampleMainDlg::OnLinkClicked()
{
    ++parentLinkClicks;
}
void CSampleMainDlg::OnPlainClicked()
{
    ++parentPlainClicks;
}
void CSampleMainDlg::OnBothClicked()
{
    ++parentBothClicks;
}
void CSampleMainDlg::OnMount()
{
    ++mountCommands;
}
void CSampleMainDlg::OnUnmount()
{
    ++unmountCommands;
}
void CSampleMainDlg::OnUpdateMount(CCmdUI* pCmdUI)
{
    pCmdUI->SetText("&Mount image...");
}
void CSampleMainDlg::OnUpdateUnmount(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(unmountEnabled);
}
void CSampleMainDlg::OnUpdateCreate(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(1);
}
void CSampleMainDlg::OnUpdateViewGrid(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(FALSE);
}

void CSampleMainDlg::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    CDialog::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    ++initMenuPopups;
    AfxUpdateMenuPopup(this, pPopupMenu, bSysMenu);
}

LRESULT CSampleMainDlg::OnWorkerProgress(WPARAM wParam, LPARAM)
{
    if (wParam == 1)
        ++progressEvents;
    else if (wParam == 2)
        EndDialog(IDOK);
    return 0;
}
