// The SysListView32 class: its window procedure, one case per message, and what belongs
// to the control as a whole: creating its header and its tooltip, the fonts, colours,
// image lists and extended styles, the header's notifications (turned into
// LVN_COLUMNCLICK and the list's own layout, and passed on to the list's parent in the
// form the parent takes), and destruction, which deletes the items with their
// notifications and the image lists the list owns.
#include "platform/comctl32/ListView.h"

#include "platform/comctl32/CommonControls.h"
#include "platform/comctl32/HeaderItemFields.h"
#include "platform/comctl32/ImageListCalls.h"
#include "platform/comctl32/WideText.h"

#include <algorithm>
#include <string>
#include <utility>

namespace platform {

ListViewState* ListState(HWND hwnd)
{
    return StateOf<ListViewState>(hwnd);
}

LONG ListStyle(HWND hwnd)
{
    return GetWindowLongA(hwnd, GWL_STYLE);
}

bool ValidItem(const ListViewState* s, int item)
{
    return item >= 0 && item < ItemCount(s);
}

int ItemCount(const ListViewState* s)
{
    return static_cast<int>(s->items.size());
}

HIMAGELIST SmallImages(const ListViewState* s)
{
    return s->images[LVSIL_SMALL];
}

void Invalidate(HWND hwnd, const ListViewState* s, const RECT* area)
{
    if (s->redraw)
        InvalidateRect(hwnd, area, TRUE);
}

namespace {

// ---- Creation and destruction ----

DWORD HeaderStyle(HWND hwnd, DWORD exStyle)
{
    LONG style = ListStyle(hwnd);
    DWORD header = WS_CHILD | HDS_HORZ | HDS_FULLDRAG;
    if (!(style & LVS_NOSORTHEADER))
        header |= HDS_BUTTONS;
    if (exStyle & LVS_EX_HEADERDRAGDROP)
        header |= HDS_DRAGDROP;
    if ((style & LVS_TYPEMASK) == LVS_REPORT && !(style & LVS_NOCOLUMNHEADER))
        header |= WS_VISIBLE;
    return header;
}

// The tooltip shows info tips; it exists only where the tooltip class is registered.
void CreateTooltip(HWND hwnd, ListViewState* s)
{
    HWND tooltip = CreateWindowExA(
        0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd, nullptr, nullptr, nullptr);
    if ((s = ListState(hwnd)) == nullptr || tooltip == nullptr)
        return;
    s->tooltip = tooltip;
    s->ownTooltip = true;
    AddTipTool(hwnd, s);
}

LRESULT OnCreate(HWND hwnd, ListViewState* s)
{
    s->unicodeParent = ParentTakesUnicode(hwnd);
    HWND header = CreateWindowExA(0, WC_HEADERA, nullptr, HeaderStyle(hwnd, s->exStyle), 0, 0, 0, 0,
                                  hwnd, nullptr, nullptr, nullptr);
    if ((s = ListState(hwnd)) == nullptr || header == nullptr)
        return -1;
    s->header = header;
    SendMessageA(header, WM_SETFONT, reinterpret_cast<WPARAM>(s->font), FALSE);
    MeasureRows(s);
    LayoutHeader(hwnd, s);
    CreateTooltip(hwnd, s);
    return 0;
}

LRESULT OnDestroy(HWND hwnd, ListViewState* s)
{
    DeleteAllItems(hwnd, s);
    if ((s = ListState(hwnd)) == nullptr)
        return 0;
    if (s->ownTooltip && s->tooltip != nullptr)
        DestroyWindow(s->tooltip);
    s->tooltip = nullptr;
    // The list owns its image lists unless they are shared.
    if (!(ListStyle(hwnd) & LVS_SHAREIMAGELISTS))
        for (HIMAGELIST& images : s->images)
            DestroyImages(std::exchange(images, nullptr));
    return 0;
}

// ---- Appearance ----

LRESULT OnSetFont(HWND hwnd, ListViewState* s, WPARAM wParam, LPARAM lParam)
{
    s->font = reinterpret_cast<HFONT>(wParam);
    if (s->header != nullptr)
        SendMessageA(s->header, WM_SETFONT, wParam, lParam);
    MeasureRows(s);
    LayoutHeader(hwnd, s);
    UpdateScrolling(hwnd, s);
    if (lParam)
        Invalidate(hwnd, s, nullptr);
    return 0;
}

LRESULT SetImageList(HWND hwnd, ListViewState* s, WPARAM which, HIMAGELIST images)
{
    if (which > LVSIL_STATE)
        return 0;
    HIMAGELIST old = s->images[which];
    s->images[which] = images;
    if (which == LVSIL_SMALL) {
        MeasureRows(s);
        UpdateScrolling(hwnd, s);
    }
    Invalidate(hwnd, s, nullptr);
    return reinterpret_cast<LRESULT>(old);
}

LRESULT SetExtendedStyle(HWND hwnd, ListViewState* s, WPARAM mask, LPARAM style)
{
    DWORD old = s->exStyle;
    DWORD change = mask != 0 ? static_cast<DWORD>(mask) : 0xFFFFFFFF;
    s->exStyle = (old & ~change) | (static_cast<DWORD>(style) & change);
    if (s->header != nullptr && ((old ^ s->exStyle) & LVS_EX_HEADERDRAGDROP)) {
        LONG header = GetWindowLongA(s->header, GWL_STYLE);
        SetWindowLongA(s->header, GWL_STYLE,
                       (s->exStyle & LVS_EX_HEADERDRAGDROP) ? (header | HDS_DRAGDROP)
                                                            : (header & ~HDS_DRAGDROP));
    }
    if ((old ^ s->exStyle) & LVS_EX_INFOTIP) {
        s->tipItem = s->tipSubItem = -1;
        if (s->tooltip != nullptr)
            SendMessageA(s->tooltip, TTM_POP, 0, 0);
    }
    Invalidate(hwnd, s, nullptr);
    return old;
}

LRESULT SetColor(HWND hwnd, ListViewState* s, COLORREF* target, COLORREF color)
{
    *target = color;
    Invalidate(hwnd, s, nullptr);
    return TRUE;
}

LRESULT SetTooltips(HWND hwnd, ListViewState* s, HWND tooltip)
{
    HWND old = s->tooltip;
    s->tooltip = tooltip;
    s->ownTooltip = false;
    s->tipItem = s->tipSubItem = -1;
    AddTipTool(hwnd, s);
    return reinterpret_cast<LRESULT>(old);
}

LRESULT OnStyleChanged(HWND hwnd, ListViewState* s, WPARAM which, const STYLESTRUCT* change)
{
    if (which == static_cast<WPARAM>(GWL_STYLE) && change != nullptr &&
        ((change->styleOld ^ change->styleNew) & (LVS_TYPEMASK | LVS_NOCOLUMNHEADER))) {
        LayoutHeader(hwnd, s);
        UpdateScrolling(hwnd, s);
        Invalidate(hwnd, s, nullptr);
    }
    return 0;
}

LRESULT OnSetRedraw(HWND hwnd, ListViewState* s, bool on)
{
    s->redraw = on;
    if (on) {
        UpdateScrolling(hwnd, s);
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    }
    return 0;
}

// ---- The header's notifications ----

bool IsWideHeaderCode(UINT code)
{
    return code <= HDN_ITEMCHANGINGW && code >= HDN_GETDISPINFOW;
}

bool IsNarrowHeaderCode(UINT code)
{
    return code <= HDN_ITEMCHANGINGA && code >= HDN_GETDISPINFOA;
}

constexpr UINT kWideOffset = HDN_ITEMCHANGINGA - HDN_ITEMCHANGINGW;

HDITEMA NarrowHeaderItem(const HDITEMW& wide, std::string* text)
{
    HDITEMA item{};
    item.mask = wide.mask;
    item.cxy = wide.cxy;
    item.hbm = wide.hbm;
    item.fmt = wide.fmt;
    item.lParam = wide.lParam;
    item.iImage = wide.iImage;
    item.iOrder = wide.iOrder;
    item.type = wide.type;
    item.pvFilter = wide.pvFilter;
    item.state = wide.state;
    if ((wide.mask & HDI_TEXT) && wide.pszText != nullptr) {
        *text = Narrow(wide.pszText);
        item.pszText = text->data();
        item.cchTextMax = static_cast<int>(text->size()) + 1;
    }
    return item;
}

HDITEMW WideHeaderItem(const HDITEMA& narrow, std::u16string* text)
{
    HDITEMW item = HeaderItemWithoutText<HDITEMW>(narrow);
    if ((narrow.mask & HDI_TEXT) && narrow.pszText != nullptr) {
        *text = Widen(narrow.pszText);
        item.pszText = text->data();
        item.cchTextMax = static_cast<int>(text->size()) + 1;
    }
    return item;
}

LRESULT SendToParent(HWND hwnd, NMHDR* header)
{
    HWND parent = GetParent(hwnd);
    if (parent == nullptr)
        return 0;
    return SendMessageA(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

// Passes a header notification on to the list's parent, converted to the form the parent
// takes; the header stays the sender.
LRESULT ForwardHeaderNotify(HWND hwnd, const ListViewState* s, NMHDR* header)
{
    bool wide = IsWideHeaderCode(header->code);
    bool narrow = IsNarrowHeaderCode(header->code);
    if (wide && !s->unicodeParent) {
        auto* source = reinterpret_cast<NMHEADERW*>(header);
        std::string text;
        HDITEMA item{};
        NMHEADERA nm{*header, source->iItem, source->iButton, nullptr};
        nm.hdr.code = header->code + kWideOffset;
        if (source->pitem != nullptr) {
            item = NarrowHeaderItem(*source->pitem, &text);
            nm.pitem = &item;
        }
        return SendToParent(hwnd, &nm.hdr);
    }
    if (narrow && s->unicodeParent) {
        auto* source = reinterpret_cast<NMHEADERA*>(header);
        std::u16string text;
        HDITEMW item{};
        NMHEADERW nm{*header, source->iItem, source->iButton, nullptr};
        nm.hdr.code = header->code - kWideOffset;
        if (source->pitem != nullptr) {
            item = WideHeaderItem(*source->pitem, &text);
            nm.pitem = &item;
        }
        return SendToParent(hwnd, &nm.hdr);
    }
    return SendToParent(hwnd, header);
}

LRESULT ColumnClick(HWND hwnd, const NMHEADERA* header)
{
    NMLISTVIEW nm{};
    nm.iItem = -1;
    nm.iSubItem = header->iItem;
    NotifyParent(hwnd, LVN_COLUMNCLICK, &nm.hdr);
    return 0;
}

LRESULT OnHeaderNotify(HWND hwnd, ListViewState* s, NMHDR* header)
{
    UINT code = header->code;
    if (IsWideHeaderCode(code))
        code += kWideOffset;  // the cases below are named by the 8-bit forms
    switch (code) {
    case HDN_ITEMCLICKA: return ColumnClick(hwnd, reinterpret_cast<NMHEADERA*>(header));
    case HDN_DIVIDERDBLCLICKA: {
        LRESULT result = ForwardHeaderNotify(hwnd, s, header);
        if ((s = ListState(hwnd)) != nullptr)
            SetColumnWidth(hwnd, s, reinterpret_cast<NMHEADERA*>(header)->iItem, LVSCW_AUTOSIZE);
        return result;
    }
    case HDN_ITEMCHANGEDA:
    case HDN_ENDDRAG: {
        // The columns move or change width: every row is drawn again, after the header has
        // taken the change.
        LRESULT result = ForwardHeaderNotify(hwnd, s, header);
        if ((s = ListState(hwnd)) != nullptr)
            Invalidate(hwnd, s, nullptr);
        return result;
    }
    case HDN_BEGINDRAG:
        if (!(s->exStyle & LVS_EX_HEADERDRAGDROP))
            return TRUE;
        return ForwardHeaderNotify(hwnd, s, header);
    default: return ForwardHeaderNotify(hwnd, s, header);
    }
}

LRESULT OnNotify(HWND hwnd, ListViewState* s, WPARAM wParam, LPARAM lParam)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header == nullptr || header->hwndFrom != s->header)
        return DefWindowProcA(hwnd, WM_NOTIFY, wParam, lParam);
    return OnHeaderNotify(hwnd, s, header);
}

// The header asks which form the list takes: the wide one, as the list is a Unicode
// window on Windows; the parent may ask the list to ask it again.
LRESULT OnNotifyFormat(HWND hwnd, ListViewState* s, WPARAM wParam, LPARAM command)
{
    if (command == NF_REQUERY) {
        s->unicodeParent = ParentTakesUnicode(hwnd);
        return s->unicodeParent ? NFR_UNICODE : NFR_ANSI;
    }
    HWND asking = reinterpret_cast<HWND>(wParam);
    if (command == NF_QUERY && asking != nullptr && GetParent(asking) == hwnd)
        return NFR_UNICODE;  // the header, also while it is being created
    return DefWindowProcA(hwnd, WM_NOTIFYFORMAT, wParam, command);
}

LRESULT OnSize(HWND hwnd, ListViewState* s)
{
    LayoutHeader(hwnd, s);
    UpdateScrolling(hwnd, s);
    return 0;
}

// ---- LVM_* ----

LRESULT GetColumnOrder(const ListViewState* s, WPARAM count, LPARAM order)
{
    return SendMessageA(s->header, HDM_GETORDERARRAY, count, order);
}

LRESULT SetColumnOrder(HWND hwnd, ListViewState* s, WPARAM count, LPARAM order)
{
    LRESULT done = SendMessageA(s->header, HDM_SETORDERARRAY, count, order);
    if (done && (s = ListState(hwnd)) != nullptr)
        Invalidate(hwnd, s, nullptr);
    return done;
}

LRESULT RedrawItems(HWND hwnd, const ListViewState* s, int first, int last)
{
    for (int item = std::max(first, s->top); item <= last && item < ItemCount(s); ++item)
        InvalidateItem(hwnd, s, item);
    return TRUE;
}

LRESULT Scroll(HWND hwnd, ListViewState* s, int dy)
{
    // Report view scrolls by whole rows, rounding the pixels away from zero.
    int rows = dy / s->rowHeight + (dy % s->rowHeight != 0 ? (dy > 0 ? 1 : -1) : 0);
    ScrollTo(hwnd, s, s->top + rows);
    return TRUE;
}

LRESULT StringWidth(const ListViewState* s, LPCSTR text)
{
    return text != nullptr ? TextExtent(ControlFont(s), text).cx : 0;
}

LRESULT OnListMessage(HWND hwnd, ListViewState* s, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* item = reinterpret_cast<LVITEMA*>(lParam);
    auto* column = reinterpret_cast<LVCOLUMNA*>(lParam);
    int index = static_cast<int>(wParam);
    switch (msg) {
    case LVM_GETBKCOLOR: return s->background;
    case LVM_SETBKCOLOR: return SetColor(hwnd, s, &s->background, static_cast<COLORREF>(lParam));
    case LVM_GETTEXTCOLOR: return s->textColor;
    case LVM_SETTEXTCOLOR: return SetColor(hwnd, s, &s->textColor, static_cast<COLORREF>(lParam));
    case LVM_GETTEXTBKCOLOR: return s->textBackground;
    case LVM_SETTEXTBKCOLOR:
        return SetColor(hwnd, s, &s->textBackground, static_cast<COLORREF>(lParam));
    case LVM_GETIMAGELIST:
        return wParam <= LVSIL_STATE ? reinterpret_cast<LRESULT>(s->images[wParam]) : 0;
    case LVM_SETIMAGELIST:
        return SetImageList(hwnd, s, wParam, reinterpret_cast<HIMAGELIST>(lParam));
    case LVM_GETITEMCOUNT: return ItemCount(s);
    case LVM_GETITEMA: return GetItem(s, item);
    case LVM_SETITEMA: return SetItem(hwnd, s, item);
    case LVM_INSERTITEMA: return InsertItem(hwnd, s, item);
    case LVM_DELETEITEM: return DeleteItem(hwnd, s, index);
    case LVM_DELETEALLITEMS: return DeleteAllItems(hwnd, s);
    case LVM_GETNEXTITEM: return GetNextItem(s, index, LOWORD(lParam));
    case LVM_GETITEMRECT: return GetItemRect(hwnd, s, index, reinterpret_cast<RECT*>(lParam));
    case LVM_GETSUBITEMRECT: return GetSubItemRect(hwnd, s, index, reinterpret_cast<RECT*>(lParam));
    case LVM_GETSTRINGWIDTHA: return StringWidth(s, reinterpret_cast<LPCSTR>(lParam));
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
        return info != nullptr ? HitTest(hwnd, s, info, msg == LVM_SUBITEMHITTEST) : -1;
    }
    case LVM_ENSUREVISIBLE: return EnsureVisible(hwnd, s, index, LOWORD(lParam) != 0);
    case LVM_SCROLL: return Scroll(hwnd, s, static_cast<int>(lParam));
    case LVM_REDRAWITEMS: return RedrawItems(hwnd, s, index, static_cast<int>(lParam));
    case LVM_UPDATE: InvalidateItem(hwnd, s, index); return TRUE;
    case LVM_GETCOLUMNA: return GetColumn(s, index, column);
    case LVM_SETCOLUMNA: return SetColumn(hwnd, s, index, column);
    case LVM_INSERTCOLUMNA: return InsertColumn(hwnd, s, index, column);
    case LVM_DELETECOLUMN: return DeleteColumn(hwnd, s, index);
    case LVM_GETCOLUMNWIDTH: return ColumnWidth(s, index);
    case LVM_SETCOLUMNWIDTH:
        return SetColumnWidth(hwnd, s, index, static_cast<short>(LOWORD(lParam)));
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(s->header);
    case LVM_GETTOPINDEX: return s->top;
    case LVM_GETCOUNTPERPAGE: return RowsPerPage(hwnd, s);
    case LVM_GETORIGIN: return FALSE;  // report view has no origin
    case LVM_SETITEMSTATE:
        return item != nullptr && ChangeState(hwnd, index, item->state, item->stateMask);
    case LVM_GETITEMSTATE:
        return ValidItem(s, index) ? s->items[index].state & static_cast<UINT>(lParam) : 0;
    case LVM_GETITEMTEXTA: return GetItemText(s, index, item);
    case LVM_SETITEMTEXTA: return SetItemText(hwnd, s, index, item);
    case LVM_SETITEMCOUNT:
        // Room ahead of time, within reason: the count is a hint.
        s->items.reserve(static_cast<size_t>(std::clamp(index, 0, 1 << 16)));
        return TRUE;
    case LVM_SORTITEMS:
        return SortItems(hwnd, s, reinterpret_cast<PFNLVCOMPARE>(lParam),
                         static_cast<LPARAM>(wParam), false);
    case LVM_SORTITEMSEX:
        return SortItems(hwnd, s, reinterpret_cast<PFNLVCOMPARE>(lParam),
                         static_cast<LPARAM>(wParam), true);
    case LVM_GETSELECTEDCOUNT: return SelectedCount(s);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: return SetExtendedStyle(hwnd, s, wParam, lParam);
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return s->exStyle;
    case LVM_SETCOLUMNORDERARRAY: return SetColumnOrder(hwnd, s, wParam, lParam);
    case LVM_GETCOLUMNORDERARRAY: return GetColumnOrder(s, wParam, lParam);
    case LVM_GETTOOLTIPS: return reinterpret_cast<LRESULT>(s->tooltip);
    case LVM_SETTOOLTIPS: return SetTooltips(hwnd, s, reinterpret_cast<HWND>(wParam));
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

}  // namespace
}  // namespace platform

using namespace platform;

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    ListViewState* s = ListState(hwnd);
    if (s == nullptr && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    if (s != nullptr && DragThumb(hwnd, s, msg, lParam))
        return 0;
    switch (msg) {
    case WM_NCCREATE: {
        ListViewState* created = AttachState<ListViewState>(hwnd);
        if (created != nullptr) {
            created->background = GetSysColor(COLOR_WINDOW);
            created->textColor = GetSysColor(COLOR_WINDOWTEXT);
            created->textBackground = GetSysColor(COLOR_WINDOW);
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case WM_CREATE: return OnCreate(hwnd, s);
    case WM_DESTROY: return OnDestroy(hwnd, s);
    case WM_NCDESTROY: FreeState(hwnd); return 0;
    case WM_NCCALCSIZE: return OnNcCalcSize(hwnd, wParam, lParam);
    case WM_NCHITTEST: return OnNcHitTest(hwnd, lParam);
    case WM_NCPAINT: return OnNcPaint(hwnd, wParam, lParam);
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: return OnNcButtonDown(hwnd, s, wParam, lParam);
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintControl(hwnd, msg, wParam, ControlFont(s),
                            [&](HDC hdc) { Paint(hwnd, s, hdc); });
    case WM_ERASEBKGND: return EraseBackground(hwnd, s, reinterpret_cast<HDC>(wParam));
    case WM_SETFONT: return OnSetFont(hwnd, s, wParam, lParam);
    case WM_GETFONT: return GetControlFont(s);
    case WM_SETREDRAW: return OnSetRedraw(hwnd, s, wParam != 0);
    case WM_SIZE: return OnSize(hwnd, s);
    case WM_STYLECHANGED:
        return OnStyleChanged(hwnd, s, wParam, reinterpret_cast<const STYLESTRUCT*>(lParam));
    case WM_ENABLE: Invalidate(hwnd, s, nullptr); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS: return OnFocus(hwnd, s, true);
    case WM_KILLFOCUS: return OnFocus(hwnd, s, false);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: return OnButtonDown(hwnd, s, msg, wParam, lParam);
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: return OnButtonUp(hwnd, s, msg, wParam, lParam);
    case WM_MOUSEMOVE: return OnMouseMove(hwnd, s, wParam, lParam);
    case WM_CAPTURECHANGED: return OnCaptureChanged(hwnd, s, lParam);
    case WM_MOUSEWHEEL: return OnMouseWheel(hwnd, s, wParam);
    case WM_VSCROLL: return OnVScroll(hwnd, s, wParam);
    case WM_KEYDOWN: return OnKeyDown(hwnd, s, wParam, lParam);
    case WM_NOTIFY: return OnNotify(hwnd, s, wParam, lParam);
    case WM_NOTIFYFORMAT: return OnNotifyFormat(hwnd, s, wParam, lParam);
    default:
        if (msg >= LVM_FIRST && msg < LVM_FIRST + 0x100)
            return OnListMessage(hwnd, s, msg, wParam, lParam);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}
