// CListCtrl's members, each one list view message. The list view's classes are
// registered before the first one is made.
#include "platform/mfc/ListCtrl.h"

#include <vector>

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

CListCtrl::~CListCtrl()
{
    DestroyWindow();
}

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    INITCOMMONCONTROLSEX init{sizeof init, ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&init);
    return CWnd::Create(WC_LISTVIEW, nullptr, dwStyle, rect, pParentWnd, nID);
}

int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth,
                            int nSubItem)
{
    LVCOLUMN column{};
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.pszText = const_cast<LPTSTR>(lpszColumnHeading);
    column.fmt = nFormat;
    if (nWidth != -1) {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    if (nSubItem != -1) {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = nSubItem;
    }
    return InsertColumn(nCol, &column);
}

int CListCtrl::InsertColumn(int nCol, const LVCOLUMN* pColumn)
{
    return ListView_InsertColumn(m_hWnd, nCol, pColumn);
}

BOOL CListCtrl::DeleteColumn(int nCol)
{
    return ListView_DeleteColumn(m_hWnd, nCol);
}

BOOL CListCtrl::GetColumn(int nCol, LVCOLUMN* pColumn) const
{
    return ListView_GetColumn(m_hWnd, nCol, pColumn);
}

BOOL CListCtrl::SetColumn(int nCol, const LVCOLUMN* pColumn)
{
    return ListView_SetColumn(m_hWnd, nCol, pColumn);
}

BOOL CListCtrl::SetColumnWidth(int nCol, int cx)
{
    return ListView_SetColumnWidth(m_hWnd, nCol, cx);
}

int CListCtrl::GetColumnWidth(int nCol) const
{
    return ListView_GetColumnWidth(m_hWnd, nCol);
}

int CListCtrl::InsertItem(const LVITEM* pItem)
{
    return ListView_InsertItem(m_hWnd, pItem);
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem)
{
    LVITEM item{};
    item.mask = LVIF_TEXT;
    item.iItem = nItem;
    item.pszText = const_cast<LPTSTR>(lpszItem);
    return InsertItem(&item);
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage)
{
    LVITEM item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = nItem;
    item.pszText = const_cast<LPTSTR>(lpszItem);
    item.iImage = nImage;
    return InsertItem(&item);
}

BOOL CListCtrl::GetItem(LVITEM* pItem) const
{
    return ListView_GetItem(m_hWnd, pItem);
}

BOOL CListCtrl::SetItem(const LVITEM* pItem)
{
    return ListView_SetItem(m_hWnd, pItem);
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText)
{
    LVITEM item{};
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPTSTR>(lpszText);
    return static_cast<BOOL>(
        SendMessage(LVM_SETITEMTEXT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

// The buffer grows until the text fits with room to spare, so a text of any length
// comes back whole.
CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    std::vector<TCHAR> buffer(256);
    for (;;) {
        int length = GetItemText(nItem, nSubItem, buffer.data(), static_cast<int>(buffer.size()));
        if (length < static_cast<int>(buffer.size()) - 1)
            return CString(buffer.data());
        buffer.resize(buffer.size() * 2);
    }
}

int CListCtrl::GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const
{
    LVITEM item{};
    item.iSubItem = nSubItem;
    item.pszText = lpszText;
    item.cchTextMax = nLen;
    if (nLen > 0)
        lpszText[0] = '\0';
    return static_cast<int>(
        SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    LVITEM item{};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    item.lParam = static_cast<LPARAM>(dwData);
    return SetItem(&item);
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    LVITEM item{};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    if (!GetItem(&item))
        return 0;
    return static_cast<DWORD_PTR>(item.lParam);
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    LVITEM item{};
    item.state = nState;
    item.stateMask = nMask;
    return static_cast<BOOL>(
        SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const
{
    return ListView_GetItemState(m_hWnd, nItem, nMask);
}

BOOL CListCtrl::DeleteItem(int nItem)
{
    return ListView_DeleteItem(m_hWnd, nItem);
}

BOOL CListCtrl::DeleteAllItems()
{
    return ListView_DeleteAllItems(m_hWnd);
}

int CListCtrl::GetItemCount() const
{
    return ListView_GetItemCount(m_hWnd);
}

int CListCtrl::GetNextItem(int nItem, int nFlags) const
{
    return ListView_GetNextItem(m_hWnd, nItem, static_cast<UINT>(nFlags));
}

BOOL CListCtrl::EnsureVisible(int nItem, BOOL bPartialOK)
{
    return ListView_EnsureVisible(m_hWnd, nItem, bPartialOK);
}

UINT CListCtrl::GetSelectedCount() const
{
    return ListView_GetSelectedCount(m_hWnd);
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const
{
    return reinterpret_cast<POSITION>(static_cast<DWORD_PTR>(GetNextItem(-1, LVNI_SELECTED) + 1));
}

int CListCtrl::GetNextSelectedItem(POSITION& pos) const
{
    int item = static_cast<int>(reinterpret_cast<DWORD_PTR>(pos)) - 1;
    pos = reinterpret_cast<POSITION>(static_cast<DWORD_PTR>(GetNextItem(item, LVNI_SELECTED) + 1));
    return item;
}

CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType)
{
    HIMAGELIST list = pImageList != nullptr ? pImageList->GetSafeHandle() : nullptr;
    return CImageList::FromHandle(ListView_SetImageList(m_hWnd, list, nImageListType));
}

CImageList* CListCtrl::GetImageList(int nImageListType) const
{
    return CImageList::FromHandle(ListView_GetImageList(m_hWnd, nImageListType));
}

DWORD CListCtrl::SetExtendedStyle(DWORD dwNewStyle)
{
    return ListView_SetExtendedListViewStyle(m_hWnd, dwNewStyle);
}

DWORD CListCtrl::GetExtendedStyle() const
{
    return ListView_GetExtendedListViewStyle(m_hWnd);
}

BOOL CListCtrl::SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData)
{
    return ListView_SortItems(m_hWnd, pfnCompare, static_cast<LPARAM>(dwData));
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const
{
    return static_cast<CHeaderCtrl*>(CWnd::FromHandle(ListView_GetHeader(m_hWnd)));
}
