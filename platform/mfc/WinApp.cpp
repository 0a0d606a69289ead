// The application object, the program's start (AfxWinInit, AfxWinMain), the application
// name, the class library's message boxes and its own texts for the framework's
// identifiers.
#include "platform/mfc/WinApp.h"

#include "platform/mfc/Module.h"
#include "platform/mfc/ThreadState.h"
#include "platform/mfc/Wnd.h"

#include <afxres.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<CWinApp*> g_app{nullptr};

struct FrameworkText {
    UINT id;
    const char* text;
};

// The class library's texts, used when the program's string table has none of its own.
const FrameworkText kFrameworkTexts[] = {
    {AFX_IDP_PARSE_INT, "Please enter an integer."},
    {AFX_IDP_PARSE_REAL, "Please enter a number."},
    {AFX_IDP_PARSE_INT_RANGE, "Please enter an integer between %1 and %2."},
    {AFX_IDP_PARSE_REAL_RANGE, "Please enter a number between %1 and %2."},
    {AFX_IDP_PARSE_STRING_SIZE, "Please enter no more than %1 characters."},
    {AFX_IDP_PARSE_RADIO_BUTTON, "Please select a button."},
    {AFX_IDP_PARSE_BYTE, "Please enter an integer between 0 and 255."},
    {AFX_IDP_PARSE_UINT, "Please enter a positive integer."},
};

// The file name of the program without folder and extension.
std::string ExecutableBaseName()
{
    char path[MAX_PATH] = {};
    if (::GetModuleFileNameA(nullptr, path, sizeof path) == 0)
        return {};
    const char* name = path;
    for (const char* p = path; *p != 0; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    std::string base = name;
    size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0)
        base.erase(dot);
    return base;
}

UINT WithDefaultIcon(UINT nType)
{
    if ((nType & MB_ICONMASK) != 0)
        return nType;
    switch (nType & MB_TYPEMASK) {
    case MB_OK:
    case MB_OKCANCEL: return nType | MB_ICONEXCLAMATION;
    case MB_YESNO:
    case MB_YESNOCANCEL: return nType | MB_ICONQUESTION;
    default: return nType;
    }
}

int ShowMessageBox(LPCTSTR lpszPrompt, UINT nType)
{
    CWnd* owner = CWnd::GetSafeOwner(nullptr, nullptr);
    return ::MessageBoxA(owner != nullptr ? owner->m_hWnd : nullptr, lpszPrompt, AfxGetAppName(),
                         WithDefaultIcon(nType));
}

void ReplaceArgument(CString& rString, LPCTSTR placeholder, LPCTSTR value)
{
    rString.Replace(placeholder, value != nullptr ? value : "");
}

}  // namespace

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR lpszAppName)
{
    if (lpszAppName != nullptr) {
        m_appName = lpszAppName;
        m_pszAppName = m_appName.c_str();
    }
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
    m_bAutoDelete = FALSE;
    g_app = this;
}

CWinApp::~CWinApp()
{
    CWinApp* self = this;
    g_app.compare_exchange_strong(self, nullptr);
}

void CWinApp::SetCurrentHandles()
{
    m_hInstance = AfxGetInstanceHandle();
    m_exeName = ExecutableBaseName();
    m_pszExeName = m_exeName.c_str();
    if (m_pszAppName == nullptr) {
        CString title;
        m_appName = title.LoadString(AFX_IDS_APP_TITLE) ? title.str() : m_exeName;
        m_pszAppName = m_appName.c_str();
    }
}

BOOL CWinApp::InitApplication()
{
    return TRUE;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return CWinThread::ExitInstance();
}

int CWinApp::Run()
{
    if (m_pMainWnd == nullptr)
        AfxPostQuitMessage(0);  // a message loop without a main window would never end
    return CWinThread::Run();
}

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT)
{
    return ShowMessageBox(lpszPrompt, nType);
}

HICON CWinApp::LoadIcon(LPCTSTR lpszResourceName) const
{
    return ::LoadIconA(AfxGetResourceHandle(), lpszResourceName);
}

HICON CWinApp::LoadIcon(UINT nIDResource) const
{
    return LoadIcon(MAKEINTRESOURCE(nIDResource));
}

HICON CWinApp::LoadStandardIcon(LPCTSTR lpszIconName) const
{
    return ::LoadIconA(nullptr, lpszIconName);
}

HCURSOR CWinApp::LoadCursor(LPCTSTR lpszResourceName) const
{
    return ::LoadCursorA(AfxGetResourceHandle(), lpszResourceName);
}

HCURSOR CWinApp::LoadCursor(UINT nIDResource) const
{
    return LoadCursor(MAKEINTRESOURCE(nIDResource));
}

HCURSOR CWinApp::LoadStandardCursor(LPCTSTR lpszCursorName) const
{
    return ::LoadCursorA(nullptr, lpszCursorName);
}

void CWinApp::OnAppExit()
{
    if (CWnd* main = AfxGetMainWnd())
        main->SendMessage(WM_CLOSE);
}

// There is no help engine to start; programs handle ID_HELP themselves.
void CWinApp::OnHelp()
{
    TRACE("CWinApp::OnHelp: no help engine\n");
}

CWinApp* AfxGetApp()
{
    return g_app.load();
}

CWnd* AfxGetMainWnd()
{
    CWinThread* thread = AfxGetThread();
    return thread != nullptr ? thread->m_pMainWnd : nullptr;
}

LPCTSTR AfxGetAppName()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return "";
    if (app->m_pszAppName == nullptr)
        app->SetCurrentHandles();
    return app->m_pszAppName;
}

BOOL AfxWinInit(HINSTANCE, HINSTANCE, LPTSTR lpCmdLine, int nCmdShow)
{
    if (CWinApp* app = AfxGetApp()) {
        app->m_lpCmdLine = lpCmdLine;
        app->m_nCmdShow = nCmdShow;
        app->SetCurrentHandles();
    }
    return TRUE;
}

void AfxWinTerm()
{
    platform::mfc::DeleteAllTemporaries();
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow)
{
    CWinThread* thread = AfxGetThread();
    CWinApp* app = AfxGetApp();
    int code = -1;
    if (thread != nullptr && AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow) &&
        (app == nullptr || app->InitApplication())) {
        if (thread->InitInstance()) {
            code = thread->Run();
        } else {
            if (thread->m_pMainWnd != nullptr)
                thread->m_pMainWnd->DestroyWindow();
            code = thread->ExitInstance();
        }
    }
    AfxWinTerm();
    return code;
}

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp)
{
    CWinApp* app = AfxGetApp();
    return app != nullptr ? app->DoMessageBox(lpszText, nType, nIDHelp)
                          : ShowMessageBox(lpszText, nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    CString text;
    if (!AfxLoadString(nIDPrompt, text))
        return 0;
    if (nIDHelp == static_cast<UINT>(-1))
        nIDHelp = nIDPrompt;
    CWinApp* app = AfxGetApp();
    return app != nullptr ? app->DoMessageBox(text, nType, nIDHelp) : ShowMessageBox(text, nType);
}

void AfxEnableControlContainer() {}

BOOL AfxOleInit()
{
    return TRUE;
}

BOOL AfxLoadString(UINT nID, CString& rString)
{
    if (rString.LoadString(nID))
        return TRUE;
    for (const FrameworkText& entry : kFrameworkTexts)
        if (entry.id == nID) {
            rString = entry.text;
            return TRUE;
        }
    return FALSE;
}

void AfxFormatString1(CString& rString, UINT nIDS, LPCTSTR lpsz1)
{
    AfxLoadString(nIDS, rString);
    ReplaceArgument(rString, "%1", lpsz1);
}

void AfxFormatString2(CString& rString, UINT nIDS, LPCTSTR lpsz1, LPCTSTR lpsz2)
{
    AfxLoadString(nIDS, rString);
    ReplaceArgument(rString, "%1", lpsz1);
    ReplaceArgument(rString, "%2", lpsz2);
}
