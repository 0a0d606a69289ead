// The open list of a combo box: a pop-up window below the box that never takes
// activation, holds the mouse capture while open, highlights the item under the mouse,
// chooses on a click and closes on a click anywhere else. It is never narrower than the
// box and as wide as CB_SETDROPPEDWIDTH asks; a scroll bar shows when the items do not fit.
#include "ComboBox.h"

#include "WindowClass.h"

#include <algorithm>

namespace {

constexpr int kBorder = 1;

ComboState* ComboOfList(HWND list) { return ComboStateOf((HWND)GetWindowLongPtrA(list, 0)); }

int BoxHeight(const ComboState* s)
{
    RECT r;
    GetWindowRect(s->combo, &r);
    return r.bottom - r.top;
}

// Items that fit into the height given at creation, at least one.
int Capacity(const ComboState* s)
{
    return std::max(1, (s->droppedHeight - BoxHeight(s) - 2 * kBorder) / std::max(1, s->itemHeight));
}

RECT ScrollBarRect(HWND list)
{
    RECT client;
    GetClientRect(list, &client);
    return RECT{client.right - GetSystemMetrics(SM_CXVSCROLL), 0, client.right, client.bottom};
}

void Scroll(ComboState* s, int delta)
{
    int count = (int)s->items.size();
    s->topIndex = std::clamp(s->topIndex + delta, 0, std::max(0, count - ComboListVisibleItems(s)));
    InvalidateRect(s->list, nullptr, TRUE);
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
    int count = (int)s->items.size();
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
    HBRUSH brush = parent != nullptr ? (HBRUSH)SendMessageA(parent, WM_CTLCOLORLISTBOX, (WPARAM)hdc, (LPARAM)list)
                                     : nullptr;
    FillRect(hdc, &client, brush != nullptr ? brush : GetSysColorBrush(COLOR_WINDOW));
    if (s == nullptr)
        return;
    COLORREF text = GetTextColor(hdc);
    int right = ComboListHasScrollBar(s) ? ScrollBarRect(list).left : client.right;
    HGDIOBJ old = SelectObject(hdc, ComboFont(s));
    SetBkMode(hdc, TRANSPARENT);
    int visible = ComboListVisibleItems(s);
    for (int n = 0; n < visible && s->topIndex + n < (int)s->items.size(); ++n) {
        int i = s->topIndex + n;
        RECT item{0, n * s->itemHeight, right, (n + 1) * s->itemHeight};
        bool highlighted = i == s->selection;
        if (highlighted)
            FillRect(hdc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(hdc, highlighted ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
        RECT text = item;
        text.left += 2;
        DrawTextA(hdc, s->items[i].text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    SelectObject(hdc, old);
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
        InvalidateRect(list, nullptr, TRUE);
    }
}

void MouseMove(ComboState* s, HWND list, POINT point)
{
    int index = ComboListItemAt(s, list, point);
    if (index != CB_ERR && index != s->selection) {
        s->selection = index;
        InvalidateRect(list, nullptr, TRUE);
    }
}

}  // namespace

int ComboListVisibleItems(const ComboState* s)
{
    int count = (int)s->items.size();
    return std::max(1, std::min(count, Capacity(s)));
}

bool ComboListHasScrollBar(const ComboState* s) { return (int)s->items.size() > Capacity(s); }

int ComboListItemAt(const ComboState* s, HWND list, POINT client)
{
    RECT r;
    GetClientRect(list, &r);
    if (ComboListHasScrollBar(s))
        r.right = ScrollBarRect(list).left;
    if (!PtInRect(&r, client))
        return CB_ERR;
    int index = s->topIndex + client.y / std::max(1, s->itemHeight);
    return index < (int)s->items.size() ? index : CB_ERR;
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
    SetWindowPos(s->list, HWND_TOPMOST, box.left, top, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    InvalidateRect(s->list, nullptr, TRUE);
    if (GetCapture() != s->list)
        SetCapture(s->list);
}

LRESULT CALLBACK ComboListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    ComboState* s = ComboOfList(hwnd);
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (msg) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = wParam != 0 ? (HDC)wParam : BeginPaint(hwnd, &ps);
        Paint(hwnd, hdc);
        if (wParam == 0)
            EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: Paint(hwnd, (HDC)wParam); return 0;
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
            Scroll(s, (short)HIWORD(wParam) > 0 ? -3 : 3);
        return 0;
    case WM_CAPTURECHANGED:
        if (s != nullptr && s->dropped && (HWND)lParam != hwnd)
            CloseComboList(s, false);
        return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}
