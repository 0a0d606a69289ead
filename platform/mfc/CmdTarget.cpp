// Map lookup along the class chain and the dispatch of commands, updates and
// notifications to their handlers by signature.
#include "platform/mfc/CmdTarget.h"

#include "platform/mfc/CmdUI.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP_ENTRY* lpEntry, UINT nMsg, UINT nCode,
                                            UINT nID)
{
    for (; lpEntry->nSig != AfxSig_end; ++lpEntry)
        if (lpEntry->nMessage == nMsg && lpEntry->nCode == nCode && nID >= lpEntry->nID &&
            nID <= lpEntry->nLastID)
            return lpEntry;
    return nullptr;
}

namespace {

BOOL DispatchCommand(CCmdTarget* target, UINT nID, const AFX_MSGMAP_ENTRY* entry, void* pExtra)
{
    AFX_PMSG pfn = entry->pfn;
    auto* notify = static_cast<AFX_NOTIFY*>(pExtra);
    switch (entry->nSig) {
    case AfxSigCmd_v: (target->*pfn)(); return TRUE;
    case AfxSigCmd_b: return (target->*AfxPmsgAs<BOOL (CCmdTarget::*)(UINT)>(pfn))(nID);
    case AfxSigCmd_RANGE: (target->*AfxPmsgAs<void (CCmdTarget::*)(UINT)>(pfn))(nID); return TRUE;
    case AfxSig_b_v: return (target->*AfxPmsgAs<BOOL (CCmdTarget::*)()>(pfn))();
    case AfxSigCmdUI: {
        auto* cmdUI = static_cast<CCmdUI*>(pExtra);
        cmdUI->m_bContinueRouting = FALSE;
        (target->*AfxPmsgAs<void (CCmdTarget::*)(CCmdUI*)>(pfn))(cmdUI);
        return !cmdUI->m_bContinueRouting;
    }
    case AfxSigNotify_v:
        (target->*AfxPmsgAs<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(pfn))(notify->pNMHDR,
                                                                          notify->pResult);
        return TRUE;
    case AfxSigNotify_b:
        return (target->*AfxPmsgAs<BOOL (CCmdTarget::*)(NMHDR*, LRESULT*)>(pfn))(notify->pNMHDR,
                                                                                 notify->pResult);
    case AfxSigNotify_RANGE:
        (target->*AfxPmsgAs<void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(pfn))(nID, notify->pNMHDR,
                                                                                notify->pResult);
        return TRUE;
    case AfxSigNotify_EX:
        return (target->*AfxPmsgAs<BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(pfn))(
            nID, notify->pNMHDR, notify->pResult);
    default: ASSERT(!"a command entry with a window-message signature"); return FALSE;
    }
}

}  // namespace

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    UINT nMsg = WM_COMMAND;
    UINT code = static_cast<UINT>(nCode);
    if (code != CN_UPDATE_COMMAND_UI) {
        nMsg = HIWORD(code) != 0 ? HIWORD(code) : WM_COMMAND;
        code = LOWORD(code);
    }
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
        const AFX_MSGMAP_ENTRY* entry = AfxFindMessageEntry(map->lpEntries, nMsg, code, nID);
        if (entry == nullptr)
            continue;
        if (pHandlerInfo != nullptr) {
            pHandlerInfo->pTarget = this;
            pHandlerInfo->pmf = entry->pfn;
            return TRUE;
        }
        return DispatchCommand(this, nID, entry, pExtra);
    }
    return FALSE;
}

void CCmdTarget::BeginWaitCursor()
{
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
}

void CCmdTarget::EndWaitCursor()
{
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

void CCmdTarget::RestoreWaitCursor()
{
    BeginWaitCursor();
}
