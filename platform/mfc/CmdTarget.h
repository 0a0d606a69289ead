// CCmdTarget, the base of every class with a message map: the map lookup and OnCmdMsg,
// which finds the entry for a command, command update, control notification or
// reflected notification in the class's map or its bases' and calls its handler.
#pragma once

#include "platform/mfc/MessageMap.h"
#include "platform/mfc/Object.h"

struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
    AFX_PMSG pmf;
};

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;

    // nCode: CN_COMMAND or a control notification code, CN_UPDATE_COMMAND_UI, or
    // MAKELONG(code, WM_NOTIFY) with pExtra an AFX_NOTIFY. With pHandlerInfo the handler
    // is only looked up, not called. TRUE when a handler took it.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

// The entry for a message, code and identifier in one map's table, or null.
const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP_ENTRY* lpEntry, UINT nMsg, UINT nCode,
                                            UINT nID);
