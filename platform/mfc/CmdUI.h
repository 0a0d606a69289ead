// CCmdUI, the object a command update handler gets: it enables, checks or renames the
// menu item or control that issues the command. DoUpdate offers one command to a target's
// update handlers, and AfxUpdateMenuPopup runs the update handlers for a pop-up menu the
// way a frame window does when the menu opens (WM_INITMENUPOPUP).
#pragma once

#include <windows.h>
#include <tchar.h>

class CCmdTarget;
class CMenu;
class CWnd;

class CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);  // 0 clear, 1 checked, 2 indeterminate
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCTSTR lpszText);
    // The handler declines: the command is offered to the next target of the route.
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // TRUE when pTarget (or a target it routes to) has an update handler for m_nID. With
    // bDisableIfNoHndler, a command without an update handler and without a command
    // handler is disabled.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CMenu* m_pMenu = nullptr;     // the menu holding the item, for menu items
    CMenu* m_pSubMenu = nullptr;  // the item's sub-menu when the item opens one
    CMenu* m_pParentMenu = nullptr;
    CWnd* m_pOther = nullptr;  // the control, for commands issued by a control
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
    UINT m_nIndexMax = 0;
};

// Offers each item of the pop-up to pTarget's update handlers: a command item through its
// own identifier, an item that opens a sub-menu through that sub-menu's first command,
// separators not at all. Items without an update handler keep their state. A system
// menu is left alone.
void AfxUpdateMenuPopup(CCmdTarget* pTarget, CMenu* pPopupMenu, BOOL bSysMenu = FALSE);
