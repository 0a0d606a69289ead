// CWinApp, the application object: one per program, made before start-up; AfxWinMain
// initialises it (module handles, command line, the application name, which is string
// 57344 when the constructor got none) and runs InitInstance, whose FALSE result ends
// the program after ExitInstance without a message loop. Also AfxGetApp,
// AfxGetMainWnd, AfxGetAppName, the message boxes of the class library and the
// harmless start-up calls AfxEnableControlContainer and AfxOleInit.
#pragma once

#include "platform/mfc/String.h"
#include "platform/mfc/WinThread.h"

#include <string>

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitApplication();
    BOOL InitInstance() override;
    int ExitInstance() override;
    int Run() override;
    // The message box of AfxMessageBox: the application name as caption, the warning
    // icon for OK boxes and the question icon for Yes/No boxes that give none.
    virtual int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);

    HICON LoadIcon(LPCTSTR lpszResourceName) const;
    HICON LoadIcon(UINT nIDResource) const;
    HICON LoadStandardIcon(LPCTSTR lpszIconName) const;
    HCURSOR LoadCursor(LPCTSTR lpszResourceName) const;
    HCURSOR LoadCursor(UINT nIDResource) const;
    HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const;

    afx_msg void OnAppExit();
    afx_msg void OnHelp();

    LPCTSTR m_pszAppName = nullptr;
    LPCTSTR m_pszExeName = nullptr;
    LPCTSTR m_pszHelpFilePath = nullptr;
    HINSTANCE m_hInstance = nullptr;
    LPTSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;

    // Fills the module handle, the executable's name and the application name; done by
    // AfxWinInit.
    void SetCurrentHandles();

protected:
    DECLARE_MESSAGE_MAP()

private:
    std::string m_appName;
    std::string m_exeName;
};

CWinApp* AfxGetApp();
// The calling thread's main window: the application's on its thread, a started
// thread's own (none unless it set one) on others.
CWnd* AfxGetMainWnd();
LPCTSTR AfxGetAppName();

BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
void AfxWinTerm();
// The program's start: initialisation, InitInstance, then Run, or ExitInstance when
// InitInstance fails. Returns the exit code.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);

int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// The text is the string resource nIDPrompt; 0 without showing anything when there is
// no such string.
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));

// Control containment and OLE need no set-up here; both calls succeed.
void AfxEnableControlContainer();
BOOL AfxOleInit();

// The string resource nID of the program, or the class library's own text for the
// framework's identifiers (AFX_IDP_*) when the program gives none.
BOOL AfxLoadString(UINT nID, CString& rString);
// Replaces %1 (and %2) in the string resource nIDS with the arguments.
void AfxFormatString1(CString& rString, UINT nIDS, LPCTSTR lpsz1);
void AfxFormatString2(CString& rString, UINT nIDS, LPCTSTR lpsz1, LPCTSTR lpsz2);
