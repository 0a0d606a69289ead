// Worker threads and the message pump. A worker's object belongs to its thread: it is
// deleted when the thread function returns (m_bAutoDelete), so the starter must not
// touch it after AfxBeginThread returns unless it cleared m_bAutoDelete while the thread
// was suspended.
#include "platform/mfc/WinThread.h"

#include "platform/mfc/Exception.h"
#include "platform/mfc/HandleMap.h"
#include "platform/mfc/ThreadState.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/Wnd.h"

#include <afxres.h>

using platform::mfc::CurrentThreadState;

namespace {

const HANDLE kCurrentThreadPseudoHandle = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

DWORD WINAPI ThreadEntry(LPVOID parameter)
{
    auto* thread = static_cast<CWinThread*>(parameter);
    CurrentThreadState().thread = thread;
    UINT code = static_cast<UINT>(-1);
    try {
        if (thread->m_pfnThreadProc != nullptr)
            code = thread->m_pfnThreadProc(thread->m_pThreadParams);
        else if (thread->InitInstance())
            code = static_cast<UINT>(thread->Run());
        else
            code = static_cast<UINT>(thread->ExitInstance());
    } catch (CException* e) {
        e->Delete();
    }
    platform::mfc::DeleteAllTemporaries();
    CurrentThreadState().thread = nullptr;
    thread->Delete();
    return code;
}

BOOL DefaultPreTranslate(MSG* pMsg)
{
    if (CWnd::WalkPreTranslateTree(nullptr, pMsg))
        return TRUE;
    return AfxHandleHelpKey(pMsg);
}

BOOL PumpInto(MSG* msg, CWinThread* thread)
{
    if (!::GetMessageA(msg, nullptr, 0, 0))
        return FALSE;
    AfxLockTempMaps();
    BOOL taken = thread != nullptr ? thread->PreTranslateMessage(msg) : DefaultPreTranslate(msg);
    if (!taken) {
        ::TranslateMessage(msg);
        ::DispatchMessageA(msg);
    }
    AfxUnlockTempMaps(FALSE);
    return TRUE;
}

}  // namespace

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pThreadParams(pParam), m_pfnThreadProc(pfnThreadProc)
{
}

CWinThread::~CWinThread()
{
    if (m_hThread != nullptr && m_hThread != kCurrentThreadPseudoHandle)
        ::CloseHandle(m_hThread);
    if (CurrentThreadState().thread == this)
        CurrentThreadState().thread = nullptr;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize,
                              LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    m_hThread = ::CreateThread(lpSecurityAttrs, nStackSize, ThreadEntry, this,
                               dwCreateFlags | CREATE_SUSPENDED, &m_nThreadID);
    if (m_hThread == nullptr)
        return FALSE;
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        ResumeThread();
    return TRUE;
}

DWORD CWinThread::ResumeThread()
{
    return ::ResumeThread(m_hThread);
}

BOOL CWinThread::SetThreadPriority(int nPriority)
{
    return ::SetThreadPriority(m_hThread, nPriority);
}

int CWinThread::GetThreadPriority()
{
    return ::GetThreadPriority(m_hThread);
}

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostThreadMessageA(m_nThreadID, message, wParam, lParam);
}

BOOL CWinThread::InitInstance()
{
    return FALSE;
}

int CWinThread::ExitInstance()
{
    return m_msgCur.message == WM_QUIT ? static_cast<int>(m_msgCur.wParam) : 0;
}

int CWinThread::Run()
{
    for (;;) {
        if (AfxIsQueueEmpty())
            for (LONG count = 0; OnIdle(count); ++count) {
            }
        if (!PumpMessage())
            return ExitInstance();
    }
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg)
{
    return DefaultPreTranslate(pMsg);
}

BOOL CWinThread::PumpMessage()
{
    return PumpInto(&m_msgCur, this);
}

BOOL CWinThread::OnIdle(LONG)
{
    if (platform::mfc::TempMapLockCount() == 0)
        platform::mfc::DeleteAllTemporaries();
    return FALSE;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg)
{
    return pMsg->message != WM_PAINT && pMsg->message != 0x0118;
}

CWnd* CWinThread::GetMainWnd()
{
    if (m_pMainWnd != nullptr)
        return m_pMainWnd;
    CWinApp* app = AfxGetApp();
    return app != nullptr && app != this ? app->m_pMainWnd : nullptr;
}

void CWinThread::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority,
                           UINT nStackSize, DWORD dwCreateFlags,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    auto* thread = new CWinThread(pfnThreadProc, pParam);
    if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        thread->Delete();
        return nullptr;
    }
    thread->SetThreadPriority(nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        thread->ResumeThread();  // from here on the object belongs to the new thread
    return thread;
}

void AfxEndThread(UINT nExitCode, BOOL bDelete)
{
    CWinThread* thread = CurrentThreadState().thread;
    platform::mfc::DeleteAllTemporaries();
    CurrentThreadState().thread = nullptr;
    if (thread != nullptr && bDelete)
        thread->Delete();
    ::ExitThread(nExitCode);
    __builtin_unreachable();  // ExitThread does not return
}

CWinThread* AfxGetThread()
{
    if (CWinThread* thread = CurrentThreadState().thread)
        return thread;
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->m_nThreadID == ::GetCurrentThreadId() ? app : nullptr;
}

BOOL AfxPumpMessage()
{
    CWinThread* thread = AfxGetThread();
    return thread != nullptr ? thread->PumpMessage()
                             : PumpInto(&CurrentThreadState().pumpMsg, nullptr);
}

BOOL AfxPreTranslateMessage(MSG* pMsg)
{
    CWinThread* thread = AfxGetThread();
    return thread != nullptr ? thread->PreTranslateMessage(pMsg) : DefaultPreTranslate(pMsg);
}

void AfxPostQuitMessage(int nExitCode)
{
    ::PostQuitMessage(nExitCode);
}

const MSG* AfxGetCurrentMessage()
{
    CWinThread* thread = AfxGetThread();
    return thread != nullptr ? &thread->m_msgCur : &CurrentThreadState().pumpMsg;
}

BOOL AfxHandleHelpKey(MSG* pMsg)
{
    if (pMsg->hwnd == nullptr || !AfxIsHelpKey(pMsg))
        return FALSE;
    CWnd* target = AfxGetMainWnd();
    HWND hWndTarget = target != nullptr ? target->m_hWnd : nullptr;
    if (hWndTarget == nullptr || !::IsWindow(hWndTarget))
        hWndTarget = ::GetAncestor(pMsg->hwnd, GA_ROOT);
    ::SendMessageA(hWndTarget, WM_COMMAND, ID_HELP, 0);
    return TRUE;
}

// The queue's state without taking anything: user32 translates raw input when a message
// is peeked, so a peek that leaves the input queued would count a click twice (a double
// click out of one click).
BOOL AfxIsQueueEmpty()
{
    return HIWORD(::GetQueueStatus(QS_ALLINPUT)) == 0;
}
