// CListCtrl: the list view (SysListView32) as a thin class over its LVM_* messages:
// columns, items with their texts, images, states and item data, the selection walked
// as positions, the image lists, the extended styles, sorting with the caller's
// comparison over item data, and the list's own header as a CHeaderCtrl.
#pragma once

#include <commctrl.h>

#include "platform/mfc/HeaderCtrl.h"
#include "platform/mfc/ImageList.h"
#include "platform/mfc/Wnd.h"

// The class library's iteration position: here the selected item's index plus one cast
// to a pointer, null at the end.
struct CPositionTag {};
using POSITION = CPositionTag*;

class CListCtrl : public CWnd {
    DECLARE_DYNAMIC(CListCtrl)
public:
    CListCtrl() = default;
    ~CListCtrl() override;

    // The window-class form stays callable beside this class's own.
    using CWnd::Create;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // ---- Columns ----
    // A column whose heading, format (LVCFMT_*), width and sub-item are given; a width
    // or sub-item of -1 is left out. The new column's index, or -1.
    int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT,
                     int nWidth = -1, int nSubItem = -1);
    int InsertColumn(int nCol, const LVCOLUMN* pColumn);
    BOOL DeleteColumn(int nCol);
    BOOL GetColumn(int nCol, LVCOLUMN* pColumn) const;
    BOOL SetColumn(int nCol, const LVCOLUMN* pColumn);
    BOOL SetColumnWidth(int nCol, int cx);
    int GetColumnWidth(int nCol) const;

    // ---- Items ----
    int InsertItem(const LVITEM* pItem);
    int InsertItem(int nItem, LPCTSTR lpszItem);
    int InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
    BOOL GetItem(LVITEM* pItem) const;
    BOOL SetItem(const LVITEM* pItem);
    BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
    CString GetItemText(int nItem, int nSubItem) const;
    int GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const;
    BOOL SetItemData(int nItem, DWORD_PTR dwData);
    DWORD_PTR GetItemData(int nItem) const;
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    UINT GetItemState(int nItem, UINT nMask) const;
    BOOL DeleteItem(int nItem);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    // The next item after nItem (-1: from the start) with the LVNI_* properties asked.
    int GetNextItem(int nItem, int nFlags) const;
    BOOL EnsureVisible(int nItem, BOOL bPartialOK);

    // ---- Selection ----
    UINT GetSelectedCount() const;
    // Null when nothing is selected.
    POSITION GetFirstSelectedItemPosition() const;
    // The item at pos; pos moves on to the next selected item, null after the last.
    int GetNextSelectedItem(POSITION& pos) const;

    // ---- Image lists, styles, sorting and the header ----
    // Sets the list of type LVSIL_* and returns the one it had (a temporary object when
    // no CImageList owns it), or null.
    CImageList* SetImageList(CImageList* pImageList, int nImageListType);
    CImageList* GetImageList(int nImageListType) const;
    // Returns the extended styles before the change.
    DWORD SetExtendedStyle(DWORD dwNewStyle);
    DWORD GetExtendedStyle() const;
    // Sorts with pfnCompare, which is given the two items' data and dwData.
    BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData);
    CHeaderCtrl* GetHeaderCtrl() const;
};
