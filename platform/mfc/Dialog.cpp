// CDialog. The dialog manager of user32 makes the window from the template and calls
// AfxDlgProc; its first call attaches the object and subclasses the window with
// AfxWndProc, so from WM_INITDIALOG on every message passes the object's message map
// first and the dialog manager's default processing after.
#include "platform/mfc/Dialog.h"

#include "platform/mfc/Module.h"
#include "platform/mfc/ThreadState.h"
#include "platform/mfc/WinApp.h"

using platform::mfc::CurrentThreadState;

namespace {

CDialog* AttachPendingDialog(HWND hWnd)
{
    platform::mfc::ThreadState& state = CurrentThreadState();
    auto* dialog = static_cast<CDialog*>(state.pendingDialog);
    if (dialog == nullptr || dialog->m_hWnd != nullptr || !dialog->SubclassWindow(hWnd))
        return nullptr;
    state.pendingDialog = nullptr;
    return dialog;
}

bool IsInput(UINT message)
{
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

}  // namespace

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
    if (wnd == nullptr)
        wnd = AttachPendingDialog(hWnd);
    if (message != WM_INITDIALOG)
        return FALSE;
    auto* dialog = DYNAMIC_DOWNCAST(CDialog, wnd);
    if (dialog == nullptr)
        return TRUE;
    return AfxCallWndProc(dialog, hWnd, WM_INITDIALOG, wParam, lParam);
}

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)),
      m_pParentWnd(pParentWnd)
{
}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd)
{
    if (IS_INTRESOURCE(lpszTemplateName))
        m_nIDHelp = LOWORD(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
}

CDialog::~CDialog()
{
    if (m_hWnd != nullptr)
        DestroyWindow();
}

BOOL CDialog::CreateDialogWindow(HWND hWndParent)
{
    platform::mfc::ThreadState& state = CurrentThreadState();
    CWnd* outer = state.pendingDialog;
    state.pendingDialog = this;
    HWND hWnd = m_lpDialogTemplate != nullptr
                    ? ::CreateDialogIndirectParamA(AfxGetResourceHandle(), m_lpDialogTemplate,
                                                   hWndParent, AfxDlgProc, 0)
                    : ::CreateDialogParamA(AfxGetResourceHandle(), m_lpszTemplateName, hWndParent,
                                           AfxDlgProc, 0);
    state.pendingDialog = outer;
    if (hWnd == nullptr) {
        if (m_hWnd != nullptr)
            Detach();
        return FALSE;
    }
    if (m_hWnd == nullptr)  // a template whose dialog procedure never ran
        return SubclassWindow(hWnd);
    return m_hWnd == hWnd;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd);
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
{
    m_lpszTemplateName = lpszTemplateName;
    m_lpDialogTemplate = nullptr;
    if (IS_INTRESOURCE(lpszTemplateName) && m_nIDHelp == 0)
        m_nIDHelp = LOWORD(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
    m_pParentWnd = pParentWnd;
    CWnd* parent = pParentWnd != nullptr ? pParentWnd : AfxGetMainWnd();
    return CreateDialogWindow(parent != nullptr ? parent->m_hWnd : nullptr);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd)
{
    m_lpDialogTemplate = lpDialogTemplate;
    m_pParentWnd = pParentWnd;
    CWnd* parent = pParentWnd != nullptr ? pParentWnd : AfxGetMainWnd();
    return CreateDialogWindow(parent != nullptr ? parent->m_hWnd : nullptr);
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd)
{
    m_lpDialogTemplate = lpDialogTemplate;
    m_pParentWnd = pParentWnd;
    return lpDialogTemplate != nullptr;
}

HWND CDialog::PreModal()
{
    CWnd* owner = CWnd::GetSafeOwner(m_pParentWnd, nullptr);
    return owner != nullptr ? owner->m_hWnd : nullptr;
}

void CDialog::PostModal() {}

INT_PTR CDialog::DoModal()
{
    HWND hWndParent = PreModal();
    bool enableParent = false;
    if (hWndParent != nullptr && ::IsWindowEnabled(hWndParent)) {
        ::EnableWindow(hWndParent, FALSE);
        enableParent = true;
    }
    m_nModalResult = -1;
    m_nFlags |= WF_CONTINUEMODAL;  // EndDialog during OnInitDialog ends the run before it starts
    try {
        if (CreateDialogWindow(hWndParent)) {
            if (m_nFlags & WF_CONTINUEMODAL)
                RunModalLoop(MLF_SHOWONIDLE);
            if (m_hWnd != nullptr)
                SetWindowPos(nullptr, 0, 0, 0, 0,
                             SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE |
                                 SWP_NOZORDER);
        }
    } catch (CException* e) {
        e->Delete();
        m_nModalResult = -1;
    }
    m_nFlags &= ~(WF_CONTINUEMODAL | WF_MODALLOOP);
    if (enableParent)
        ::EnableWindow(hWndParent, TRUE);
    if (hWndParent != nullptr && (::GetActiveWindow() == m_hWnd || ::GetActiveWindow() == nullptr))
        ::SetActiveWindow(hWndParent);
    DestroyWindow();
    PostModal();
    return m_nModalResult;
}

void CDialog::EndDialog(int nResult)
{
    if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL))
        EndModalLoop(nResult);
    ::EndDialog(m_hWnd, nResult);
}

// A top-level dialog that its initialisation neither showed nor moved, with no owner or
// an owner disabled for its modal run, is centred over that owner (or the work area).
static void CentreUnplacedDialog(CWnd* dialog, const CRect& before, bool visibleBefore)
{
    if (visibleBefore || (dialog->GetStyle() & (WS_VISIBLE | WS_CHILD)))
        return;
    CRect after;
    dialog->GetWindowRect(&after);
    if (after.left != before.left || after.top != before.top)
        return;
    HWND owner = ::GetWindow(dialog->m_hWnd, GW_OWNER);
    if (owner != nullptr && ::IsWindowEnabled(owner))
        return;
    dialog->CenterWindow();
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM)
{
    CRect before;
    GetWindowRect(&before);
    bool visibleBefore = (GetStyle() & WS_VISIBLE) != 0;
    ExecuteDlgInit(m_lpszTemplateName);
    LRESULT result = OnInitDialog();
    if (m_hWnd != nullptr)
        CentreUnplacedDialog(this, before, visibleBefore);
    return result;
}

BOOL CDialog::OnInitDialog()
{
    if (!UpdateData(FALSE)) {
        EndDialog(-1);
        return FALSE;
    }
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;  // the exchange has shown its message and left the focus on the control
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    if (!IsInput(pMsg->message) || m_hWnd == nullptr)
        return FALSE;
    if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd))
        return FALSE;
    if (AfxHandleHelpKey(pMsg))
        return TRUE;
    return ::IsDialogMessageA(m_hWnd, pMsg);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // Commands and their updates go on to the owner's object, then to the application.
    if (nCode != CN_COMMAND && static_cast<UINT>(nCode) != CN_UPDATE_COMMAND_UI)
        return FALSE;
    HWND hWndOwner = m_hWnd != nullptr ? ::GetWindow(m_hWnd, GW_OWNER) : nullptr;
    if (CWnd* owner = CWnd::FromHandlePermanent(hWndOwner); owner != nullptr && owner != this)
        if (owner->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CDialog::NextDlgCtrl() const
{
    ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0);
}

void CDialog::PrevDlgCtrl() const
{
    ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0);
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl)
{
    ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->m_hWnd), 1);
}

void CDialog::SetDefID(UINT nID)
{
    ::SendMessageA(m_hWnd, DM_SETDEFID, nID, 0);
}

DWORD CDialog::GetDefID() const
{
    return static_cast<DWORD>(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0));
}

void CDialog::MapDialogRect(LPRECT lpRect) const
{
    ::MapDialogRect(m_hWnd, lpRect);
}
