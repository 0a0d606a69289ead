// The application object: AfxWinMain's order (InitInstance, then Run, or ExitInstance
// when InitInstance fails), the application name from string 57344 or the constructor,
// the main window whose end ends the message loop, the class library's message boxes
// (caption, default icons, the string-identifier form) and the start-up calls that have
// nothing to set up here.
#include "SampleApp.h"

#include "platform/user32/HeadlessDisplay.h"

#include <gtest/gtest.h>

namespace {

bool TakeQuit()
{
    MSG msg;
    return ::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

TEST(Application, InitInstanceFailingEndsThroughExitInstanceWithoutALoop)
{
    CSampleApp app;
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_EQ(AfxGetThread(), &app);
    int initialised = 0;
    app.initInstance = [&] {
        ++initialised;
        // By now the framework knows the name and the handles.
        EXPECT_STREQ(app.m_pszAppName, "Sample App");
        EXPECT_EQ(app.m_hInstance, AfxGetInstanceHandle());
        EXPECT_STREQ(app.m_lpCmdLine, "/i");
        return FALSE;
    };
    char commandLine[] = "/i";
    EXPECT_EQ(AfxWinMain(AfxGetInstanceHandle(), nullptr, commandLine, SW_SHOWNORMAL), 0);
    EXPECT_EQ(initialised, 1);
    EXPECT_EQ(app.exitInstanceCount, 1);
    EXPECT_EQ(app.runCount, 0);
    EXPECT_STREQ(AfxGetAppName(), "Sample App");
}

TEST(Application, RunPumpsUntilTheMainWindowEnds)
{
    CSampleApp app;
    CSampleMainDlg main;
    app.initInstance = [&] {
        if (!main.Create(IDD_MAIN))
            return FALSE;
        app.m_pMainWnd = &main;
        main.ShowWindow(SW_SHOW);
        return TRUE;
    };
    CWatchdog watchdog(10000, "Run went on after the main window had ended");
    app.steps.push_back([&] {
        EXPECT_EQ(AfxGetMainWnd(), &main);
        main.SendMessage(WM_COMMAND, ID_FILE_MOUNT);
        main.DestroyWindow();  // the main window's end posts WM_QUIT
    });
    EXPECT_EQ(AfxWinMain(AfxGetInstanceHandle(), nullptr, const_cast<LPTSTR>(""), SW_SHOWNORMAL),
              0);
    EXPECT_EQ(app.runCount, 1);
    EXPECT_EQ(app.exitInstanceCount, 1);
    EXPECT_EQ(main.mountCommands, 1);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_FALSE(TakeQuit());  // Run took it
}

TEST(Application, RunWithoutAMainWindowEndsAtOnce)
{
    CSampleApp app;
    app.initInstance = [] { return TRUE; };
    EXPECT_EQ(AfxWinMain(AfxGetInstanceHandle(), nullptr, const_cast<LPTSTR>(""), SW_SHOWNORMAL),
              0);
    EXPECT_EQ(app.runCount, 1);
}

TEST(Application, ANameGivenToTheConstructorWins)
{
    CWinApp app("Given Name");
    AfxWinInit(AfxGetInstanceHandle(), nullptr, const_cast<LPTSTR>(""), SW_SHOWNORMAL);
    EXPECT_STREQ(AfxGetAppName(), "Given Name");
    EXPECT_STREQ(app.m_pszAppName, "Given Name");
    EXPECT_NE(app.m_pszExeName, nullptr);
    EXPECT_STRNE(app.m_pszExeName, "");
}

TEST(Application, StartUpCallsWithNothingToSetUpSucceed)
{
    CSampleApp app;
    AfxEnableControlContainer();
    EXPECT_TRUE(AfxOleInit());
}

TEST(Application, MessageBoxesTakeTheApplicationNameAndADefaultIcon)
{
    CSampleApp app;
    AfxWinInit(AfxGetInstanceHandle(), nullptr, const_cast<LPTSTR>(""), SW_SHOWNORMAL);
    struct Case {
        UINT type;
        int answer;
        LPCSTR icon;
    } cases[] = {
        {MB_OK, IDOK, IDI_EXCLAMATION},
        {MB_OKCANCEL, IDCANCEL, IDI_EXCLAMATION},
        {MB_YESNO, IDNO, IDI_QUESTION},
        {MB_YESNOCANCEL, IDYES, IDI_QUESTION},
        {MB_OK | MB_ICONINFORMATION, IDOK, IDI_ASTERISK},
        {MB_YESNO | MB_ICONERROR, IDYES, IDI_HAND},
    };
    for (const Case& c : cases) {
        CMessageBoxAnswerer answerer(c.answer);
        EXPECT_EQ(AfxMessageBox("Something happened.", c.type), c.answer) << c.type;
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(answerer.seen[0].caption, "Sample App");
        EXPECT_EQ(answerer.seen[0].text, "Something happened.");
        EXPECT_EQ(answerer.seen[0].icon, ::LoadIconA(nullptr, c.icon)) << c.type;
    }
    CMessageBoxAnswerer answerer;
    EXPECT_EQ(AfxMessageBox(IDS_GREETING), IDOK);
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, "Hello, %s: %d files");
    EXPECT_EQ(AfxMessageBox(4242), 0);  // no such string: nothing is shown
    EXPECT_EQ(answerer.seen.size(), 1u);
}

UINT ReportThreadState(LPVOID parameter)
{
    auto* seen = static_cast<std::pair<CWnd*, CWinThread*>*>(parameter);
    seen->first = AfxGetMainWnd();
    seen->second = AfxGetThread();
    return 0;
}

TEST(Application, AWorkerThreadHasItsOwnThreadObjectAndNoMainWindow)
{
    CSampleApp app;
    CWnd main;
    ASSERT_TRUE(
        main.CreateEx(0, AfxRegisterWndClass(0), "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    app.m_pMainWnd = &main;
    std::pair<CWnd*, CWinThread*> seen{&main, nullptr};
    CWinThread* thread =
        AfxBeginThread(ReportThreadState, &seen, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    thread->m_bAutoDelete = FALSE;
    thread->ResumeThread();
    EXPECT_EQ(::WaitForSingleObject(thread->m_hThread, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(seen.first, nullptr);
    EXPECT_EQ(seen.second, thread);
    delete thread;
    EXPECT_EQ(AfxGetMainWnd(), &main);
    app.m_pMainWnd = nullptr;
}

}  // namespace
