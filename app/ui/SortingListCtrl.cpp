// CSortingListCtrl: row records with typed sort keys, sorting on a column click, the
// header's direction indicator in both forms, the sorted column's tint, stretching
// columns, and the freeing of a row's record whenever its row is deleted (one at a time,
// all at once, or with the window).
#include "app/ui/SortingListCtrl.h"

#include <shlwapi.h>

#include <cstring>

// A row's keys: a text or a number per column by the column's type, and the flag word
// (flag n is bit 24 + n).
struct CSortingListCtrl::RowRecord {
    explicit RowRecord(size_t columns) : texts(columns), numbers(columns, 0) {}
    bool Has(int column) const { return column >= 0 && static_cast<size_t>(column) < texts.size(); }
    std::vector<std::string> texts;
    std::vector<LONGLONG> numbers;
    DWORD flags = 0;
};

namespace {

const size_t kMaxKeyText = 255;
const int kFlagCount = 8;
const int kFlagShift = 24;
const DWORD kSortFlagsVersion = 0x60000;  // common controls 6.0 and later
const float kNoStretch = -1.0f;

}  // namespace

IMPLEMENT_DYNAMIC(CSortingListCtrl, CListCtrl)

BEGIN_MESSAGE_MAP(CSortingListCtrl, CListCtrl)
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_DRAWITEM()
ON_NOTIFY_REFLECT_EX(LVN_COLUMNCLICK, OnColumnClick)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
ON_MESSAGE(LVM_DELETEITEM, OnDeleteItemMessage)
ON_MESSAGE(LVM_DELETEALLITEMS, OnDeleteAllItemsMessage)
END_MESSAGE_MAP()

CSortingListCtrl::CSortingListCtrl() = default;

CSortingListCtrl::~CSortingListCtrl()
{
    // Destroyed here, while this class's handlers still run, so the records are freed.
    DestroyWindow();
}

// ---- Set-up ----

void CSortingListCtrl::PreSubclassWindow()
{
    CListCtrl::PreSubclassWindow();
    TakeHoldOfHeader();
}

void CSortingListCtrl::TakeHoldOfHeader()
{
    if (m_header.m_hWnd != nullptr)
        return;
    HWND header = ListView_GetHeader(m_hWnd);
    if (header != nullptr)
        m_header.SubclassWindow(header);
}

void CSortingListCtrl::SetColumnTypeList(const int* types, int count)
{
    int columns = m_header.m_hWnd != nullptr ? m_header.GetItemCount() : 0;
    m_columnTypes.assign(static_cast<size_t>(columns), KEY_TEXT);
    m_stretch.assign(static_cast<size_t>(columns), kNoStretch);
    m_initialWidths.assign(static_cast<size_t>(columns), 0);
    for (int column = 0; column < columns; ++column) {
        if (column < count)
            m_columnTypes[column] = types[column];
        CRect item;
        if (m_header.GetItemRect(column, &item))
            m_initialWidths[column] = item.Width();
    }
    GetClientRect(&m_initialClient);
}

void CSortingListCtrl::SetColumnStretch(int column, float percent)
{
    if (column >= 0 && column < ColumnCount())
        m_stretch[column] = percent;
}

// The control keeps the list and destroys it itself (the list view would destroy its
// lists with its window too, unless they are shared): it is taken back from the list view
// before either goes.
void CSortingListCtrl::SetSmallIconList(const int* ids, int count)
{
    CImageList icons;
    icons.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 1);
    for (int i = 0; i < count && ids[i] != -1; ++i) {
        HICON icon = static_cast<HICON>(::LoadImageA(
            AfxGetResourceHandle(), MAKEINTRESOURCE(ids[i]), IMAGE_ICON, 16, 16, LR_SHARED));
        icons.Add(icon);
    }
    SetImageList(&icons, LVSIL_SMALL);
    m_smallIcons.DeleteImageList();
    m_smallIcons.Attach(icons.Detach());
}

// ---- Row records and keys ----

bool CSortingListCtrl::IsKeyColumn(int column, int type) const
{
    return column >= 0 && column < ColumnCount() && m_columnTypes[column] == type;
}

CSortingListCtrl::RowRecord* CSortingListCtrl::RecordOf(int row) const
{
    if (row < 0 || row >= GetItemCount())
        return nullptr;
    return reinterpret_cast<RowRecord*>(GetItemData(row));
}

CSortingListCtrl::RowRecord* CSortingListCtrl::RecordFor(int* row)
{
    if (*row != -1)
        return RecordOf(*row);
    if (ColumnCount() == 0 || GetItemCount() == 0)
        return nullptr;
    *row = GetItemCount() - 1;
    FreeRecord(*row);
    auto record = std::make_unique<RowRecord>(m_columnTypes.size());
    if (!SetItemData(*row, reinterpret_cast<DWORD_PTR>(record.get())))
        return nullptr;
    return record.release();
}

void CSortingListCtrl::SetItemKeyText(LPCTSTR text, int row, int column)
{
    RowRecord* record = RecordFor(&row);
    if (record == nullptr || !IsKeyColumn(column, KEY_TEXT) || !record->Has(column))
        return;
    std::string key = text != nullptr ? text : "";
    if (key.size() > kMaxKeyText)
        key.resize(kMaxKeyText);
    record->texts[column] = key;
}

void CSortingListCtrl::SetItemKeyValue(LONGLONG value, int row, int column)
{
    RowRecord* record = RecordFor(&row);
    if (record != nullptr && IsKeyColumn(column, KEY_NUMBER) && record->Has(column))
        record->numbers[column] = value;
}

void CSortingListCtrl::SetItemFlag(BOOL on, int flag, int row)
{
    RowRecord* record = RecordOf(row);
    if (record == nullptr || flag < 0 || flag >= kFlagCount)
        return;
    DWORD bit = 1u << (kFlagShift + flag);
    record->flags = on ? (record->flags | bit) : (record->flags & ~bit);
}

BOOL CSortingListCtrl::GetItemFlag(int flag, int row) const
{
    const RowRecord* record = RecordOf(row);
    if (record == nullptr || flag < 0 || flag >= kFlagCount)
        return FALSE;
    return (record->flags & (1u << (kFlagShift + flag))) != 0;
}

void CSortingListCtrl::FreeRecord(int row)
{
    RowRecord* record = RecordOf(row);
    if (record == nullptr)
        return;
    SetItemData(row, 0);
    delete record;
}

void CSortingListCtrl::FreeAllRecords()
{
    for (int row = GetItemCount() - 1; row >= 0; --row)
        FreeRecord(row);
}

void CSortingListCtrl::RemoveAllItems()
{
    FreeAllRecords();
    DeleteAllItems();
}

// A row deleted by the owner's ordinary delete takes its record with it; the record stays
// valid while the list tells its parent about the deletion.
LRESULT CSortingListCtrl::OnDeleteItemMessage(WPARAM wParam, LPARAM)
{
    RowRecord* record = RecordOf(static_cast<int>(wParam));
    LRESULT deleted = Default();
    if (deleted)
        delete record;
    return deleted;
}

LRESULT CSortingListCtrl::OnDeleteAllItemsMessage(WPARAM, LPARAM)
{
    std::vector<RowRecord*> records;
    for (int row = 0; row < GetItemCount(); ++row)
        records.push_back(RecordOf(row));
    LRESULT deleted = Default();
    if (deleted)
        for (RowRecord* record : records)
            delete record;
    return deleted;
}

void CSortingListCtrl::OnDestroy()
{
    m_destroying = true;
    FreeAllRecords();
    m_columnTypes.clear();
    m_stretch.clear();
    m_initialWidths.clear();
    if (m_smallIcons.GetSafeHandle() != nullptr) {
        SetImageList(nullptr, LVSIL_SMALL);
        m_smallIcons.DeleteImageList();
    }
    CListCtrl::OnDestroy();
}

// ---- Sorting ----

DWORD CSortingListCtrl::CommonControlsVersion()
{
    HMODULE library = ::LoadLibraryA("comctl32.dll");
    if (library == nullptr)
        return 0;
    DWORD version = 0;
    // The export's address comes untyped; it is DllGetVersion's.
    auto getVersion = reinterpret_cast<DLLGETVERSIONPROC>(
        reinterpret_cast<void (*)()>(::GetProcAddress(library, "DllGetVersion")));
    if (getVersion != nullptr) {
        DLLVERSIONINFO info{};
        info.cbSize = sizeof info;
        if (SUCCEEDED(getVersion(&info)))
            version = (info.dwMajorVersion << 16) | info.dwMinorVersion;
    }
    ::FreeLibrary(library);
    return version;
}

int CALLBACK CSortingListCtrl::CompareRows(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort)
{
    auto* self = reinterpret_cast<CSortingListCtrl*>(lParamSort);
    auto* a = reinterpret_cast<const RowRecord*>(lParam1);
    auto* b = reinterpret_cast<const RowRecord*>(lParam2);
    if (!self->m_ascending)
        std::swap(a, b);
    int column = self->m_sortColumn;
    // A row without a record (or without this column) sorts as an empty text or 0.
    bool hasA = a != nullptr && a->Has(column), hasB = b != nullptr && b->Has(column);
    if (self->m_columnTypes[column] == KEY_TEXT)
        return ::lstrcmpiA(hasA ? a->texts[column].c_str() : "",
                           hasB ? b->texts[column].c_str() : "");
    LONGLONG x = hasA ? a->numbers[column] : 0;
    LONGLONG y = hasB ? b->numbers[column] : 0;
    return x > y ? 1 : x < y ? -1 : 0;
}

void CSortingListCtrl::SortByColumn(int column, bool ascending)
{
    if (column >= 0) {
        m_sortColumn = column;
        m_ascending = ascending;
    }
    if (m_header.m_hWnd != nullptr && m_sortColumn >= 0) {
        if (CommonControlsVersion() >= kSortFlagsVersion)
            ShowSortFlags();
        else
            ShowOwnerDrawnIndicator();
    }
    if (m_sortColumn >= 0 && m_sortColumn < ColumnCount()) {
        int type = m_columnTypes[m_sortColumn];
        if (type == KEY_TEXT || type == KEY_NUMBER)
            SortItems(&CSortingListCtrl::CompareRows, reinterpret_cast<DWORD_PTR>(this));
    }
    Invalidate();
}

void CSortingListCtrl::ShowSortFlags()
{
    for (int column = 0; column < m_header.GetItemCount(); ++column) {
        HDITEM item{};
        item.mask = HDI_FORMAT;
        if (!m_header.GetItem(column, &item))
            continue;
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (column == m_sortColumn)
            item.fmt |= m_ascending ? HDF_SORTUP : HDF_SORTDOWN;
        m_header.SetItem(column, &item);
    }
}

void CSortingListCtrl::ShowOwnerDrawnIndicator()
{
    HDITEM item{};
    item.mask = HDI_FORMAT;
    if (!m_header.GetItem(m_sortColumn, &item))
        return;
    item.fmt |= HDF_OWNERDRAW;
    m_header.SetItem(m_sortColumn, &item);
}

BOOL CSortingListCtrl::OnColumnClick(NMHDR* pNMHDR, LRESULT*)
{
    int column = reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem;
    if (column == m_sortColumn)
        SortByColumn(column, !m_ascending);
    else
        SortByColumn(column, true);
    return FALSE;  // the parent sees the click too
}

// ---- The owner-drawn header item ----

void CSortingListCtrl::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    if (lpDrawItemStruct->CtlType == ODT_HEADER && lpDrawItemStruct->hwndItem == m_header.m_hWnd)
        DrawHeaderItem(lpDrawItemStruct);
    else
        CListCtrl::OnDrawItem(nIDCtl, lpDrawItemStruct);
}

void CSortingListCtrl::DrawHeaderItem(LPDRAWITEMSTRUCT draw)
{
    CDC* dc = CDC::FromHandle(draw->hDC);
    int saved = dc->SaveDC();
    CRect item(draw->rcItem);
    dc->IntersectClipRect(&item);
    dc->FillSolidRect(&item, ::GetSysColor(COLOR_BTNFACE));

    char text[256] = {};
    HDITEM header{};
    header.mask = HDI_TEXT | HDI_FORMAT;
    header.pszText = text;
    header.cchTextMax = sizeof text;
    m_header.GetItem(static_cast<int>(draw->itemID), &header);

    bool pressed = draw->itemState == ODS_SELECTED;
    bool sorted = static_cast<int>(draw->itemID) == m_sortColumn;
    CRect place = item;
    if (pressed) {
        place.OffsetRect(1, 0);
        place.top += 2;
    }
    int q = item.Height() / 4;
    if (sorted)
        place.right -= 3 * q;
    place.left += q + 2;
    place.right -= q + 2;
    if (place.left < place.right) {
        UINT align = (header.fmt & HDF_JUSTIFYMASK) == HDF_CENTER  ? DT_CENTER
                     : (header.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT ? DT_RIGHT
                                                                   : DT_LEFT;
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(::GetSysColor(COLOR_BTNTEXT));
        dc->DrawText(text, -1, &place,
                     DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP | DT_END_ELLIPSIS |
                         align);
    }
    if (sorted)
        DrawSortTriangle(dc, item, pressed);
    dc->RestoreDC(saved);
}

void CSortingListCtrl::DrawSortTriangle(CDC* dc, const CRect& item, bool pressed)
{
    CPen highlight(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    CPen shadow(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    int q = item.Height() / 4;
    int p = pressed ? 1 : 0;
    int R = item.right + p;
    int B = item.bottom;
    CPen* old = dc->SelectObject(&highlight);
    if (m_ascending) {
        dc->MoveTo(R - 2 * q, q + 1 + p);
        dc->LineTo(R - q, B - q - 1 + p);
        dc->LineTo(R - 3 * q - 2, B - q - 1 + p);
        dc->SelectObject(&shadow);
        dc->MoveTo(R - 3 * q - 1, B - q - 1 + p);
        dc->LineTo(R - 2 * q, q - 1 + p);
    } else {
        dc->MoveTo(R - q - 1, q + p);
        dc->LineTo(R - 2 * q - 1, B - q + p);
        dc->SelectObject(&shadow);
        dc->MoveTo(R - 2 * q - 2, B - q + p);
        dc->LineTo(R - 3 * q - 1, q + p);
        dc->LineTo(R - q - 1, q + p);
    }
    dc->SelectObject(old);
}

// ---- The sorted column's tint ----

void CSortingListCtrl::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(pNMHDR);
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
    case CDDS_ITEMPREPAINT: *pResult = CDRF_NOTIFYSUBITEMDRAW; break;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
        draw->clrTextBk =
            draw->iSubItem == m_sortColumn ? kSortedColumnColor : ::GetSysColor(COLOR_WINDOW);
        *pResult = CDRF_DODEFAULT;
        break;
    default: *pResult = CDRF_DODEFAULT; break;
    }
    // The parent sees the notification too, starting from this answer.
    if (CWnd* parent = GetParent()) {
        AFX_NOTIFY notify{pResult, pNMHDR};
        parent->OnCmdMsg(static_cast<UINT>(GetDlgCtrlID()), MAKELONG(NM_CUSTOMDRAW, WM_NOTIFY),
                         &notify, nullptr);
    }
}

BOOL CSortingListCtrl::OnEraseBkgnd(CDC* pDC)
{
    CListCtrl::OnEraseBkgnd(pDC);
    if (!IsWindowEnabled() || m_sortColumn < 0 || m_header.m_hWnd == nullptr)
        return TRUE;
    CRect strip;
    if (!m_header.GetItemRect(m_sortColumn, &strip))
        return TRUE;
    CRect client, headerClient, headerWindow;
    GetClientRect(&client);
    m_header.GetClientRect(&headerClient);
    m_header.GetWindowRect(&headerWindow);
    int shift = client.Width() - headerClient.Width();
    if (GetStyle() & WS_VSCROLL)
        shift += ::GetSystemMetrics(SM_CXVSCROLL);
    strip.OffsetRect(shift, 0);
    strip.top = headerWindow.Height();
    strip.bottom = client.bottom;
    pDC->FillSolidRect(&strip, kSortedColumnColor);
    return TRUE;
}

// ---- Width changes ----

BOOL CSortingListCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header != nullptr && header->hwndFrom == m_header.m_hWnd) {
        switch (header->code) {
        case HDN_BEGINTRACKA:
        case HDN_BEGINTRACKW: m_tracking = true; break;
        case HDN_ENDTRACKA:
        case HDN_ENDTRACKW: m_tracking = false; break;
        default: break;
        }
    }
    return CListCtrl::OnNotify(wParam, lParam, pResult);
}

void CSortingListCtrl::OnSize(UINT nType, int cx, int cy)
{
    CListCtrl::OnSize(nType, cx, cy);
    if (m_destroying || m_tracking)
        return;
    CRect client;
    GetClientRect(&client);
    PostStretchedWidths(client.Width());
}

void CSortingListCtrl::PostStretchedWidths(int clientWidth)
{
    const float percent = 0.01f;
    for (int column = 0; column < ColumnCount(); ++column) {
        float p = m_stretch[column];
        if (p == kNoStretch)
            continue;
        int width = static_cast<int>(
            static_cast<float>(m_initialWidths[column]) +
            static_cast<float>(clientWidth - m_initialClient.Width()) * p * percent + 0.5f);
        PostMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(width, 0));
    }
}
