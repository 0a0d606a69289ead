// CWnd's modal loop and its dialog initialisation data. The loop pumps the thread's
// messages through the class library's pump (PreTranslateMessage first) until
// EndModalLoop clears the continue flag; when the queue runs empty it shows the window
// the first time (MLF_SHOWONIDLE) and gives the thread its idle time. WM_QUIT ends the
// loop with -1 and is posted again for the loop outside; so does the end of the window
// (the end of a main window posts WM_QUIT too).
#include "platform/mfc/Wnd.h"

#include "platform/mfc/Module.h"
#include "platform/mfc/WinThread.h"

#include "platform/user32/Resources.h"

#include <cstring>
#include <string>

namespace {

const LPCSTR kDialogInitType = MAKEINTRESOURCE(240);
// The list and combo box messages a dialog's initialisation data names, in their old
// numbering (WM_USER + 1 and + 3).
constexpr WORD kInitListAddString = 0x0401;
constexpr WORD kInitComboAddString = 0x0403;
constexpr UINT kListBoxAddString = 0x0180;

void GiveIdleTime()
{
    if (CWinThread* thread = AfxGetThread()) {
        for (LONG count = 0; thread->OnIdle(count); ++count) {
        }
    }
}

// Runs the records of the data: control id, message, data length and the data (a
// string and its terminator), up to a zero id or the end of the data.
BOOL RunDialogInit(HWND hWnd, const BYTE* data, DWORD size)
{
    DWORD at = 0;
    while (at + 2 <= size) {
        WORD id, message;
        DWORD length;
        memcpy(&id, data + at, 2);
        if (id == 0)
            return TRUE;
        if (at + 8 > size)
            return FALSE;
        memcpy(&message, data + at + 2, 2);
        memcpy(&length, data + at + 4, 4);
        at += 8;
        if (length > size - at)
            return FALSE;
        std::string text(reinterpret_cast<const char*>(data + at), length);
        text.resize(strnlen(text.c_str(), text.size()));
        if (message == kInitComboAddString || message == kInitListAddString) {
            UINT add = message == kInitComboAddString ? CB_ADDSTRING : kListBoxAddString;
            if (::SendDlgItemMessageA(hWnd, id, add, 0, reinterpret_cast<LPARAM>(text.c_str())) < 0)
                return FALSE;
        }
        at += length;
    }
    return TRUE;
}

}  // namespace

int CWnd::RunModalLoop(DWORD dwFlags)
{
    bool showOnIdle = (dwFlags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
    m_nFlags |= WF_MODALLOOP | WF_CONTINUEMODAL;
    while (ContinueModal() && ::IsWindow(m_hWnd)) {
        if (AfxIsQueueEmpty()) {
            if (showOnIdle) {
                ShowWindow(SW_SHOWNORMAL);
                UpdateWindow();
                showOnIdle = false;
                continue;
            }
            GiveIdleTime();
            if (!ContinueModal())
                break;
        }
        if (!AfxPumpMessage()) {
            AfxPostQuitMessage(static_cast<int>(AfxGetCurrentMessage()->wParam));
            m_nModalResult = -1;
            break;
        }
    }
    m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
    return m_nModalResult;
}

BOOL CWnd::ContinueModal()
{
    return (m_nFlags & WF_CONTINUEMODAL) != 0;
}

void CWnd::EndModalLoop(int nResult)
{
    m_nModalResult = nResult;
    if (m_nFlags & WF_CONTINUEMODAL) {
        m_nFlags &= ~WF_CONTINUEMODAL;
        PostMessage(WM_NULL);  // wakes the loop if it waits for a message
    }
}

BOOL CWnd::ExecuteDlgInit(LPCTSTR lpszResourceName)
{
    if (lpszResourceName == nullptr)
        return TRUE;
    DWORD size = 0;
    const void* data = platform::FindResourceData(AfxGetResourceHandle(), lpszResourceName,
                                                  kDialogInitType, &size);
    if (data == nullptr)
        return TRUE;  // no initialisation data for this template
    return RunDialogInit(m_hWnd, static_cast<const BYTE*>(data), size);
}

BOOL CWnd::ExecuteDlgInit(LPVOID lpResource)
{
    if (lpResource == nullptr)
        return TRUE;
    return RunDialogInit(m_hWnd, static_cast<const BYTE*>(lpResource), 0xFFFFFFFF);
}
