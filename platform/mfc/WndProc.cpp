// The window procedure of the class library: AfxWndProc finds the window's object (or
// attaches the one CreateEx is creating), AfxCallWndProc keeps the current message and
// reports exceptions, OnWndMsg looks the message up in the message map and calls the
// handler with its parameters unpacked. Commands and notifications from controls go
// first to the control's own object (reflection) and then through OnCmdMsg; colour and
// owner-draw requests go to the parent's handler, whose default reflects them. Also the
// PreTranslateMessage walk and the default message handlers.
#include "platform/mfc/Wnd.h"

#include "platform/mfc/CmdUI.h"
#include "platform/mfc/DC.h"
#include "platform/mfc/Menu.h"
#include "platform/mfc/Exception.h"
#include "platform/mfc/HandleMap.h"
#include "platform/mfc/ThreadState.h"
#include "platform/mfc/WinApp.h"

using platform::mfc::CurrentThreadState;

namespace {

// Records whether an update handler disabled a menu or accelerator command.
class CTestCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn) override
    {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int) override {}
    void SetRadio(BOOL) override {}
    void SetText(LPCTSTR) override {}

    BOOL m_bEnabled = TRUE;
};

bool IsControlColor(UINT message)
{
    return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}

// The map entry for a window message (or a reflected one) in the class chain.
const AFX_MSGMAP_ENTRY* FindWindowMessageEntry(const AFX_MSGMAP* map, UINT message)
{
    for (; map != nullptr; map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
            if (message >= WM_REGISTERED_MESSAGE_MARK) {
                if (e->nMessage == WM_REGISTERED_MESSAGE_MARK &&
                    *reinterpret_cast<const UINT*>(e->nSig) == message)
                    return e;
            } else if (e->nMessage == message && e->nID == 0 && e->nCode == 0) {
                return e;
            }
        }
    return nullptr;
}

template <typename Fn> Fn Handler(const AFX_MSGMAP_ENTRY* e)
{
    return AfxPmsgAs<Fn>(e->pfn);
}

CPoint PointOf(LPARAM lParam)
{
    return CPoint(lParam);
}

CWnd* WndOf(WPARAM handle)
{
    return CWnd::FromHandle(reinterpret_cast<HWND>(handle));
}

LRESULT DispatchWindowMessage(CWnd* w, const AFX_MSGMAP_ENTRY* e, UINT message, WPARAM wParam,
                              LPARAM lParam)
{
    if (e->nMessage == WM_REGISTERED_MESSAGE_MARK)
        return (w->*Handler<LRESULT (CWnd::*)(WPARAM, LPARAM)>(e))(wParam, lParam);
    UINT low = LOWORD(lParam), high = HIWORD(lParam);
    switch (e->nSig) {
    case AfxSig_v_v: (w->*Handler<void (CWnd::*)()>(e))(); return 0;
    case AfxSig_b_v: return (w->*Handler<BOOL (CWnd::*)()>(e))();
    case AfxSig_l_v: return (w->*Handler<LRESULT (CWnd::*)()>(e))();
    case AfxSig_u_v: return (w->*Handler<UINT (CWnd::*)()>(e))();
    case AfxSig_h_v: return reinterpret_cast<LRESULT>((w->*Handler<HCURSOR (CWnd::*)()>(e))());
    case AfxSig_l_w_l: return (w->*Handler<LRESULT (CWnd::*)(WPARAM, LPARAM)>(e))(wParam, lParam);
    case AfxSig_i_cs:
        return (w->*Handler<int (CWnd::*)(LPCREATESTRUCT)>(e))(
            reinterpret_cast<LPCREATESTRUCT>(lParam));
    case AfxSig_b_cs:
        return (w->*Handler<BOOL (CWnd::*)(LPCREATESTRUCT)>(e))(
            reinterpret_cast<LPCREATESTRUCT>(lParam));
    case AfxSig_b_D:
        return (w->*Handler<BOOL (CWnd::*)(CDC*)>(e))(
            CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
    case AfxSig_v_u_ii:
        (w->*Handler<void (CWnd::*)(UINT, int, int)>(e))(static_cast<UINT>(wParam), low, high);
        return 0;
    case AfxSig_v_ii:
        (w->*Handler<void (CWnd::*)(int, int)>(e))(static_cast<short>(low),
                                                   static_cast<short>(high));
        return 0;
    case AfxSig_v_b: (w->*Handler<void (CWnd::*)(BOOL)>(e))(static_cast<BOOL>(wParam)); return 0;
    case AfxSig_v_b_u:
        (w->*Handler<void (CWnd::*)(BOOL, UINT)>(e))(static_cast<BOOL>(wParam),
                                                     static_cast<UINT>(lParam));
        return 0;
    case AfxSig_v_b_h:
        (w->*Handler<void (CWnd::*)(BOOL, DWORD)>(e))(static_cast<BOOL>(wParam),
                                                      static_cast<DWORD>(lParam));
        return 0;
    case AfxSig_v_u_W_b:
        (w->*Handler<void (CWnd::*)(UINT, CWnd*, BOOL)>(e))(LOWORD(wParam), WndOf(lParam),
                                                            HIWORD(wParam));
        return 0;
    case AfxSig_v_W_w: (w->*Handler<void (CWnd::*)(CWnd*)>(e))(WndOf(wParam)); return 0;
    case AfxSig_v_W_l: (w->*Handler<void (CWnd::*)(CWnd*)>(e))(WndOf(lParam)); return 0;
    case AfxSig_v_up: (w->*Handler<void (CWnd::*)(UINT_PTR)>(e))(wParam); return 0;
    case AfxSig_v_u_l:
        (w->*Handler<void (CWnd::*)(UINT, LPARAM)>(e))(static_cast<UINT>(wParam), lParam);
        return 0;
    case AfxSig_v_M:
        (w->*Handler<void (CWnd::*)(CMenu*)>(e))(
            CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)));
        return 0;
    case AfxSig_v_M_u_b:
        (w->*Handler<void (CWnd::*)(CMenu*, UINT, BOOL)>(e))(
            CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)), low, high);
        return 0;
    case AfxSig_v_hdrop:
        (w->*Handler<void (CWnd::*)(HDROP)>(e))(reinterpret_cast<HDROP>(wParam));
        return 0;
    case AfxSig_b_W_cds:
        return (w->*Handler<BOOL (CWnd::*)(CWnd*, COPYDATASTRUCT*)>(e))(
            WndOf(wParam), reinterpret_cast<COPYDATASTRUCT*>(lParam));
    case AfxSig_v_u_s:
        (w->*Handler<void (CWnd::*)(UINT, LPCTSTR)>(e))(static_cast<UINT>(wParam),
                                                        reinterpret_cast<LPCTSTR>(lParam));
        return 0;
    case AfxSig_hbr_D_W_u:
        return reinterpret_cast<LRESULT>((w->*Handler<HBRUSH (CWnd::*)(CDC*, CWnd*, UINT)>(e))(
            CDC::FromHandle(reinterpret_cast<HDC>(wParam)), WndOf(lParam),
            message - WM_CTLCOLORMSGBOX));
    case AfxSig_v_i_dis:
        (w->*Handler<void (CWnd::*)(int, LPDRAWITEMSTRUCT)>(e))(
            static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        return TRUE;
    case AfxSig_v_i_mis:
        (w->*Handler<void (CWnd::*)(int, LPMEASUREITEMSTRUCT)>(e))(
            static_cast<int>(wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        return TRUE;
    case AfxSig_b_W_uu:
        return (w->*Handler<BOOL (CWnd::*)(CWnd*, UINT, UINT)>(e))(WndOf(wParam), low, high);
    case AfxSig_i_W_uu:
        return (w->*Handler<int (CWnd::*)(CWnd*, UINT, UINT)>(e))(WndOf(wParam), low, high);
    case AfxSig_v_u_p:
        (w->*Handler<void (CWnd::*)(UINT, CPoint)>(e))(static_cast<UINT>(wParam), PointOf(lParam));
        return 0;
    case AfxSig_b_u_s_p:
        return (w->*Handler<BOOL (CWnd::*)(UINT, short, CPoint)>(e))(
            LOWORD(wParam), static_cast<short>(HIWORD(wParam)), PointOf(lParam));
    case AfxSig_v_uuu:
        (w->*Handler<void (CWnd::*)(UINT, UINT, UINT)>(e))(static_cast<UINT>(wParam), low, high);
        return 0;
    case AfxSig_l_p: return (w->*Handler<LRESULT (CWnd::*)(CPoint)>(e))(PointOf(lParam));
    case AfxSig_v_W_p:
        (w->*Handler<void (CWnd::*)(CWnd*, CPoint)>(e))(WndOf(wParam), PointOf(lParam));
        return 0;
    case AfxSig_v_mmi:
        (w->*Handler<void (CWnd::*)(MINMAXINFO*)>(e))(reinterpret_cast<MINMAXINFO*>(lParam));
        return 0;
    case AfxSig_v_wp:
        (w->*Handler<void (CWnd::*)(WINDOWPOS*)>(e))(reinterpret_cast<WINDOWPOS*>(lParam));
        return 0;
    default: ASSERT(!"a window-message entry with a command signature"); return 0;
    }
}

// Hands a notification to the child's object; TRUE when the child handled it.
BOOL ReflectTo(HWND hWndChild, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    CWnd* child = CWnd::FromHandlePermanent(hWndChild);
    if (child == nullptr)
        return FALSE;
    LRESULT ignored = 0;
    return child->OnChildNotify(message, wParam, lParam, pResult != nullptr ? pResult : &ignored);
}

LRESULT ReportWndProcException(CException* e, HWND hWnd, UINT nMsg)
{
    if (!e->IsKindOf(RUNTIME_CLASS(CUserException)))
        e->ReportError();
    e->Delete();
    if (nMsg == WM_CREATE)
        return -1;  // the window is not created
    if (nMsg == WM_PAINT)
        ::ValidateRect(hWnd, nullptr);
    return 0;
}

}  // namespace

LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    platform::mfc::ThreadState& state = CurrentThreadState();
    MSG saved = state.lastSentMsg;
    state.lastSentMsg = MSG{hWnd, nMsg, wParam, lParam, 0, {}};
    AfxLockTempMaps();
    LRESULT lResult = 0;
    try {
        lResult = pWnd->WindowProc(nMsg, wParam, lParam);
    } catch (CException* e) {
        lResult = ReportWndProcException(e, hWnd, nMsg);
    }
    // A handler of WM_NCDESTROY that did not call the default still lets the object go.
    if (nMsg == WM_NCDESTROY && CWnd::FromHandlePermanent(hWnd) == pWnd) {
        pWnd->Detach();
        pWnd->PostNcDestroy();
    }
    AfxUnlockTempMaps(FALSE);
    state.lastSentMsg = saved;
    return lResult;
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (pWnd == nullptr) {
        // The first message of a framework-class window that CreateEx is making.
        platform::mfc::ThreadState& state = CurrentThreadState();
        pWnd = state.pendingCreate;
        if (pWnd == nullptr || !pWnd->Attach(hWnd))
            return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
        state.pendingCreate = nullptr;
        pWnd->m_pfnSuper = ::DefWindowProcA;
        pWnd->PreSubclassWindow();
    }
    return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

BOOL AfxIsHelpKey(const MSG* pMsg)
{
    return pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F1 && ::GetKeyState(VK_SHIFT) >= 0 &&
           ::GetKeyState(VK_CONTROL) >= 0 && ::GetKeyState(VK_MENU) >= 0;
}

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_NCDESTROY()
ON_WM_CTLCOLOR()
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    if (!OnWndMsg(message, wParam, lParam, &lResult))
        lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper != nullptr)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    const MSG& current = CurrentThreadState().lastSentMsg;
    return DefWindowProc(current.message, current.wParam, current.lParam);
}

const MSG* CWnd::GetCurrentMessage()
{
    return &CurrentThreadState().lastSentMsg;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT lResult = 0;
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        lResult = 1;
    } else if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header == nullptr || header->hwndFrom == nullptr || !OnNotify(wParam, lParam, &lResult))
            return FALSE;
    } else {
        const AFX_MSGMAP_ENTRY* entry = FindWindowMessageEntry(
            GetMessageMap(), IsControlColor(message) ? WM_CTLCOLOR : message);
        if (entry == nullptr)
            return FALSE;
        lResult = DispatchWindowMessage(this, entry, message, wParam, lParam);
    }
    if (pResult != nullptr)
        *pResult = lResult;
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(wParam);
    HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
    int nCode = HIWORD(wParam);
    if (hWndCtrl == nullptr) {
        // A menu or accelerator command: one that its update handler disables is not run.
        if (nID == 0)
            return FALSE;
        CTestCmdUI state;
        state.m_nID = nID;
        OnCmdMsg(nID, static_cast<int>(CN_UPDATE_COMMAND_UI), &state, nullptr);
        if (!state.m_bEnabled)
            return TRUE;
        nCode = CN_COMMAND;
    } else {
        if (CurrentThreadState().lockoutNotifyWindow == m_hWnd)
            return TRUE;  // data exchange is setting the controls
        if (ReflectTo(hWndCtrl, WM_COMMAND, wParam, lParam, nullptr))
            return TRUE;
        if (nID == 0)
            return FALSE;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    HWND hWndCtrl = header->hwndFrom;
    if (CurrentThreadState().lockoutNotifyWindow == m_hWnd)
        return TRUE;
    if (ReflectTo(hWndCtrl, WM_NOTIFY, wParam, lParam, pResult))
        return TRUE;
    AFX_NOTIFY notify{pResult, header};
    UINT nID = static_cast<UINT>(::GetDlgCtrlID(hWndCtrl));
    return OnCmdMsg(nID, MAKELONG(header->code, WM_NOTIFY), &notify, nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT ignored = 0;
    if (pResult == nullptr)
        pResult = &ignored;
    if (message == WM_COMMAND) {
        if (!OnCmdMsg(0, MAKELONG(HIWORD(wParam), WM_REFLECT_BASE + WM_COMMAND), nullptr, nullptr))
            return FALSE;
        *pResult = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        AFX_NOTIFY notify{pResult, header};
        return OnCmdMsg(0, MAKELONG(header->code, WM_REFLECT_BASE + WM_NOTIFY), &notify, nullptr);
    }
    UINT reflected = IsControlColor(message) ? WM_CTLCOLOR : message;
    if (reflected != WM_CTLCOLOR && reflected != WM_DRAWITEM && reflected != WM_MEASUREITEM)
        return FALSE;
    const AFX_MSGMAP_ENTRY* entry =
        FindWindowMessageEntry(GetMessageMap(), WM_REFLECT_BASE + reflected);
    if (entry == nullptr)
        return FALSE;
    if (reflected == WM_CTLCOLOR) {
        HBRUSH brush = (this->*Handler<HBRUSH (CWnd::*)(CDC*, UINT)>(entry))(
            CDC::FromHandle(reinterpret_cast<HDC>(wParam)), message - WM_CTLCOLORMSGBOX);
        if (brush == nullptr)
            return FALSE;  // the parent gives the colours after all
        *pResult = reinterpret_cast<LRESULT>(brush);
        return TRUE;
    }
    if (reflected == WM_DRAWITEM)
        (this->*Handler<void (CWnd::*)(LPDRAWITEMSTRUCT)>(entry))(
            reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    else
        (this->*Handler<void (CWnd::*)(LPMEASUREITEMSTRUCT)>(entry))(
            reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    *pResult = TRUE;
    return TRUE;
}

BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult)
{
    const MSG& current = CurrentThreadState().lastSentMsg;
    return ReflectTo(hWndChild, current.message, current.wParam, current.lParam, pResult);
}

BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult)
{
    const MSG& current = CurrentThreadState().lastSentMsg;
    LRESULT ignored = 0;
    return OnChildNotify(current.message, current.wParam, current.lParam,
                         pResult != nullptr ? pResult : &ignored);
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg)
{
    for (HWND hWnd = pMsg->hwnd; hWnd != nullptr;) {
        bool child = (::GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD) != 0;
        HWND parent = child ? ::GetParent(hWnd) : nullptr;
        if (CWnd* pWnd = FromHandlePermanent(hWnd);
            pWnd != nullptr && pWnd->PreTranslateMessage(pMsg))
            return TRUE;
        if (hWnd == hWndStop || !::IsWindow(hWnd))
            break;
        hWnd = parent;
    }
    return FALSE;
}

// ---- Default handlers ----

int CWnd::OnCreate(LPCREATESTRUCT)
{
    return static_cast<int>(Default());
}
BOOL CWnd::OnNcCreate(LPCREATESTRUCT)
{
    return static_cast<BOOL>(Default());
}
void CWnd::OnDestroy()
{
    Default();
}

void CWnd::OnNcDestroy()
{
    // The end of a thread's main window ends the thread's message loop.
    CWinThread* thread = AfxGetThread();
    if (thread != nullptr && thread->m_pMainWnd == this) {
        ::PostQuitMessage(0);
        thread->m_pMainWnd = nullptr;
    }
    Default();
    Detach();
    PostNcDestroy();
}

void CWnd::OnClose()
{
    Default();
}
void CWnd::OnPaint()
{
    Default();
}
void CWnd::OnNcPaint()
{
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*)
{
    return static_cast<BOOL>(Default());
}
void CWnd::OnSize(UINT, int, int)
{
    Default();
}
void CWnd::OnMove(int, int)
{
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT)
{
    Default();
}
void CWnd::OnEnable(BOOL)
{
    Default();
}
void CWnd::OnActivate(UINT, CWnd*, BOOL)
{
    Default();
}
void CWnd::OnActivateApp(BOOL, DWORD)
{
    Default();
}
void CWnd::OnSetFocus(CWnd*)
{
    Default();
}
void CWnd::OnKillFocus(CWnd*)
{
    Default();
}
void CWnd::OnCaptureChanged(CWnd*)
{
    Default();
}
void CWnd::OnTimer(UINT_PTR)
{
    Default();
}
void CWnd::OnSysCommand(UINT, LPARAM)
{
    Default();
}
void CWnd::OnInitMenu(CMenu*)
{
    Default();
}
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL)
{
    Default();
}
void CWnd::OnDropFiles(HDROP)
{
    Default();
}
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*)
{
    return static_cast<BOOL>(Default());
}
BOOL CWnd::OnQueryEndSession()
{
    return static_cast<BOOL>(Default());
}
void CWnd::OnEndSession(BOOL)
{
    Default();
}
HCURSOR CWnd::OnQueryDragIcon()
{
    return reinterpret_cast<HCURSOR>(Default());
}
void CWnd::OnSettingChange(UINT, LPCTSTR)
{
    Default();
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT)
{
    LRESULT lResult = 0;
    if (pWnd != nullptr && ReflectLastMsg(pWnd->m_hWnd, &lResult))
        return reinterpret_cast<HBRUSH>(lResult);
    return reinterpret_cast<HBRUSH>(Default());
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    if (lpDrawItemStruct->CtlType == ODT_MENU) {
        if (CMenu* menu =
                CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(lpDrawItemStruct->hwndItem))) {
            menu->DrawItem(lpDrawItemStruct);
            return;
        }
    } else if (ReflectLastMsg(lpDrawItemStruct->hwndItem)) {
        return;
    }
    Default();
}

void CWnd::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    if (lpMeasureItemStruct->CtlType != ODT_MENU) {
        HWND hWndChild = ::GetDlgItem(m_hWnd, nIDCtl);
        if (hWndChild != nullptr && ReflectLastMsg(hWndChild))
            return;
    }
    Default();
}

BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT)
{
    return static_cast<BOOL>(Default());
}
int CWnd::OnMouseActivate(CWnd*, UINT, UINT)
{
    return static_cast<int>(Default());
}
void CWnd::OnMouseMove(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonDblClk(UINT, CPoint)
{
    Default();
}
void CWnd::OnMButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnMButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnNcMouseMove(UINT, CPoint)
{
    Default();
}
void CWnd::OnNcLButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnNcLButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnNcLButtonDblClk(UINT, CPoint)
{
    Default();
}
BOOL CWnd::OnMouseWheel(UINT, short, CPoint)
{
    return static_cast<BOOL>(Default());
}
void CWnd::OnKeyDown(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnChar(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnSysKeyDown(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnSysKeyUp(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnSysChar(UINT, UINT, UINT)
{
    Default();
}
LRESULT CWnd::OnNcHitTest(CPoint)
{
    return Default();
}
UINT CWnd::OnGetDlgCode()
{
    return static_cast<UINT>(Default());
}
void CWnd::OnGetMinMaxInfo(MINMAXINFO*)
{
    Default();
}
void CWnd::OnContextMenu(CWnd*, CPoint)
{
    Default();
}
void CWnd::OnWindowPosChanging(WINDOWPOS*)
{
    Default();
}
void CWnd::OnWindowPosChanged(WINDOWPOS*)
{
    Default();
}
LRESULT CWnd::OnThemeChanged()
{
    return Default();
}
void CWnd::OnCancelMode()
{
    Default();
}
