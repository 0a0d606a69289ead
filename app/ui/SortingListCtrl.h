// CSortingListCtrl: a report list that sorts its rows by any column when the user clicks
// the column's header, by sort keys of its own per row and column (text or a signed
// 64-bit number), so that a cell's text may differ from what it sorts by. It shows the
// direction in the header (the header's sort flags from common controls 6.0 on, an
// owner-drawn triangle before), tints the sorted column, lets chosen columns take a share
// of every change of its width, and keeps a flag word per row. A row's keys and flags
// live in a record of the control, attached as the row's item data and freed when the
// row goes.
#pragma once

#include <afxcmn.h>

#include <memory>
#include <string>
#include <vector>

class CSortingListCtrl : public CListCtrl {
    DECLARE_DYNAMIC(CSortingListCtrl)
public:
    // Column types for SetColumnTypes.
    enum { KEY_TEXT = 0, KEY_NUMBER = 1 };
    // The tint of the sorted column.
    static constexpr COLORREF kSortedColumnColor = 0xF7F7F7;

    CSortingListCtrl();
    ~CSortingListCtrl() override;

    // One type (KEY_TEXT or KEY_NUMBER) per column, called once the columns are in:
    // records the columns' widths and the client rectangle that stretching starts from.
    template <typename... Types> void SetColumnTypes(Types... types)
    {
        const int list[] = {static_cast<int>(types)...};
        SetColumnTypeList(list, static_cast<int>(sizeof...(types)));
    }
    void SetColumnTypeList(const int* types, int count);
    // The share in percent of each change of the control's width that the column takes;
    // -1.0 for none.
    void SetColumnStretch(int column, float percent);
    // The small-image list: the program's icons of the ids given at 16 by 16, the list of
    // ids ending at -1.
    template <typename... Ids> void SetSmallIcons(Ids... ids)
    {
        const int list[] = {static_cast<int>(ids)...};
        SetSmallIconList(list, static_cast<int>(sizeof...(ids)));
    }
    void SetSmallIconList(const int* ids, int count);

    // Sorts by the column in the direction given; a column of -1 keeps the current column
    // and direction.
    void SortByColumn(int column, bool ascending);
    int GetSortColumn() const { return m_sortColumn; }
    bool IsSortAscending() const { return m_ascending; }

    // A row's sort key for a column. A row of -1 is the last row, which is given a new
    // record first. Texts longer than 255 characters are cut. A key of the other type
    // than the column's is not stored.
    void SetItemKeyText(LPCTSTR text, int row, int column);
    void SetItemKeyValue(LONGLONG value, int row, int column);
    // Flag n (0 to 7) of a row.
    void SetItemFlag(BOOL on, int flag, int row);
    BOOL GetItemFlag(int flag, int row) const;

    // Frees every row's record and deletes all rows.
    void RemoveAllItems();

protected:
    void PreSubclassWindow() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    afx_msg BOOL OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg LRESULT OnDeleteItemMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDeleteAllItemsMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    struct RowRecord;

    static int CALLBACK CompareRows(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
    static DWORD CommonControlsVersion();

    void TakeHoldOfHeader();
    int ColumnCount() const { return static_cast<int>(m_columnTypes.size()); }
    bool IsKeyColumn(int column, int type) const;
    // The record of a row, made for the last row when row is -1 (row then becomes its
    // index); null when there is none.
    RowRecord* RecordFor(int* row);
    RowRecord* RecordOf(int row) const;
    void FreeRecord(int row);
    void FreeAllRecords();
    void ShowSortFlags();
    void ShowOwnerDrawnIndicator();
    void DrawHeaderItem(LPDRAWITEMSTRUCT item);
    void DrawSortTriangle(CDC* dc, const CRect& item, bool pressed);
    void PostStretchedWidths(int clientWidth);

    CHeaderCtrl m_header;
    std::vector<int> m_columnTypes;
    std::vector<float> m_stretch;
    std::vector<int> m_initialWidths;
    CRect m_initialClient;
    int m_sortColumn = -1;
    bool m_ascending = true;
    bool m_tracking = false;
    bool m_destroying = false;
    CImageList m_smallIcons;
};
