// The LISTBOX class: a single-selection list of strings with item data, sorted insertion
// (LBS_SORT), the LB_* messages, the LBN_* notifications (LBN_SELCHANGE and LBN_DBLCLK
// only with LBS_NOTIFY), the keys a list box answers (arrows, Home, End, Page Up and
// Page Down, and a typed character picking the next item that starts with it) and a
// vertical scroll bar of its own in the non-client area (WS_VSCROLL), shown when the
// items do not fit or always with LBS_DISABLENOSCROLL. It draws its items itself; the
// multiple-selection, multi-column and owner-drawn styles are not offered, and the
// height is never cut to a whole number of items.
#include "platform/user32/ControlKit.h"

#include "platform/user32/WindowClass.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

namespace platform {
namespace {

struct ListItem {
    std::string text;
    ULONG_PTR data = 0;
};

// What a press on the scroll bar holds until the button comes up.
enum class BarDrag { None, Thumb };

struct ListBoxState : ControlState {
    HWND hwnd = nullptr;
    std::vector<ListItem> items;
    int selection = LB_ERR;  // the selected item, which also holds the caret
    int topIndex = 0;        // first item shown
    int itemHeight = 1;
    bool focused = false;
    bool barShown = false;   // the scroll bar takes its width from the client area
    bool selecting = false;  // the left button went down on the items and is held
    BarDrag drag = BarDrag::None;
    int dragOffset = 0;  // pointer to thumb top while the thumb is dragged
};

ListBoxState* ListOf(HWND hwnd)
{
    return StateOf<ListBoxState>(hwnd);
}

POINT PointOf(LPARAM lParam)
{
    return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

LONG Style(HWND hwnd)
{
    return GetWindowLongA(hwnd, GWL_STYLE);
}

bool Notifies(const ListBoxState* s)
{
    return Style(s->hwnd) & LBS_NOTIFY;
}

int Count(const ListBoxState* s)
{
    return static_cast<int>(s->items.size());
}

// Items that fit into the client area, at least one.
int PageSize(const ListBoxState* s)
{
    RECT client;
    GetClientRect(s->hwnd, &client);
    return std::max(1, static_cast<int>(client.bottom) / s->itemHeight);
}

int MaxTop(const ListBoxState* s)
{
    return std::max(0, Count(s) - PageSize(s));
}

bool BarWanted(const ListBoxState* s)
{
    LONG style = Style(s->hwnd);
    return (style & WS_VSCROLL) && ((style & LBS_DISABLENOSCROLL) || Count(s) > PageSize(s));
}

void RedrawAll(ListBoxState* s)
{
    RedrawWindow(s->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

// Shows or hides the scroll bar as the items need it, and keeps the top in range.
void Relayout(ListBoxState* s)
{
    bool wanted = BarWanted(s);
    if (wanted != s->barShown) {
        s->barShown = wanted;
        SetWindowPos(s->hwnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    s->topIndex = std::clamp(s->topIndex, 0, MaxTop(s));
    RedrawAll(s);
}

void MeasureFont(ListBoxState* s)
{
    s->itemHeight = std::max<int>(1, FontMetrics(ControlFont(s)).tmHeight);
}

void Notify(ListBoxState* s, WORD code)
{
    NotifyCommand(s->hwnd, code);
}

void ScrollTo(ListBoxState* s, int top)
{
    top = std::clamp(top, 0, MaxTop(s));
    if (top == s->topIndex)
        return;
    s->topIndex = top;
    RedrawAll(s);
}

void ScrollIntoView(ListBoxState* s, int index)
{
    if (index < 0)
        return;
    if (index < s->topIndex)
        ScrollTo(s, index);
    else if (index >= s->topIndex + PageSize(s))
        ScrollTo(s, index - PageSize(s) + 1);
}

// Moves the selection as the user picks an item; LBN_SELCHANGE when it changed.
void UserSelect(ListBoxState* s, int index)
{
    if (index < 0 || index >= Count(s))
        return;
    ScrollIntoView(s, index);
    if (index == s->selection)
        return;
    s->selection = index;
    RedrawAll(s);
    if (Notifies(s))
        Notify(s, LBN_SELCHANGE);
}

// ---- The scroll bar, in window coordinates ----

struct BarGeometry {
    RECT bar, up, down, thumb;
    int track;  // the length the thumb can travel
};

BarGeometry Geometry(const ListBoxState* s)
{
    RECT window, client;
    GetWindowRect(s->hwnd, &window);
    GetClientRect(s->hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(s->hwnd, &origin);
    int left = origin.x - window.left + client.right;
    int top = origin.y - window.top;
    BarGeometry g{};
    g.bar = RECT{left, top, left + GetSystemMetrics(SM_CXVSCROLL), top + client.bottom};
    int height = g.bar.bottom - g.bar.top;
    int arrow = std::min(GetSystemMetrics(SM_CYVSCROLL), height / 2);
    g.up = RECT{g.bar.left, g.bar.top, g.bar.right, g.bar.top + arrow};
    g.down = RECT{g.bar.left, g.bar.bottom - arrow, g.bar.right, g.bar.bottom};
    int trackLength = g.down.top - g.up.bottom;
    int count = Count(s);
    int page = PageSize(s);
    g.thumb = RECT{0, 0, 0, 0};
    g.track = 0;
    if (count > page && trackLength > 8) {
        int thumb = std::max(8, trackLength * page / count);
        g.track = trackLength - thumb;
        int at = g.up.bottom + g.track * s->topIndex / std::max(1, MaxTop(s));
        g.thumb = RECT{g.bar.left, at, g.bar.right, at + thumb};
    }
    return g;
}

void PaintBar(ListBoxState* s)
{
    HDC hdc = GetWindowDC(s->hwnd);
    if (hdc == nullptr)
        return;
    BarGeometry g = Geometry(s);
    bool active = IsWindowEnabled(s->hwnd) && Count(s) > PageSize(s);
    FillRect(hdc, &g.bar, GetSysColorBrush(COLOR_SCROLLBAR));
    DrawFrameControl(hdc, &g.up, DFC_SCROLL, DFCS_SCROLLUP | (active ? 0 : DFCS_INACTIVE));
    DrawFrameControl(hdc, &g.down, DFC_SCROLL, DFCS_SCROLLDOWN | (active ? 0 : DFCS_INACTIVE));
    if (active && !IsRectEmpty(&g.thumb)) {
        FillRect(hdc, &g.thumb, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(hdc, &g.thumb, EDGE_RAISED, BF_RECT);
    }
    ReleaseDC(s->hwnd, hdc);
}

POINT ScreenToWindow(HWND hwnd, POINT screen)
{
    RECT window;
    GetWindowRect(hwnd, &window);
    return POINT{screen.x - window.left, screen.y - window.top};
}

// WM_VSCROLL's requests, from the bar or from the program.
void ScrollRequest(ListBoxState* s, int request, int position)
{
    switch (request) {
    case SB_LINEUP: ScrollTo(s, s->topIndex - 1); break;
    case SB_LINEDOWN: ScrollTo(s, s->topIndex + 1); break;
    case SB_PAGEUP: ScrollTo(s, s->topIndex - PageSize(s)); break;
    case SB_PAGEDOWN: ScrollTo(s, s->topIndex + PageSize(s)); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: ScrollTo(s, position); break;
    case SB_TOP: ScrollTo(s, 0); break;
    case SB_BOTTOM: ScrollTo(s, MaxTop(s)); break;
    default: break;
    }
}

// A press on the scroll bar: the arrows scroll a line, the track a page, the thumb is
// dragged while the button stays down.
void PressOnBar(ListBoxState* s, POINT screen)
{
    if (!s->barShown || Count(s) <= PageSize(s))
        return;
    BarGeometry g = Geometry(s);
    POINT p = ScreenToWindow(s->hwnd, screen);
    if (PtInRect(&g.up, p)) {
        ScrollRequest(s, SB_LINEUP, 0);
    } else if (PtInRect(&g.down, p)) {
        ScrollRequest(s, SB_LINEDOWN, 0);
    } else if (PtInRect(&g.thumb, p)) {
        s->drag = BarDrag::Thumb;
        s->dragOffset = p.y - g.thumb.top;
        SetCapture(s->hwnd);
    } else if (p.y < g.thumb.top) {
        ScrollRequest(s, SB_PAGEUP, 0);
    } else {
        ScrollRequest(s, SB_PAGEDOWN, 0);
    }
}

void DragThumb(ListBoxState* s, POINT screen)
{
    BarGeometry g = Geometry(s);
    if (g.track <= 0)
        return;
    POINT p = ScreenToWindow(s->hwnd, screen);
    int offset = std::clamp(static_cast<int>(p.y) - s->dragOffset - static_cast<int>(g.up.bottom),
                            0, g.track);
    ScrollRequest(s, SB_THUMBTRACK, (offset * MaxTop(s) + g.track / 2) / g.track);
}

// ---- The items ----

int ItemAt(const ListBoxState* s, POINT client)
{
    RECT r;
    GetClientRect(s->hwnd, &r);
    if (!PtInRect(&r, client))
        return LB_ERR;
    int index = s->topIndex + client.y / s->itemHeight;
    return index < Count(s) ? index : LB_ERR;
}

RECT ItemRect(const ListBoxState* s, int index)
{
    RECT client;
    GetClientRect(s->hwnd, &client);
    int top = (index - s->topIndex) * s->itemHeight;
    return RECT{0, top, client.right, top + s->itemHeight};
}

void Paint(ListBoxState* s, HDC hdc)
{
    RECT client;
    GetClientRect(s->hwnd, &client);
    bool enabled = IsWindowEnabled(s->hwnd);
    SetTextColor(hdc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
    HBRUSH brush = ParentBrush(s->hwnd, WM_CTLCOLORLISTBOX, hdc);
    FillRect(hdc, &client, brush != nullptr ? brush : GetSysColorBrush(COLOR_WINDOW));
    COLORREF text = GetTextColor(hdc);
    SetBkMode(hdc, TRANSPARENT);
    int last = std::min(Count(s), s->topIndex + PageSize(s) + 1);
    for (int i = s->topIndex; i < last; ++i) {
        RECT item = ItemRect(s, i);
        bool selected = i == s->selection;
        if (selected)
            FillRect(hdc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(hdc, selected && enabled ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
        RECT textRect = item;
        textRect.left += 2;
        DrawTextA(hdc, s->items[i].text.c_str(), -1, &textRect,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        if (selected && s->focused)
            DrawFocusRect(hdc, &item);
    }
}

int Find(const ListBoxState* s, int after, LPCSTR text, bool exact)
{
    if (text == nullptr || Count(s) == 0)
        return LB_ERR;
    size_t length = strlen(text);
    int count = Count(s);
    int start = (after < 0 || after >= count) ? 0 : after + 1;
    for (int n = 0; n < count; ++n) {
        int i = (start + n) % count;
        const std::string& item = s->items[i].text;
        if (exact ? strcasecmp(item.c_str(), text) == 0
                  : strncasecmp(item.c_str(), text, length) == 0)
            return i;
    }
    return LB_ERR;
}

// Sorted position: after every item that compares less or equal, ignoring case.
int SortedIndex(const ListBoxState* s, LPCSTR text)
{
    auto at = std::upper_bound(s->items.begin(), s->items.end(), text,
                               [](LPCSTR value, const ListItem& item) {
                                   return strcasecmp(value, item.text.c_str()) < 0;
                               });
    return static_cast<int>(at - s->items.begin());
}

LRESULT Insert(ListBoxState* s, int index, LPCSTR text)
{
    if (index < 0 || index > Count(s))
        index = Count(s);
    s->items.insert(s->items.begin() + index, ListItem{text != nullptr ? text : "", 0});
    if (s->selection >= index)
        ++s->selection;
    Relayout(s);
    return index;
}

LRESULT Delete(ListBoxState* s, int index)
{
    if (index < 0 || index >= Count(s))
        return LB_ERR;
    s->items.erase(s->items.begin() + index);
    if (s->selection == index)
        s->selection = LB_ERR;
    else if (s->selection > index)
        --s->selection;
    Relayout(s);
    return Count(s);
}

LRESULT SetSelection(ListBoxState* s, int index)
{
    if (index < -1 || index >= Count(s))
        return LB_ERR;
    s->selection = index;
    ScrollIntoView(s, index);
    RedrawAll(s);
    return index;  // LB_ERR for -1, though no error occurred, as documented
}

LRESULT CopyText(const ListBoxState* s, int index, LPSTR buffer)
{
    if (index < 0 || index >= Count(s) || buffer == nullptr)
        return LB_ERR;
    const std::string& text = s->items[index].text;
    memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<LRESULT>(text.size());
}

// The messages of the LB_ range.
LRESULT ListMessage(ListBoxState* s, UINT msg, WPARAM wParam, LPARAM lParam)
{
    int index = static_cast<int>(wParam);
    bool valid = index >= 0 && index < Count(s);
    auto text = reinterpret_cast<LPCSTR>(lParam);
    switch (msg) {
    case LB_ADDSTRING:
        return Insert(s, (Style(s->hwnd) & LBS_SORT) ? SortedIndex(s, text ? text : "") : Count(s),
                      text);
    case LB_INSERTSTRING:
        if (index > Count(s))
            return LB_ERR;
        return Insert(s, index, text);
    case LB_DELETESTRING: return Delete(s, index);
    case LB_RESETCONTENT:
        s->items.clear();
        s->selection = LB_ERR;
        s->topIndex = 0;
        Relayout(s);
        return 0;
    case LB_SETCURSEL: return SetSelection(s, index);
    case LB_GETCURSEL: return s->selection;
    case LB_GETSEL: return valid ? (index == s->selection ? 1 : 0) : LB_ERR;
    case LB_SETSEL: return LB_ERR;  // multiple selection only
    case LB_GETTEXT: return CopyText(s, index, reinterpret_cast<LPSTR>(lParam));
    case LB_GETTEXTLEN: return valid ? static_cast<LRESULT>(s->items[index].text.size()) : LB_ERR;
    case LB_GETCOUNT: return Count(s);
    case LB_SELECTSTRING: {
        int found = Find(s, index, text, false);
        if (found != LB_ERR)
            SetSelection(s, found);
        return found;
    }
    case LB_FINDSTRING: return Find(s, index, text, false);
    case LB_FINDSTRINGEXACT: return Find(s, index, text, true);
    case LB_GETTOPINDEX: return s->topIndex;
    case LB_SETTOPINDEX:
        if (!valid && !(index == 0 && Count(s) == 0))
            return LB_ERR;
        ScrollTo(s, index);
        return 0;
    case LB_GETITEMRECT: {
        auto* out = reinterpret_cast<RECT*>(lParam);
        if (out == nullptr || (!valid && !(index == 0 && Count(s) == 0)))
            return LB_ERR;
        *out = ItemRect(s, index);
        return 1;
    }
    case LB_GETITEMDATA: return valid ? static_cast<LRESULT>(s->items[index].data) : LB_ERR;
    case LB_SETITEMDATA:
        if (!valid)
            return LB_ERR;
        s->items[index].data = static_cast<ULONG_PTR>(lParam);
        return TRUE;
    case LB_SETCARETINDEX:
        if (!valid)
            return LB_ERR;
        ScrollIntoView(s, index);
        return 0;
    case LB_GETCARETINDEX: return s->selection >= 0 ? s->selection : 0;
    case LB_GETITEMHEIGHT: return s->itemHeight;
    case LB_SETITEMHEIGHT:
        if (lParam <= 0 || lParam > 255)
            return LB_ERR;
        s->itemHeight = static_cast<int>(lParam);
        Relayout(s);
        return 0;
    case LB_ITEMFROMPOINT: {
        if (Count(s) == 0)
            return MAKELONG(0, 1);
        POINT p = PointOf(lParam);
        RECT client;
        GetClientRect(s->hwnd, &client);
        int row = s->topIndex + (p.y < 0 ? -1 : static_cast<int>(p.y) / s->itemHeight);
        bool outside = !PtInRect(&client, p) || row < 0 || row >= Count(s);
        return MAKELONG(std::clamp(row, 0, Count(s) - 1), outside ? 1 : 0);
    }
    default: return LB_ERR;
    }
}

bool KeyDown(ListBoxState* s, WPARAM vk)
{
    int count = Count(s);
    if (count == 0)
        return vk == VK_UP || vk == VK_DOWN || vk == VK_HOME || vk == VK_END || vk == VK_PRIOR ||
               vk == VK_NEXT;
    int current = s->selection;
    int page = std::max(1, PageSize(s) - 1);
    switch (vk) {
    case VK_UP: current = current < 0 ? 0 : current - 1; break;
    case VK_DOWN: current = current < 0 ? 0 : current + 1; break;
    case VK_HOME: current = 0; break;
    case VK_END: current = count - 1; break;
    case VK_PRIOR: current = std::max(current, 0) - page; break;
    case VK_NEXT: current = std::max(current, 0) + page; break;
    default: return false;
    }
    UserSelect(s, std::clamp(current, 0, count - 1));
    return true;
}

// A typed character picks the next item that starts with it.
void TypeCharacter(ListBoxState* s, WPARAM ch)
{
    if (ch < 0x20 || ch == 0x7F)
        return;
    char prefix[2] = {static_cast<char>(ch), '\0'};
    int found = Find(s, s->selection, prefix, false);
    if (found != LB_ERR)
        UserSelect(s, found);
}

// The pointer over the items while the button is held, beyond them scrolling a line.
void TrackSelection(ListBoxState* s, POINT client)
{
    RECT r;
    GetClientRect(s->hwnd, &r);
    int index;
    if (client.y < 0)
        index = s->topIndex - 1;
    else if (client.y >= r.bottom)
        index = s->topIndex + PageSize(s);
    else
        index = s->topIndex + client.y / s->itemHeight;
    UserSelect(s, std::clamp(index, 0, std::max(0, Count(s) - 1)));
}

void ButtonDown(ListBoxState* s, POINT client, bool doubleClick)
{
    if (GetFocus() != s->hwnd)
        SetFocus(s->hwnd);
    int index = ItemAt(s, client);
    if (index == LB_ERR)
        return;
    UserSelect(s, index);
    if (doubleClick) {
        if (Notifies(s))
            Notify(s, LBN_DBLCLK);
        return;
    }
    s->selecting = true;
    SetCapture(s->hwnd);
}

void ButtonUp(ListBoxState* s)
{
    s->selecting = false;
    s->drag = BarDrag::None;
    if (GetCapture() == s->hwnd)
        ReleaseCapture();
}

LRESULT NcCalcSize(ListBoxState* s, UINT msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = DefWindowProcA(s->hwnd, msg, wParam, lParam);
    auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
    if (s->barShown && params != nullptr)
        params->rgrc[0].right =
            std::max(params->rgrc[0].left, params->rgrc[0].right - GetSystemMetrics(SM_CXVSCROLL));
    return result;
}

LRESULT NcHitTest(ListBoxState* s, LPARAM lParam)
{
    LRESULT hit = DefWindowProcA(s->hwnd, WM_NCHITTEST, 0, lParam);
    if (!s->barShown || hit == HTNOWHERE)
        return hit;
    POINT p = ScreenToWindow(s->hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    BarGeometry g = Geometry(s);
    return PtInRect(&g.bar, p) ? HTVSCROLL : hit;
}

void FocusChanged(ListBoxState* s, bool focused)
{
    s->focused = focused;
    if (!focused)
        ButtonUp(s);
    RedrawAll(s);
    Notify(s, focused ? LBN_SETFOCUS : LBN_KILLFOCUS);
}

POINT ScreenPoint(HWND hwnd, LPARAM clientPoint)
{
    POINT p = PointOf(clientPoint);
    ClientToScreen(hwnd, &p);
    return p;
}

}  // namespace
}  // namespace platform

using namespace platform;

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    ListBoxState* s = ListOf(hwnd);
    if (s == nullptr && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    if (msg >= LB_ADDSTRING && msg <= LB_ITEMFROMPOINT)
        return ListMessage(s, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE:
        if (ListBoxState* state = AttachState<ListBoxState>(hwnd)) {
            state->hwnd = hwnd;
            MeasureFont(state);
        }
        return TRUE;
    case WM_CREATE: Relayout(s); return 0;
    case WM_NCDESTROY: FreeState(hwnd); return 0;
    case WM_NCCALCSIZE: return NcCalcSize(s, msg, wParam, lParam);
    case WM_NCHITTEST: return NcHitTest(s, lParam);
    case WM_NCPAINT:
        DefWindowProcA(hwnd, msg, wParam, lParam);
        if (s->barShown)
            PaintBar(s);
        return 0;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        if (wParam == HTVSCROLL) {
            PressOnBar(s, PointOf(lParam));  // a screen point, as non-client messages carry
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintControl(hwnd, msg, wParam, ControlFont(s), [&](HDC hdc) { Paint(s, hdc); });
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: Relayout(s); return 0;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        MeasureFont(s);
        Relayout(s);
        return 0;
    case WM_GETFONT: return GetControlFont(s);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS: FocusChanged(s, true); return 0;
    case WM_KILLFOCUS: FocusChanged(s, false); return 0;
    case WM_KEYDOWN:
        if (!KeyDown(s, wParam))
            return DefWindowProcA(hwnd, msg, wParam, lParam);
        return 0;
    case WM_CHAR: TypeCharacter(s, wParam); return 0;
    case WM_LBUTTONDOWN: ButtonDown(s, PointOf(lParam), false); return 0;
    case WM_LBUTTONDBLCLK: ButtonDown(s, PointOf(lParam), true); return 0;
    case WM_MOUSEMOVE:
        if (s->drag == BarDrag::Thumb)
            DragThumb(s, ScreenPoint(hwnd, lParam));
        else if (s->selecting)
            TrackSelection(s, PointOf(lParam));
        return 0;
    case WM_LBUTTONUP: ButtonUp(s); return 0;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != hwnd) {
            s->selecting = false;
            s->drag = BarDrag::None;
        }
        return 0;
    case WM_MOUSEWHEEL:
        ScrollTo(s, s->topIndex + (static_cast<short>(HIWORD(wParam)) > 0 ? -3 : 3));
        return 0;
    case WM_VSCROLL: ScrollRequest(s, LOWORD(wParam), static_cast<short>(HIWORD(wParam))); return 0;
    case WM_ENABLE: RedrawAll(s); return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}
