// CMainApp: the application object. Its start-up checks the system, loads the settings,
// settles the single-instance question (a second start hands its first argument to the
// running instance and ends) and runs the main window modally; the program ends when
// the main window does. It also takes the framework's Help command (F1), which opens the
// user's guide Documentation\index.html beside the program.
#pragma once

#include <afxwin.h>

class CMainApp : public CWinApp {
public:
    CMainApp();

    // The whole life of the program; always FALSE, so the framework ends the process
    // instead of running a message loop of its own.
    BOOL InitInstance() override;

    // The path of the user's guide: the program's folder and "Documentation\index.html".
    static CString HelpFilePath();

    afx_msg void OnHelp();
    DECLARE_MESSAGE_MAP()
};

// The program's application object, fifth of its process-wide objects (ProcessObjects.cpp).
extern CMainApp theApp;
