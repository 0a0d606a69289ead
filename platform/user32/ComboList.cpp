// The open list of a combo box: a pop-up window below the box that never takes
// activation, holds the mouse capture while open, highlights the item under the mouse,
// chooses on a click and closes on a click anywhere else. It is never narrower than the
// box and as wide as CB_SETDROPPEDWIDTH asks; a scroll bar shows when the items do not fit.
#include "platform/user32/ComboBox.h"

#include "platform/user32/WindowClass.h"

#include <algorithm>

namespace platform {
namespace {

constexpr int kBorder = 1;

// The list's record: the combo box it belongs to, given as its creation parameter.
struct ComboListState : WindowState {
    explicit ComboListState(HWND owner) : combo(owner) {}
    HWND combo;
};

ComboState* ComboOfList(HWND list)
{
    ComboListState* state = StateOf<ComboListState>(list);
    return state != nullptr ? ComboStateOf(state->combo) : nullptr;
}

int ItemCount(const ComboState* s)
{
    return static_cast<int>(s->items.size());
}

int BoxHeight(const ComboState* s)
{
    RECT r;
    GetWindowRect(s->combo, &r);
    return r.bottom - r.top;
}

// Items that fit into the height given at creation, at least one.
int Capacity(const ComboState* s)
{
    return std::max(1,
                    (s->droppedHeight - BoxHeight(s) - 2 * kBorder) / std::max(1, s->itemHeight));
}

RECT ScrollBarRect(HWND list)
{
    RECT client;
    GetClientRect(list, &client);
    return RECT{client.right - GetSystemMetrics(SM_CXVSCROLL), 0, client.right, client.bottom};
}

void Scroll(ComboState* s, int delta)
{
    s->topIndex =
        std::clamp(s->topIndex + delta, 0, std::max(0, ItemCount(s) - ComboListVisibleItems(s)));
    Redraw(s->list);
}

void PaintScrollBar(ComboState* s, HWND list, HDC hdc)
{
    RECT bar = ScrollBarRect(list);
    int arrow = std::min<int>(GetSystemMetrics(SM_CYVSCROLL), (bar.bottom - bar.top) / 2);
    FillRect(hdc, &bar, GetSysColorBrush(COLOR_SCROLLBAR));
    RECT up{bar.left, bar.top, bar.right, bar.top + arrow};
    RECT down{bar.left, bar.bottom - arrow, bar.right, bar.bottom};
    DrawFrameControl(hdc, &up, DFC_SCROLL, DFCS_SCROLLUP);
    DrawFrameControl(hdc, &down, DFC_SCROLL, DFCS_SCROLLDOWN);
    int count = ItemCount(s);
    int track = down.top - up.bottom;
    if (count > 0 && track > 4) {
        int visible = ComboListVisibleItems(s);
        int thumb = std::max(8, track * visible / count);
        int top = up.bottom + (track - thumb) * s->topIndex / std::max(1, count - visible);
        RECT r{bar.left, top, bar.right, top + thumb};
        FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT);
    }
}

void Paint(HWND list, HDC hdc)
{
    ComboState* s = ComboOfList(list);
    RECT client;
    GetClientRect(list, &client);
    // The combo box's parent may colour the list, as for a list box of its own.
    HWND parent = s != nullptr ? GetParent(s->combo) : nullptr;
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    HBRUSH brush = parent != nullptr ? BrushFrom(parent, WM_CTLCOLORLISTBOX, hdc, list) : nullptr;
    FillRect(hdc, &client, brush != nullptr ? brush : GetSysColorBrush(COLOR_WINDOW));
    if (s == nullptr)
        return;
    COLORREF text = GetTextColor(hdc);
    int right = ComboListHasScrollBar(s) ? ScrollBarRect(list).left : client.right;
    SetBkMode(hdc, TRANSPARENT);
    int visible = ComboListVisibleItems(s);
    for (int n = 0; n < visible && s->topIndex + n < ItemCount(s); ++n) {
        int i = s->topIndex + n;
        RECT item{0, n * s->itemHeight, right, (n + 1) * s->itemHeight};
        bool highlighted = i == s->selection;
        if (highlighted)
            FillRect(hdc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(hdc, highlighted ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
        RECT text = item;
        text.left += 2;
        DrawTextA(hdc, s->items[i].text.c_str(), -1, &text,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    if (ComboListHasScrollBar(s))
        PaintScrollBar(s, list, hdc);
}

// A mouse press while the list is open: on the scroll bar it scrolls, on an item it
// highlights, anywhere outside it closes the list without choosing.
void ButtonDown(ComboState* s, HWND list, POINT point)
{
    RECT client;
    GetClientRect(list, &client);
    if (!PtInRect(&client, point)) {
        CloseComboList(s, false);
        return;
    }
    if (ComboListHasScrollBar(s)) {
        RECT bar = ScrollBarRect(list);
        if (PtInRect(&bar, point)) {
            Scroll(s, point.y < (bar.top + bar.bottom) / 2 ? -1 : 1);
            return;
        }
    }
    int index = ComboListItemAt(s, list, point);
    if (index != CB_ERR && index != s->selection) {
        s->selection = index;
        Redraw(list);
    }
}

void MouseMove(ComboState* s, HWND list, POINT point)
{
    int index = ComboListItemAt(s, list, point);
    if (index != CB_ERR && index != s->selection) {
        s->selection = index;
        Redraw(list);
    }
}

// The font of the combo box the list belongs to, which its items are drawn with.
HFONT ListFont(HWND list)
{
    ComboState* s = ComboOfList(list);
    return s != nullptr ? ControlFont(s) : FontOrDefault(nullptr);
}

}  // namespace

int ComboListVisibleItems(const ComboState* s)
{
    return std::max(1, std::min(ItemCount(s), Capacity(s)));
}

bool ComboListHasScrollBar(const ComboState* s)
{
    return ItemCount(s) > Capacity(s);
}

int ComboListItemAt(const ComboState* s, HWND list, POINT client)
{
    RECT r;
    GetClientRect(list, &r);
    if (ComboListHasScrollBar(s))
        r.right = ScrollBarRect(list).left;
    if (!PtInRect(&r, client))
        return CB_ERR;
    int index = s->topIndex + client.y / std::max(1, s->itemHeight);
    return index < ItemCount(s) ? index : CB_ERR;
}

void ShowComboList(ComboState* s)
{
    if (s->list == nullptr)
        return;
    RECT box;
    GetWindowRect(s->combo, &box);
    int width = std::max<int>(s->minimumWidth, box.right - box.left);
    int height = ComboListVisibleItems(s) * s->itemHeight + 2 * kBorder;
    int top = box.bottom;
    if (top + height > GetSystemMetrics(SM_CYSCREEN) && box.top - height >= 0)
        top = box.top - height;  // no room below: open upwards
    SetWindowPos(s->list, HWND_TOPMOST, box.left, top, width, height,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Redraw(s->list);
    if (GetCapture() != s->list)
        SetCapture(s->list);
}

}  // namespace platform

using namespace platform;

LRESULT CALLBACK ComboListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    ComboState* s = ComboOfList(hwnd);
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        AttachState<ComboListState>(hwnd, static_cast<HWND>(cs->lpCreateParams));
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case WM_NCDESTROY: FreeState(hwnd); return 0;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintControl(hwnd, msg, wParam, ListFont(hwnd), [&](HDC hdc) { Paint(hwnd, hdc); });
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
        if (s != nullptr && s->dropped)
            ButtonDown(s, hwnd, point);
        return 0;
    case WM_MOUSEMOVE:
        if (s != nullptr && s->dropped)
            MouseMove(s, hwnd, point);
        return 0;
    case WM_LBUTTONUP:
        if (s != nullptr && s->dropped && ComboListItemAt(s, hwnd, point) != CB_ERR)
            CloseComboList(s, true);
        return 0;
    case WM_MOUSEWHEEL:
        if (s != nullptr && s->dropped)
            Scroll(s, static_cast<short>(HIWORD(wParam)) > 0 ? -3 : 3);
        return 0;
    case WM_CAPTURECHANGED:
        if (s != nullptr && s->dropped && reinterpret_cast<HWND>(lParam) != hwnd)
            CloseComboList(s, false);
        return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}
