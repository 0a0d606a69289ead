// CMainApp: start-up in its thirteen steps and the Help command.
#include "app/shell/MainApp.h"

#include "app/mount/MainDlg.h"
#include "app/res/resource.h"
#include "app/shell/ProcessObjects.h"

#include <commctrl.h>

#include <clocale>

namespace {

const DWORD kMinimumMajorVersion = 5;  // Windows 2000
const char kHelpFile[] = "Documentation\\index.html";

BOOL SystemIsSupported()
{
    return g_Settings.IsNT && g_Settings.MajorVersion >= kMinimumMajorVersion;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMainApp, CWinApp)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CMainApp::CMainApp() {}

BOOL CMainApp::InitInstance()
{
    CWinApp::InitInstance();
    InitCommonControls();
    AfxEnableControlContainer();
    AfxOleInit();
    setlocale(LC_ALL, "");
    if (!SystemIsSupported()) {
        AfxMessageBox(IDS_UNSUPPORTED_SYSTEM, MB_ICONERROR, 0);
        return FALSE;
    }
    g_Settings.LoadSettings();
    CMainDlg mainDialog;
    m_pMainWnd = &mainDialog;
    mainDialog.m_instanceChecker.LockStartup();
    if (mainDialog.m_instanceChecker.IsAnotherInstanceRunning()) {
        mainDialog.m_instanceChecker.HandOffToFirstInstance(__argc > 1 ? __argv[1] : nullptr);
        m_pMainWnd = nullptr;
    } else {
        mainDialog.DoModal();
    }
    m_pMainWnd = nullptr;
    return FALSE;
}

CString CMainApp::HelpFilePath()
{
    char module[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, module, MAX_PATH);
    CString path(module);
    int lastBackslash = path.ReverseFind('\\');
    path = lastBackslash >= 0 ? path.Left(lastBackslash + 1) : CString();
    return path + kHelpFile;
}

void CMainApp::OnHelp()
{
    CString path = HelpFilePath();
    HINSTANCE result = ::ShellExecuteA(nullptr, "open", path, nullptr, nullptr, SW_SHOWDEFAULT);
    if (reinterpret_cast<INT_PTR>(result) <= 32) {
        CString message;
        message.Format(IDS_HELP_OPEN_FAILED, static_cast<LPCTSTR>(path));
        AfxMessageBox(message, MB_OK, 0);
    }
}
