// CHeaderCtrl: the header control (SysHeader32) as a thin class over its HDM_*
// messages: the item count, an item's description and its rectangle, and DrawItem,
// which the header's parent hands back to the header's object for owner-drawn items
// (reflection of WM_DRAWITEM).
#pragma once

#include <commctrl.h>

#include "platform/mfc/Wnd.h"

class CHeaderCtrl : public CWnd {
    DECLARE_DYNAMIC(CHeaderCtrl)
public:
    CHeaderCtrl() = default;
    ~CHeaderCtrl() override;

    // The window-class form stays callable beside this class's own.
    using CWnd::Create;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetItemCount() const;
    // The members of the item that pHeaderItem->mask names.
    BOOL GetItem(int nPos, HDITEM* pHeaderItem) const;
    BOOL SetItem(int nPos, HDITEM* pHeaderItem);
    int InsertItem(int nPos, HDITEM* phdi);
    BOOL DeleteItem(int nPos);
    BOOL GetItemRect(int nIndex, LPRECT lpRect) const;

    // Paints an owner-drawn item; the default draws nothing.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};
