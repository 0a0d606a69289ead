// The list view's items and columns: inserting, changing, reading and deleting items and
// their sub-item texts with the notifications Windows sends (LVN_INSERTITEM,
// LVN_ITEMCHANGING and LVN_ITEMCHANGED with the old and new states, LVN_DELETEITEM,
// LVN_DELETEALLITEMS), the selection and focus rules, sorting by the caller's comparison,
// and the columns, whose widths and order the header keeps.
#include "platform/comctl32/ListView.h"

#include "platform/comctl32/WideText.h"

#include <algorithm>
#include <numeric>

namespace platform {
namespace {

const std::string kNoText;

LRESULT NotifyItem(HWND hwnd, UINT code, int item, UINT newState, UINT oldState, UINT changed,
                   LPARAM param)
{
    NMLISTVIEW nm{};
    nm.iItem = item;
    nm.uNewState = newState;
    nm.uOldState = oldState;
    nm.uChanged = changed;
    nm.lParam = param;
    return NotifyParent(hwnd, code, &nm.hdr);
}

bool ValidSubItem(const ListViewState* s, int subItem)
{
    return subItem == 0 ||
           (subItem > 0 && subItem < static_cast<int>(std::max<size_t>(s->columns.size(), 1)));
}

std::string TextOf(LPCSTR text)
{
    return (text == nullptr || text == LPSTR_TEXTCALLBACKA) ? std::string() : std::string(text);
}

void StoreText(ListItem* item, int subItem, std::string text)
{
    if (static_cast<int>(item->texts.size()) <= subItem)
        item->texts.resize(subItem + 1);
    item->texts[subItem] = std::move(text);
}

// The bits other items must lose when item gains newState: the focus has one owner, and
// so has the selection with LVS_SINGLESEL.
UINT ExclusiveBits(HWND hwnd, UINT oldState, UINT newState)
{
    UINT gained = newState & ~oldState;
    UINT exclusive = gained & LVIS_FOCUSED;
    if ((gained & LVIS_SELECTED) && (ListStyle(hwnd) & LVS_SINGLESEL))
        exclusive |= LVIS_SELECTED;
    return exclusive;
}

bool ChangeOne(HWND hwnd, int item, UINT state, UINT mask);

void ClearOthers(HWND hwnd, int item, UINT bits)
{
    for (int other = 0;; ++other) {
        ListViewState* s = ListState(hwnd);
        if (s == nullptr || other >= ItemCount(s))
            return;
        if (other != item && (s->items[other].state & bits))
            ChangeOne(hwnd, other, 0, s->items[other].state & bits);
    }
}

bool OthersHold(HWND hwnd, int item, UINT bits)
{
    ListViewState* s = ListState(hwnd);
    if (s == nullptr)
        return false;
    for (int other = 0; other < ItemCount(s); ++other)
        if (other != item && (s->items[other].state & bits))
            return true;
    return false;
}

bool ChangeOne(HWND hwnd, int item, UINT state, UINT mask)
{
    ListViewState* s = ListState(hwnd);
    if (s == nullptr || !ValidItem(s, item))
        return false;
    UINT oldState = s->items[item].state;
    UINT newState = (oldState & ~mask) | (state & mask);
    if (newState == oldState)
        return true;
    if (UINT exclusive = ExclusiveBits(hwnd, oldState, newState)) {
        ClearOthers(hwnd, item, exclusive);
        // An item the parent would not let go keeps the bit, and this one does not get it.
        if (OthersHold(hwnd, item, exclusive))
            return false;
    }
    s = ListState(hwnd);
    if (s == nullptr || !ValidItem(s, item))
        return false;
    oldState = s->items[item].state;
    newState = (oldState & ~mask) | (state & mask);
    LPARAM param = s->items[item].param;
    if (NotifyItem(hwnd, LVN_ITEMCHANGING, item, newState, oldState, LVIF_STATE, param) != 0)
        return false;
    s = ListState(hwnd);
    if (s == nullptr || !ValidItem(s, item))
        return false;
    s->items[item].state = newState;
    InvalidateItem(hwnd, s, item);
    NotifyItem(hwnd, LVN_ITEMCHANGED, item, newState, oldState, LVIF_STATE, param);
    return true;
}

// Where an item goes in a list kept sorted by text (LVS_SORTASCENDING, LVS_SORTDESCENDING):
// after the items that sort before it or equal to it.
int SortedPosition(HWND hwnd, const ListViewState* s, const std::string& text)
{
    bool descending = ListStyle(hwnd) & LVS_SORTDESCENDING;
    int position = 0;
    for (const ListItem& other : s->items) {
        int order = lstrcmpiA(other.Text(0).c_str(), text.c_str());
        if (descending ? order < 0 : order > 0)
            break;
        ++position;
    }
    return position;
}

void InvalidateFrom(HWND hwnd, const ListViewState* s, int item)
{
    RECT rows = RowsArea(hwnd, s);
    RECT from = RowRect(hwnd, s, std::max(item, s->top));
    rows.top = std::max(rows.top, from.top);
    if (rows.top < rows.bottom)
        Invalidate(hwnd, s, &rows);
}

HDITEMA HeaderItemOf(const LVCOLUMNA& column)
{
    HDITEMA item{};
    if (column.mask & LVCF_FMT) {
        item.mask |= HDI_FORMAT;
        item.fmt = HDF_STRING | (column.fmt & LVCFMT_JUSTIFYMASK);
        if (column.fmt & LVCFMT_IMAGE)
            item.fmt |= HDF_IMAGE;
    }
    if (column.mask & LVCF_WIDTH) {
        item.mask |= HDI_WIDTH;
        item.cxy = std::max(0, column.cx);
    }
    if (column.mask & LVCF_TEXT) {
        item.mask |= HDI_TEXT;
        item.pszText = column.pszText;
    }
    if (column.mask & LVCF_IMAGE) {
        item.mask |= HDI_IMAGE;
        item.iImage = column.iImage;
    }
    if (column.mask & LVCF_ORDER) {
        item.mask |= HDI_ORDER;
        item.iOrder = column.iOrder;
    }
    return item;
}

bool ValidColumn(const ListViewState* s, int column)
{
    return column >= 0 && column < static_cast<int>(s->columns.size());
}

std::string ColumnTitle(const ListViewState* s, int column)
{
    char text[256] = {};
    HDITEMA item{};
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(s->header, HDM_GETITEMA, column, reinterpret_cast<LPARAM>(&item));
    return text;
}

// The width that shows every text of a column whole (LVSCW_AUTOSIZE), and the header's
// title too (LVSCW_AUTOSIZE_USEHEADER), which the last column stretches to the edge.
int AutoWidth(HWND hwnd, const ListViewState* s, int column, bool useHeader)
{
    int subItem = s->columns[column].subItem;
    int width = 0;
    for (const ListItem& item : s->items)
        width = std::max(width, CellTextWidth(s, item.Text(subItem)));
    if (column == 0) {
        RECT icon = s->items.empty() ? RECT{} : IconRect(hwnd, s, 0);
        width += icon.right - icon.left;
    }
    if (!useHeader)
        return width;
    width = std::max(width, CellTextWidth(s, ColumnTitle(s, column)));
    std::vector<ColumnSpan> spans = ColumnSpans(s);
    if (!spans.empty() && spans.back().column == column) {
        RECT client;
        GetClientRect(hwnd, &client);
        width = std::max<int>(width, client.right - spans.back().left);
    }
    return width;
}

}  // namespace

const std::string& ListItem::Text(int subItem) const
{
    return subItem >= 0 && subItem < static_cast<int>(texts.size()) ? texts[subItem] : kNoText;
}

bool ChangeState(HWND hwnd, int item, UINT state, UINT mask)
{
    ListViewState* s = ListState(hwnd);
    if (s == nullptr)
        return false;
    if (item != -1)
        return ChangeOne(hwnd, item, state, mask);
    for (int each = 0; (s = ListState(hwnd)) != nullptr && each < ItemCount(s); ++each)
        ChangeOne(hwnd, each, state, mask);
    return true;
}

void SelectOnly(HWND hwnd, int item)
{
    ClearOthers(hwnd, item, LVIS_SELECTED | LVIS_FOCUSED);
    ChangeOne(hwnd, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    if (ListViewState* s = ListState(hwnd))
        s->anchor = item;
}

void SelectRange(HWND hwnd, int item)
{
    ListViewState* s = ListState(hwnd);
    if (s == nullptr)
        return;
    int anchor = ValidItem(s, s->anchor) ? s->anchor : item;
    int low = std::min(anchor, item), high = std::max(anchor, item);
    for (int other = 0; (s = ListState(hwnd)) != nullptr && other < ItemCount(s); ++other)
        if ((other < low || other > high) && (s->items[other].state & LVIS_SELECTED))
            ChangeOne(hwnd, other, 0, LVIS_SELECTED);
    for (int each = low; each <= high; ++each)
        ChangeOne(hwnd, each, LVIS_SELECTED, LVIS_SELECTED);
    ChangeOne(hwnd, item, LVIS_FOCUSED, LVIS_FOCUSED);
    if ((s = ListState(hwnd)) != nullptr)
        s->anchor = anchor;
}

int FocusedItem(const ListViewState* s)
{
    for (int item = 0; item < ItemCount(s); ++item)
        if (s->items[item].state & LVIS_FOCUSED)
            return item;
    return -1;
}

LRESULT InsertItem(HWND hwnd, ListViewState* s, const LVITEMA* source)
{
    if (source == nullptr || source->iSubItem != 0 || source->iItem < 0)
        return -1;
    ListItem item;
    if (source->mask & LVIF_TEXT)
        StoreText(&item, 0, TextOf(source->pszText));
    if (source->mask & LVIF_IMAGE)
        item.image = source->iImage;
    if (source->mask & LVIF_PARAM)
        item.param = source->lParam;
    if (source->mask & LVIF_INDENT)
        item.indent = source->iIndent;
    if (source->mask & LVIF_STATE)
        item.state = source->state & source->stateMask &
                     (LVIS_FOCUSED | LVIS_SELECTED | LVIS_CUT | LVIS_DROPHILITED |
                      LVIS_OVERLAYMASK | LVIS_STATEIMAGEMASK);
    int index = std::min(source->iItem, ItemCount(s));
    if (ListStyle(hwnd) & (LVS_SORTASCENDING | LVS_SORTDESCENDING))
        index = SortedPosition(hwnd, s, item.Text(0));
    UINT exclusive = ExclusiveBits(hwnd, 0, item.state);
    for (ListItem& other : s->items)
        other.state &= ~exclusive;
    s->items.insert(s->items.begin() + index, std::move(item));
    if (s->anchor >= index)
        ++s->anchor;
    UpdateScrolling(hwnd, s);
    InvalidateFrom(hwnd, s, index);
    NotifyItem(hwnd, LVN_INSERTITEM, index, 0, 0, 0, s->items[index].param);
    return index;
}

LRESULT DeleteItem(HWND hwnd, ListViewState* s, int item)
{
    if (!ValidItem(s, item))
        return FALSE;
    NotifyItem(hwnd, LVN_DELETEITEM, item, 0, 0, 0, s->items[item].param);
    s = ListState(hwnd);
    if (s == nullptr || !ValidItem(s, item))
        return FALSE;
    s->items.erase(s->items.begin() + item);
    if (s->anchor == item)
        s->anchor = -1;
    else if (s->anchor > item)
        --s->anchor;
    UpdateScrolling(hwnd, s);
    InvalidateFrom(hwnd, s, item);
    return TRUE;
}

LRESULT DeleteAllItems(HWND hwnd, ListViewState* s)
{
    bool quiet = NotifyItem(hwnd, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0) != 0;
    for (int item = 0; !quiet && (s = ListState(hwnd)) != nullptr && item < ItemCount(s); ++item)
        NotifyItem(hwnd, LVN_DELETEITEM, item, 0, 0, 0, s->items[item].param);
    s = ListState(hwnd);
    if (s == nullptr)
        return FALSE;
    s->items.clear();
    s->anchor = -1;
    s->top = 0;
    UpdateScrolling(hwnd, s);
    Invalidate(hwnd, s, nullptr);
    return TRUE;
}

LRESULT GetItem(const ListViewState* s, LVITEMA* out)
{
    if (out == nullptr || !ValidItem(s, out->iItem) || !ValidSubItem(s, out->iSubItem))
        return FALSE;
    const ListItem& item = s->items[out->iItem];
    if (out->mask & LVIF_TEXT)
        CopyText(item.Text(out->iSubItem), out->pszText, out->cchTextMax);
    if (out->iSubItem != 0)
        return TRUE;
    if (out->mask & LVIF_IMAGE)
        out->iImage = item.image;
    if (out->mask & LVIF_PARAM)
        out->lParam = item.param;
    if (out->mask & LVIF_STATE)
        out->state = item.state & out->stateMask;
    if (out->mask & LVIF_INDENT)
        out->iIndent = item.indent;
    return TRUE;
}

LRESULT SetItem(HWND hwnd, ListViewState* s, const LVITEMA* source)
{
    if (source == nullptr || !ValidItem(s, source->iItem) || !ValidSubItem(s, source->iSubItem))
        return FALSE;
    int index = source->iItem;
    if (source->iSubItem != 0) {
        if (source->mask & LVIF_TEXT)
            return SetItemText(hwnd, s, index, source);
        return TRUE;
    }
    ListItem& item = s->items[index];
    UINT changed = 0;
    if ((source->mask & LVIF_TEXT) && item.Text(0) != TextOf(source->pszText))
        changed |= LVIF_TEXT;
    if ((source->mask & LVIF_IMAGE) && item.image != source->iImage)
        changed |= LVIF_IMAGE;
    if ((source->mask & LVIF_PARAM) && item.param != source->lParam)
        changed |= LVIF_PARAM;
    if ((source->mask & LVIF_INDENT) && item.indent != source->iIndent)
        changed |= LVIF_INDENT;
    if (changed != 0) {
        if (NotifyItem(hwnd, LVN_ITEMCHANGING, index, 0, 0, changed, item.param) != 0)
            return FALSE;
        s = ListState(hwnd);
        if (s == nullptr || !ValidItem(s, index))
            return FALSE;
        ListItem& target = s->items[index];
        if (changed & LVIF_TEXT)
            StoreText(&target, 0, TextOf(source->pszText));
        if (changed & LVIF_IMAGE)
            target.image = source->iImage;
        if (changed & LVIF_PARAM)
            target.param = source->lParam;
        if (changed & LVIF_INDENT)
            target.indent = source->iIndent;
        InvalidateItem(hwnd, s, index);
        NotifyItem(hwnd, LVN_ITEMCHANGED, index, 0, 0, changed, target.param);
    }
    if (source->mask & LVIF_STATE)
        return ChangeState(hwnd, index, source->state, source->stateMask);
    return TRUE;
}

LRESULT GetItemText(const ListViewState* s, int item, LVITEMA* out)
{
    if (out == nullptr)
        return 0;
    if (!ValidItem(s, item) || !ValidSubItem(s, out->iSubItem)) {
        CopyText(std::string(), out->pszText, out->cchTextMax);
        return 0;
    }
    return CopyText(s->items[item].Text(out->iSubItem), out->pszText, out->cchTextMax);
}

LRESULT SetItemText(HWND hwnd, ListViewState* s, int item, const LVITEMA* source)
{
    if (source == nullptr || !ValidItem(s, item) || !ValidSubItem(s, source->iSubItem))
        return FALSE;
    if (source->iSubItem == 0) {
        LVITEMA change{};
        change.mask = LVIF_TEXT;
        change.iItem = item;
        change.pszText = source->pszText;
        return SetItem(hwnd, s, &change);
    }
    StoreText(&s->items[item], source->iSubItem, TextOf(source->pszText));
    InvalidateItem(hwnd, s, item);
    return TRUE;
}

LRESULT GetNextItem(const ListViewState* s, int start, UINT flags)
{
    UINT wanted = 0;
    if (flags & LVNI_FOCUSED)
        wanted |= LVIS_FOCUSED;
    if (flags & LVNI_SELECTED)
        wanted |= LVIS_SELECTED;
    if (flags & LVNI_CUT)
        wanted |= LVIS_CUT;
    if (flags & LVNI_DROPHILITED)
        wanted |= LVIS_DROPHILITED;
    if (flags & (LVNI_TOLEFT | LVNI_TORIGHT))
        return -1;  // report view has one column of items
    int step = (flags & LVNI_ABOVE) ? -1 : 1;
    int item = start;
    if (start < 0)
        item = step > 0 ? -1 : ItemCount(s);
    for (item += step; item >= 0 && item < ItemCount(s); item += step)
        if ((s->items[item].state & wanted) == wanted)
            return item;
    return -1;
}

LRESULT SelectedCount(const ListViewState* s)
{
    return std::count_if(s->items.begin(), s->items.end(),
                         [](const ListItem& item) { return (item.state & LVIS_SELECTED) != 0; });
}

LRESULT SortItems(HWND hwnd, ListViewState* s, PFNLVCOMPARE compare, LPARAM param, bool byIndex)
{
    if (compare == nullptr)
        return FALSE;
    // The comparison sees the items where they stood before the sort; they move only once
    // every comparison is done.
    std::vector<int> order(s->items.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<LPARAM> keys(s->items.size());
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = byIndex ? static_cast<LPARAM>(i) : s->items[i].param;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compare(keys[a], keys[b], param) < 0; });
    s = ListState(hwnd);
    if (s == nullptr || s->items.size() != order.size())
        return FALSE;
    std::vector<ListItem> sorted;
    sorted.reserve(order.size());
    int anchor = -1;
    for (int from : order) {
        if (from == s->anchor)
            anchor = static_cast<int>(sorted.size());
        sorted.push_back(std::move(s->items[from]));
    }
    s->items = std::move(sorted);
    s->anchor = anchor;
    Invalidate(hwnd, s, nullptr);
    return TRUE;
}

// ---- Columns ----

int CellTextWidth(const ListViewState* s, const std::string& text)
{
    return TextExtent(ControlFont(s), text).cx + 2 * kTextMargin;
}

LRESULT InsertColumn(HWND hwnd, ListViewState* s, int column, const LVCOLUMNA* source)
{
    if (source == nullptr || column < 0)
        return -1;
    int index = std::min(column, static_cast<int>(s->columns.size()));
    HDITEMA item = HeaderItemOf(*source);
    item.mask |= HDI_FORMAT | HDI_WIDTH;
    if (!(source->mask & LVCF_FMT))
        item.fmt = HDF_STRING | HDF_LEFT;
    if (!(source->mask & LVCF_WIDTH))
        item.cxy = 0;
    index = static_cast<int>(
        SendMessageA(s->header, HDM_INSERTITEMA, index, reinterpret_cast<LPARAM>(&item)));
    if (index < 0)
        return -1;
    ListColumn added;
    added.format = (source->mask & LVCF_FMT) ? source->fmt : LVCFMT_LEFT;
    added.subItem = (source->mask & LVCF_SUBITEM) ? source->iSubItem : index;
    added.image = (source->mask & LVCF_IMAGE) ? source->iImage : 0;
    s = ListState(hwnd);
    if (s == nullptr)
        return -1;
    s->columns.insert(s->columns.begin() + index, added);
    Invalidate(hwnd, s, nullptr);
    return index;
}

LRESULT DeleteColumn(HWND hwnd, ListViewState* s, int column)
{
    if (!ValidColumn(s, column) || !SendMessageA(s->header, HDM_DELETEITEM, column, 0))
        return FALSE;
    s = ListState(hwnd);
    if (s == nullptr || !ValidColumn(s, column))
        return FALSE;
    s->columns.erase(s->columns.begin() + column);
    Invalidate(hwnd, s, nullptr);
    return TRUE;
}

LRESULT GetColumn(const ListViewState* s, int column, LVCOLUMNA* out)
{
    if (out == nullptr || !ValidColumn(s, column))
        return FALSE;
    const ListColumn& source = s->columns[column];
    HDITEMA item{};
    item.mask = HDI_WIDTH | HDI_ORDER | ((out->mask & LVCF_TEXT) ? HDI_TEXT : 0);
    item.pszText = out->pszText;
    item.cchTextMax = out->cchTextMax;
    SendMessageA(s->header, HDM_GETITEMA, column, reinterpret_cast<LPARAM>(&item));
    if (out->mask & LVCF_FMT)
        out->fmt = source.format;
    if (out->mask & LVCF_WIDTH)
        out->cx = item.cxy;
    if (out->mask & LVCF_SUBITEM)
        out->iSubItem = source.subItem;
    if (out->mask & LVCF_IMAGE)
        out->iImage = source.image;
    if (out->mask & LVCF_ORDER)
        out->iOrder = item.iOrder;
    return TRUE;
}

LRESULT SetColumn(HWND hwnd, ListViewState* s, int column, const LVCOLUMNA* source)
{
    if (source == nullptr || !ValidColumn(s, column))
        return FALSE;
    ListColumn& target = s->columns[column];
    if (source->mask & LVCF_FMT)
        target.format = source->fmt;
    if (source->mask & LVCF_SUBITEM)
        target.subItem = source->iSubItem;
    if (source->mask & LVCF_IMAGE)
        target.image = source->iImage;
    HDITEMA item = HeaderItemOf(*source);
    if (item.mask != 0)
        SendMessageA(s->header, HDM_SETITEMA, column, reinterpret_cast<LPARAM>(&item));
    if ((s = ListState(hwnd)) != nullptr)
        Invalidate(hwnd, s, nullptr);
    return TRUE;
}

int ColumnWidth(const ListViewState* s, int column)
{
    if (!ValidColumn(s, column))
        return 0;
    HDITEMA item{};
    item.mask = HDI_WIDTH;
    SendMessageA(s->header, HDM_GETITEMA, column, reinterpret_cast<LPARAM>(&item));
    return item.cxy;
}

LRESULT SetColumnWidth(HWND hwnd, ListViewState* s, int column, int width)
{
    if (!ValidColumn(s, column))
        return FALSE;
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER)
        width = AutoWidth(hwnd, s, column, width == LVSCW_AUTOSIZE_USEHEADER);
    HDITEMA item{};
    item.mask = HDI_WIDTH;
    item.cxy = std::max(0, width);
    return SendMessageA(s->header, HDM_SETITEMA, column, reinterpret_cast<LPARAM>(&item)) != 0;
}

}  // namespace platform
