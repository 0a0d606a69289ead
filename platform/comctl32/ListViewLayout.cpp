// The geometry of report view: the header along the top, rows of one height below it
// starting at the top row, cells in the header's display order, hit testing, and
// scrolling by rows, which moves the rows that stay visible and repaints only the rows
// that come into view.
#include "platform/comctl32/ListView.h"

#include "platform/comctl32/ImageListCalls.h"

#include <algorithm>

namespace platform {
namespace {

constexpr int kIconMargin = 2;  // left of the small image in column 0

SIZE SmallImageSize(const ListViewState* s)
{
    return ImageSize(SmallImages(s));
}

bool NeedsScrollBar(HWND hwnd, const ListViewState* s)
{
    if (ListStyle(hwnd) & LVS_NOSCROLL)
        return false;
    RECT rows = RowsArea(hwnd, s);
    return ItemCount(s) * s->rowHeight > rows.bottom - rows.top;
}

// Shows or hides WS_VSCROLL; the client area changes with it, and the control hears of
// that through WM_SIZE as a window whose scroll bar appears does.
void ShowScrollBar(HWND hwnd, bool show)
{
    LONG style = ListStyle(hwnd);
    SetWindowLongA(hwnd, GWL_STYLE, show ? (style | WS_VSCROLL) : (style & ~WS_VSCROLL));
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    RECT client;
    GetClientRect(hwnd, &client);
    SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
}

bool HasPendingPaint(HWND hwnd, const RECT& area)
{
    RECT pending, overlap;
    return GetUpdateRect(hwnd, &pending, FALSE) && IntersectRect(&overlap, &pending, &area);
}

// Moves the rows that stay visible by rows rows (positive: up) and invalidates the strip
// that comes into view: at the bottom, with the row that was cut off there; at the top,
// while the moved rows fill the rest down to the cut-off row.
void MoveRows(HWND hwnd, const ListViewState* s, int rows)
{
    RECT area = RowsArea(hwnd, s);
    int height = area.bottom - area.top;
    int page = height / s->rowHeight;
    int distance = std::abs(rows) * s->rowHeight;
    int kept = page - std::abs(rows);
    if (kept <= 0 || !IsWindowVisible(hwnd) || HasPendingPaint(hwnd, area)) {
        Invalidate(hwnd, s, &area);
        return;
    }
    int width = area.right - area.left;
    HDC hdc = GetDC(hwnd);
    RECT exposed = area;
    if (rows > 0) {
        BitBlt(hdc, area.left, area.top, width, kept * s->rowHeight, hdc, area.left,
               area.top + distance, SRCCOPY);
        exposed.top = area.top + kept * s->rowHeight;
    } else {
        BitBlt(hdc, area.left, area.top + distance, width, height - distance, hdc, area.left,
               area.top, SRCCOPY);
        exposed.bottom = area.top + distance;
    }
    ReleaseDC(hwnd, hdc);
    InvalidateRect(hwnd, &exposed, TRUE);
}

}  // namespace

void MeasureRows(ListViewState* s)
{
    int height = FontMetrics(ControlFont(s)).tmHeight + 3;
    SIZE images = SmallImageSize(s);
    s->rowHeight = std::max<int>(height, images.cy + 1);
}

void LayoutHeader(HWND hwnd, ListViewState* s)
{
    if (s->header == nullptr)
        return;
    RECT client;
    GetClientRect(hwnd, &client);
    WINDOWPOS place{};
    HDLAYOUT layout{&client, &place};
    if (!SendMessageA(s->header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout)))
        return;
    bool shown =
        (ListStyle(hwnd) & LVS_TYPEMASK) == LVS_REPORT && !(ListStyle(hwnd) & LVS_NOCOLUMNHEADER);
    s->headerHeight = shown ? place.cy : 0;
    SetWindowPos(s->header, place.hwndInsertAfter, place.x, place.y, place.cx, place.cy,
                 place.flags | SWP_NOACTIVATE | (shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

RECT RowsArea(HWND hwnd, const ListViewState* s)
{
    RECT client;
    GetClientRect(hwnd, &client);
    client.top = std::min<int>(client.bottom, client.top + s->headerHeight);
    return client;
}

int RowsPerPage(HWND hwnd, const ListViewState* s)
{
    RECT area = RowsArea(hwnd, s);
    return std::max<int>(1, (area.bottom - area.top) / s->rowHeight);
}

RECT RowRect(HWND hwnd, const ListViewState* s, int item)
{
    RECT area = RowsArea(hwnd, s);
    int top = area.top + (item - s->top) * s->rowHeight;
    // A row is as wide as its columns; without columns, as the client area.
    std::vector<ColumnSpan> spans = ColumnSpans(s);
    int right = spans.empty() ? area.right : area.left;
    for (const ColumnSpan& span : spans)
        right = std::max(right, span.right);
    return RECT{area.left, top, right, top + s->rowHeight};
}

std::vector<ColumnSpan> ColumnSpans(const ListViewState* s)
{
    std::vector<ColumnSpan> spans;
    int count = static_cast<int>(s->columns.size());
    if (s->header == nullptr || count == 0)
        return spans;
    std::vector<int> order(count);
    if (!SendMessageA(s->header, HDM_GETORDERARRAY, count, reinterpret_cast<LPARAM>(order.data())))
        return spans;
    for (int column : order) {
        RECT r{};
        SendMessageA(s->header, HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(&r));
        spans.push_back(ColumnSpan{column, r.left, r.right});
    }
    return spans;
}

RECT CellRect(HWND hwnd, const ListViewState* s, int item, int column)
{
    RECT row = RowRect(hwnd, s, item);
    for (const ColumnSpan& span : ColumnSpans(s))
        if (span.column == column)
            return RECT{span.left, row.top, span.right, row.bottom};
    return RECT{row.left, row.top, row.left, row.bottom};
}

RECT IconRect(HWND hwnd, const ListViewState* s, int item)
{
    RECT cell = CellRect(hwnd, s, item, 0);
    SIZE images = SmallImageSize(s);
    if (images.cx == 0)
        return RECT{cell.left, cell.top, cell.left, cell.bottom};
    int left =
        std::min<int>(cell.right, cell.left + kIconMargin + s->items[item].indent * images.cx);
    return RECT{left, cell.top, std::min<int>(cell.right, left + images.cx), cell.bottom};
}

RECT LabelRect(HWND hwnd, const ListViewState* s, int item)
{
    RECT cell = CellRect(hwnd, s, item, 0);
    RECT icon = IconRect(hwnd, s, item);
    return RECT{icon.right, cell.top, std::max(icon.right, cell.right), cell.bottom};
}

RECT CellTextArea(HWND hwnd, const ListViewState* s, int item, int column)
{
    RECT cell = CellRect(hwnd, s, item, column);
    if (column == 0) {
        RECT label = LabelRect(hwnd, s, item);
        return RECT{label.left + kLabelMargin, cell.top, cell.right - kTextMargin, cell.bottom};
    }
    return RECT{cell.left + kTextMargin, cell.top, cell.right - kTextMargin, cell.bottom};
}

LRESULT GetItemRect(HWND hwnd, const ListViewState* s, int item, RECT* rect)
{
    if (rect == nullptr || !ValidItem(s, item))
        return FALSE;
    switch (rect->left) {
    case LVIR_BOUNDS: *rect = RowRect(hwnd, s, item); return TRUE;
    case LVIR_ICON: *rect = IconRect(hwnd, s, item); return TRUE;
    case LVIR_LABEL: *rect = LabelRect(hwnd, s, item); return TRUE;
    case LVIR_SELECTBOUNDS: {
        RECT icon = IconRect(hwnd, s, item), label = LabelRect(hwnd, s, item);
        UnionRect(rect, &icon, &label);
        if (s->exStyle & LVS_EX_FULLROWSELECT)
            *rect = RowRect(hwnd, s, item);
        return TRUE;
    }
    default: return FALSE;
    }
}

LRESULT GetSubItemRect(HWND hwnd, const ListViewState* s, int item, RECT* rect)
{
    if (rect == nullptr || !ValidItem(s, item))
        return FALSE;
    int column = rect->top;
    int code = rect->left;
    if (column < 0 || column >= static_cast<int>(s->columns.size()))
        return FALSE;
    if (column == 0) {
        // Sub-item 0 stands for the whole item, as LVM_GETITEMRECT gives it.
        rect->left = code;
        return GetItemRect(hwnd, s, item, rect);
    }
    RECT cell = CellRect(hwnd, s, item, column);
    *rect = code == LVIR_ICON ? RECT{cell.left, cell.top, cell.left, cell.bottom} : cell;
    return code == LVIR_BOUNDS || code == LVIR_ICON || code == LVIR_LABEL;
}

int HitTest(HWND hwnd, const ListViewState* s, LVHITTESTINFO* info, bool subItems)
{
    RECT client;
    GetClientRect(hwnd, &client);
    RECT area = RowsArea(hwnd, s);
    POINT p = info->pt;
    info->flags = 0;
    info->iItem = -1;
    info->iSubItem = 0;
    if (p.y < client.top)
        info->flags |= LVHT_ABOVE;
    if (p.y >= client.bottom)
        info->flags |= LVHT_BELOW;
    if (p.x < client.left)
        info->flags |= LVHT_TOLEFT;
    if (p.x >= client.right)
        info->flags |= LVHT_TORIGHT;
    if (info->flags != 0)
        return -1;
    int item = p.y < area.top ? -1 : s->top + (p.y - area.top) / s->rowHeight;
    int column = -1;
    for (const ColumnSpan& span : ColumnSpans(s))
        if (p.x >= span.left && p.x < span.right)
            column = span.column;
    if (!ValidItem(s, item) || column < 0) {
        info->flags = LVHT_NOWHERE;
        return -1;
    }
    RECT icon = IconRect(hwnd, s, item);
    if (column == 0 && PtInRect(&icon, p))
        info->flags = LVHT_ONITEMICON;
    else if (column == 0 || subItems || (s->exStyle & LVS_EX_FULLROWSELECT))
        info->flags = LVHT_ONITEMLABEL;
    else {
        info->flags = LVHT_NOWHERE;
        return -1;
    }
    info->iItem = item;
    info->iSubItem = subItems ? column : 0;
    return item;
}

int MaxTop(HWND hwnd, const ListViewState* s)
{
    return std::max(0, ItemCount(s) - RowsPerPage(hwnd, s));
}

void ScrollTo(HWND hwnd, ListViewState* s, int newTop)
{
    newTop = std::clamp(newTop, 0, MaxTop(hwnd, s));
    int rows = newTop - s->top;
    if (rows == 0)
        return;
    s->top = newTop;
    if (s->tooltip != nullptr)
        SendMessageA(s->tooltip, TTM_POP, 0, 0);
    s->tipItem = s->tipSubItem = -1;
    if (s->redraw)
        MoveRows(hwnd, s, rows);
    PaintScrollBar(hwnd, s);
}

LRESULT EnsureVisible(HWND hwnd, ListViewState* s, int item, bool partialOk)
{
    if (!ValidItem(s, item))
        return FALSE;
    RECT area = RowsArea(hwnd, s);
    int page = RowsPerPage(hwnd, s);
    if (item < s->top) {
        ScrollTo(hwnd, s, item);
    } else if (item >= s->top + page) {
        RECT row = RowRect(hwnd, s, item);
        if (!(partialOk && row.top < area.bottom))
            ScrollTo(hwnd, s, item - page + 1);
    }
    return TRUE;
}

void InvalidateItem(HWND hwnd, const ListViewState* s, int item)
{
    if (item < s->top || item > s->top + RowsPerPage(hwnd, s))
        return;
    RECT row = RowRect(hwnd, s, item);
    Invalidate(hwnd, s, &row);
}

void UpdateScrolling(HWND hwnd, ListViewState* s)
{
    bool needed = NeedsScrollBar(hwnd, s);
    if (needed != ((ListStyle(hwnd) & WS_VSCROLL) != 0))
        ShowScrollBar(hwnd, needed);
    if ((s = ListState(hwnd)) == nullptr)
        return;
    int top = std::min(s->top, MaxTop(hwnd, s));
    if (top != s->top) {
        s->top = top;
        Invalidate(hwnd, s, nullptr);
    }
    PaintScrollBar(hwnd, s);
}

}  // namespace platform
