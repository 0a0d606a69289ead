// Painting the list view: the background in WM_ERASEBKGND (which comes through the window
// procedure, so a subclass may paint over it), then the rows that the update region
// touches, with NM_CUSTOMDRAW at the pre-paint, item pre-paint and sub-item pre-paint
// stages and the text and background colours the parent leaves in the structure honoured
// per cell; the selection in the highlight colours (full row or the label), the focus
// rectangle, and grid lines.
#include "platform/comctl32/ListView.h"

#include "platform/comctl32/ImageListCalls.h"

#include <algorithm>

namespace platform {
namespace {

struct RowPaint {
    HDC hdc;
    int item;
    RECT row;
    bool selected;  // drawn in the selection colours
    bool focus;     // draws the focus rectangle
    COLORREF text;  // the item's colours after its custom-draw stage
    COLORREF back;
    bool notifySubItems;
};

COLORREF Resolve(COLORREF color, int fallback)
{
    return color == CLR_DEFAULT ? GetSysColor(fallback) : color;
}

LRESULT CustomDraw(HWND hwnd, NMLVCUSTOMDRAW* cd)
{
    return NotifyParent(hwnd, NM_CUSTOMDRAW, &cd->nmcd.hdr);
}

NMLVCUSTOMDRAW Stage(HDC hdc, DWORD stage, const RECT& rect)
{
    NMLVCUSTOMDRAW cd{};
    cd.nmcd.dwDrawStage = stage;
    cd.nmcd.hdc = hdc;
    cd.nmcd.rc = rect;
    return cd;
}

// The font selected in a device context, left in place.
HGDIOBJ CurrentFont(HDC hdc, HFONT probe)
{
    HGDIOBJ current = SelectObject(hdc, probe);
    SelectObject(hdc, current);
    return current;
}

UINT Alignment(const ListViewState* s, int column)
{
    if (column == 0)
        return DT_LEFT;  // the first column is always left-aligned
    switch (s->columns[column].format & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT: return DT_RIGHT;
    case LVCFMT_CENTER: return DT_CENTER;
    default: return DT_LEFT;
    }
}

void Fill(HDC hdc, const RECT& r, COLORREF color)
{
    if (color == CLR_NONE || r.right <= r.left || r.bottom <= r.top)
        return;
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(hdc, &r, brush);
    DeleteObject(brush);
}

COLORREF HighlightBack(const ListViewState* s)
{
    return GetSysColor(s->focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
}

COLORREF HighlightText(const ListViewState* s)
{
    return GetSysColor(s->focused ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
}

void DrawIcon(HWND hwnd, const ListViewState* s, const RowPaint& row)
{
    HIMAGELIST images = SmallImages(s);
    SIZE size = ImageSize(images);
    RECT icon = IconRect(hwnd, s, row.item);
    if (size.cx == 0 || icon.right - icon.left < size.cx)
        return;
    UINT style = ILD_TRANSPARENT | (row.selected && s->focused ? ILD_SELECTED : 0);
    DrawImage(images, s->items[row.item].image, row.hdc, icon.left,
              (icon.top + icon.bottom - size.cy) / 2, style);
}

// The part of column 0 the selection colours cover without LVS_EX_FULLROWSELECT: the
// label as wide as its text.
RECT LabelHighlight(HWND hwnd, const ListViewState* s, int item, const RECT& cell)
{
    RECT label = LabelRect(hwnd, s, item);
    SIZE text = TextExtent(ControlFont(s), s->items[item].Text(0));
    label.right = std::min<int>(cell.right, label.left + kLabelMargin + text.cx + kTextMargin);
    return label;
}

void DrawCell(HWND hwnd, const ListViewState* s, const RowPaint& row, const ColumnSpan& span,
              COLORREF text, COLORREF back)
{
    RECT cell{span.left, row.row.top, span.right, row.row.bottom};
    RECT fill = cell;
    if (s->exStyle & LVS_EX_GRIDLINES) {
        fill.right -= 1;
        fill.bottom -= 1;
    }
    Fill(row.hdc, fill, back);
    bool fullRow = (s->exStyle & LVS_EX_FULLROWSELECT) != 0;
    bool highlighted = row.selected && (fullRow || span.column == 0);
    if (highlighted) {
        RECT mark = fill;
        if (span.column == 0) {
            RECT label =
                fullRow ? LabelRect(hwnd, s, row.item) : LabelHighlight(hwnd, s, row.item, cell);
            mark.left = label.left;
            mark.right = std::min(fill.right, label.right);
        }
        Fill(row.hdc, mark, HighlightBack(s));
        text = HighlightText(s);
    }
    if (span.column == 0)
        DrawIcon(hwnd, s, row);
    RECT area = CellTextArea(hwnd, s, row.item, span.column);
    if (area.right <= area.left)
        return;
    const std::string& content = s->items[row.item].Text(s->columns[span.column].subItem);
    SetTextColor(row.hdc, text);
    SetBkMode(row.hdc, TRANSPARENT);
    DrawTextA(row.hdc, content.c_str(), static_cast<int>(content.size()), &area,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS |
                  Alignment(s, span.column));
}

void PaintCell(HWND hwnd, const ListViewState* s, const RowPaint& row, const ColumnSpan& span)
{
    COLORREF text = row.text, back = row.back;
    LRESULT answer = CDRF_DODEFAULT;
    if (row.notifySubItems) {
        RECT cell{span.left, row.row.top, span.right, row.row.bottom};
        NMLVCUSTOMDRAW cd = Stage(row.hdc, CDDS_ITEMPREPAINT | CDDS_SUBITEM, cell);
        cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row.item);
        cd.nmcd.uItemState = (row.selected ? CDIS_SELECTED : 0) | (row.focus ? CDIS_FOCUS : 0);
        cd.nmcd.lItemlParam = s->items[row.item].param;
        cd.clrText = text;
        cd.clrTextBk = back;
        cd.iSubItem = s->columns[span.column].subItem;
        answer = CustomDraw(hwnd, &cd);
        if (answer & CDRF_SKIPDEFAULT)
            return;
        text = cd.clrText;
        back = cd.clrTextBk;
    }
    if (!(answer & CDRF_NEWFONT))
        SelectObject(row.hdc, ControlFont(s));
    DrawCell(hwnd, s, row, span, Resolve(text, COLOR_WINDOWTEXT), Resolve(back, COLOR_WINDOW));
    if (answer & CDRF_NOTIFYPOSTPAINT) {
        RECT cell{span.left, row.row.top, span.right, row.row.bottom};
        NMLVCUSTOMDRAW cd = Stage(row.hdc, CDDS_ITEMPOSTPAINT | CDDS_SUBITEM, cell);
        cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row.item);
        cd.nmcd.lItemlParam = s->items[row.item].param;
        cd.iSubItem = s->columns[span.column].subItem;
        CustomDraw(hwnd, &cd);
    }
}

void DrawFocus(HWND hwnd, const ListViewState* s, const RowPaint& row,
               const std::vector<ColumnSpan>& spans)
{
    RECT focus = row.row;
    if (!(s->exStyle & LVS_EX_FULLROWSELECT)) {
        RECT cell = CellRect(hwnd, s, row.item, 0);
        focus = LabelHighlight(hwnd, s, row.item, cell);
    } else if (!spans.empty()) {
        focus.left = spans.front().left;
        focus.right = spans.front().right;
        for (const ColumnSpan& span : spans)
            focus.right = std::max(focus.right, span.right);
    }
    if (s->exStyle & LVS_EX_GRIDLINES)
        focus.bottom -= 1;
    SetTextColor(row.hdc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(row.hdc, GetSysColor(COLOR_WINDOW));
    DrawFocusRect(row.hdc, &focus);
}

void PaintRow(HWND hwnd, ListViewState* s, HDC hdc, int item, const std::vector<ColumnSpan>& spans,
              bool notifyItems)
{
    const ListItem& entry = s->items[item];
    RowPaint row{};
    row.hdc = hdc;
    row.item = item;
    row.row = RowRect(hwnd, s, item);
    row.selected =
        (entry.state & LVIS_SELECTED) && (s->focused || (ListStyle(hwnd) & LVS_SHOWSELALWAYS));
    row.focus = (entry.state & LVIS_FOCUSED) && s->focused;
    row.text = s->textColor;
    row.back = s->textBackground;
    LRESULT answer = CDRF_DODEFAULT;
    if (notifyItems) {
        NMLVCUSTOMDRAW cd = Stage(hdc, CDDS_ITEMPREPAINT, row.row);
        cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(item);
        cd.nmcd.uItemState =
            ((entry.state & LVIS_SELECTED) ? CDIS_SELECTED : 0) | (row.focus ? CDIS_FOCUS : 0);
        cd.nmcd.lItemlParam = entry.param;
        cd.clrText = row.text;
        cd.clrTextBk = row.back;
        answer = CustomDraw(hwnd, &cd);
        if ((s = ListState(hwnd)) == nullptr || !ValidItem(s, item) || (answer & CDRF_SKIPDEFAULT))
            return;
        row.text = cd.clrText;
        row.back = cd.clrTextBk;
    }
    row.notifySubItems = (answer & CDRF_NOTIFYSUBITEMDRAW) != 0;
    HGDIOBJ itemFont = (answer & CDRF_NEWFONT) ? CurrentFont(hdc, ControlFont(s)) : nullptr;
    for (const ColumnSpan& span : spans) {
        if (itemFont != nullptr)
            SelectObject(hdc, itemFont);
        PaintCell(hwnd, s, row, span);
        if ((s = ListState(hwnd)) == nullptr || !ValidItem(s, item))
            return;
    }
    if (row.focus)
        DrawFocus(hwnd, s, row, spans);
    if (answer & CDRF_NOTIFYPOSTPAINT) {
        NMLVCUSTOMDRAW cd = Stage(hdc, CDDS_ITEMPOSTPAINT, row.row);
        cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(item);
        cd.nmcd.lItemlParam = s->items[item].param;
        CustomDraw(hwnd, &cd);
    }
}

void Line(HDC hdc, const RECT& r, HBRUSH brush)
{
    FillRect(hdc, &r, brush);
}

// Grid lines run through the whole rows area, below the last item too.
void DrawGridLines(HWND hwnd, const ListViewState* s, HDC hdc, const std::vector<ColumnSpan>& spans,
                   const RECT& clip)
{
    RECT area = RowsArea(hwnd, s);
    HBRUSH brush = GetSysColorBrush(COLOR_BTNFACE);
    int right = area.right;
    for (const ColumnSpan& span : spans)
        right = std::max(right, span.right);
    int first = std::max(0, (clip.top - area.top) / s->rowHeight);
    for (int y = area.top + first * s->rowHeight + s->rowHeight - 1;
         y < area.bottom && y < clip.bottom; y += s->rowHeight)
        Line(hdc, RECT{area.left, y, right, y + 1}, brush);
    for (const ColumnSpan& span : spans)
        Line(hdc, RECT{span.right - 1, area.top, span.right, area.bottom}, brush);
}

}  // namespace

LRESULT EraseBackground(HWND hwnd, const ListViewState* s, HDC hdc)
{
    if (s->background == CLR_NONE)
        return 1;
    RECT client;
    GetClientRect(hwnd, &client);
    Fill(hdc, client, s->background);
    return 1;
}

void Paint(HWND hwnd, ListViewState* s, HDC hdc)
{
    RECT client, clip;
    GetClientRect(hwnd, &client);
    if (GetClipBox(hdc, &clip) == ERROR)
        clip = client;
    NMLVCUSTOMDRAW cd = Stage(hdc, CDDS_PREPAINT, client);
    cd.clrText = s->textColor;
    cd.clrTextBk = s->textBackground;
    LRESULT answer = CustomDraw(hwnd, &cd);
    if ((s = ListState(hwnd)) == nullptr || (answer & CDRF_SKIPDEFAULT))
        return;
    RECT area = RowsArea(hwnd, s);
    std::vector<ColumnSpan> spans = ColumnSpans(s);
    int bottom = std::min(clip.bottom, area.bottom);
    if ((ListStyle(hwnd) & LVS_TYPEMASK) == LVS_REPORT && bottom > area.top) {
        int first = s->top + std::max(0, static_cast<int>(clip.top - area.top)) / s->rowHeight;
        int last = std::min(s->top + (bottom - 1 - area.top) / s->rowHeight, ItemCount(s) - 1);
        for (int item = first; item <= last && s != nullptr; ++item) {
            PaintRow(hwnd, s, hdc, item, spans, (answer & CDRF_NOTIFYITEMDRAW) != 0);
            if ((s = ListState(hwnd)) == nullptr || item >= ItemCount(s))
                return;
        }
        if (s->exStyle & LVS_EX_GRIDLINES)
            DrawGridLines(hwnd, s, hdc, spans, clip);
    }
    if (answer & CDRF_NOTIFYPOSTPAINT) {
        NMLVCUSTOMDRAW post = Stage(hdc, CDDS_POSTPAINT, client);
        CustomDraw(hwnd, &post);
    }
}

}  // namespace platform
