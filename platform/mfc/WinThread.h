// CWinThread, a thread of the class library: the worker threads of AfxBeginThread (a
// function and its parameter; the object deletes itself when the function returns) and
// the message pump every user-interface thread runs (PumpMessage, PreTranslateMessage
// with the walk from the target window up to its top-level window, idle time), with
// AfxGetThread and the handle-map lock.
#pragma once

#include "platform/mfc/CmdTarget.h"

class CWnd;

typedef UINT (*AFX_THREADPROC)(LPVOID);

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread();
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    ~CWinThread() override;

    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0,
                      LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
    DWORD ResumeThread();
    BOOL SetThreadPriority(int nPriority);
    int GetThreadPriority();
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);
    operator HANDLE() const { return m_hThread; }

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL PumpMessage();
    // Called when the queue is empty; frees the thread's temporary objects. TRUE asks for
    // more idle time.
    virtual BOOL OnIdle(LONG lCount);
    virtual BOOL IsIdleMessage(MSG* pMsg);
    virtual CWnd* GetMainWnd();
    virtual void Delete();

    CWnd* m_pMainWnd = nullptr;
    CWnd* m_pActiveWnd = nullptr;
    BOOL m_bAutoDelete = TRUE;  // the object is deleted when its thread ends
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    MSG m_msgCur{};  // the last message PumpMessage retrieved
    LPVOID m_pThreadParams = nullptr;
    AFX_THREADPROC m_pfnThreadProc = nullptr;
};

// Starts a worker thread running pfnThreadProc(pParam); null when it cannot be started.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam,
                           int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                           DWORD dwCreateFlags = 0,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
// Ends the calling thread of the class library with nExitCode.
[[noreturn]] void AfxEndThread(UINT nExitCode, BOOL bDelete = TRUE);
// The calling thread's object: the application on its thread, a started thread's own.
CWinThread* AfxGetThread();
// Retrieves, pre-translates and dispatches one message of the calling thread; FALSE on
// WM_QUIT.
BOOL AfxPumpMessage();
BOOL AfxPreTranslateMessage(MSG* pMsg);
// F1 without Shift, Ctrl or Alt: sends ID_HELP to the main window (which routes what it
// leaves unhandled to the application), or to the key's top-level window when there is
// no main window, and returns TRUE. Any other message: FALSE.
BOOL AfxHandleHelpKey(MSG* pMsg);
void AfxPostQuitMessage(int nExitCode);
// No message of any kind waits for the calling thread (a WM_QUIT may).
BOOL AfxIsQueueEmpty();
// The message the calling thread's pump retrieved last.
const MSG* AfxGetCurrentMessage();
void AfxLockTempMaps();
BOOL AfxUnlockTempMaps(BOOL bDeleteTemps = TRUE);
