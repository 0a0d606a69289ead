// The list view's vertical scroll bar. The window system here has no scroll bars of its
// own, so the list keeps one in its non-client area the way a window with WS_VSCROLL has
// it: the client area narrows by the bar's width (WM_NCCALCSIZE), the bar answers the hit
// test as HTVSCROLL, is drawn with the frame, and a press on it sends the list the
// WM_VSCROLL codes a standard bar sends (arrows, page above and below the thumb, the
// thumb dragged with SB_THUMBTRACK and dropped with SB_THUMBPOSITION, then SB_ENDSCROLL).
#include "platform/comctl32/ListView.h"

#include <algorithm>

namespace platform {
namespace {

struct BarParts {
    RECT bar;  // window coordinates
    RECT up;
    RECT down;
    RECT track;
    RECT thumb;
};

bool HasBar(HWND hwnd)
{
    return (ListStyle(hwnd) & WS_VSCROLL) != 0;
}

// The client rectangle in window coordinates.
RECT ClientInWindow(HWND hwnd)
{
    RECT window, client;
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    OffsetRect(&client, origin.x - window.left, origin.y - window.top);
    return client;
}

BarParts Parts(HWND hwnd, const ListViewState* s, int top)
{
    RECT client = ClientInWindow(hwnd);
    BarParts parts{};
    parts.bar = RECT{client.right, client.top, client.right + GetSystemMetrics(SM_CXVSCROLL),
                     client.bottom};
    int height = parts.bar.bottom - parts.bar.top;
    int arrow = std::min<int>(GetSystemMetrics(SM_CYVSCROLL), height / 2);
    parts.up = RECT{parts.bar.left, parts.bar.top, parts.bar.right, parts.bar.top + arrow};
    parts.down = RECT{parts.bar.left, parts.bar.bottom - arrow, parts.bar.right, parts.bar.bottom};
    parts.track = RECT{parts.bar.left, parts.up.bottom, parts.bar.right, parts.down.top};
    int trackLength = parts.track.bottom - parts.track.top;
    int count = std::max(1, ItemCount(s));
    int page = RowsPerPage(hwnd, s);
    int thumbLength = std::clamp(trackLength * page / count, std::min(8, trackLength), trackLength);
    int range = MaxTop(hwnd, s);
    int offset = range > 0 ? (trackLength - thumbLength) * std::clamp(top, 0, range) / range : 0;
    parts.thumb = RECT{parts.bar.left, parts.track.top + offset, parts.bar.right,
                       parts.track.top + offset + thumbLength};
    return parts;
}

void DrawBar(HWND hwnd, ListViewState* s)
{
    BarParts parts = Parts(hwnd, s, s->thumb.active ? s->thumb.position : s->top);
    HDC hdc = GetWindowDC(hwnd);
    if (hdc == nullptr)
        return;
    DrawFrameControl(hdc, &parts.up, DFC_SCROLL, DFCS_SCROLLUP);
    DrawFrameControl(hdc, &parts.down, DFC_SCROLL, DFCS_SCROLLDOWN);
    FillRect(hdc, &parts.track, GetSysColorBrush(COLOR_SCROLLBAR));
    if (parts.thumb.bottom > parts.thumb.top) {
        FillRect(hdc, &parts.thumb, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(hdc, &parts.thumb, EDGE_RAISED, BF_RECT);
    }
    ReleaseDC(hwnd, hdc);
    s->drawnThumb = parts.thumb;
}

POINT WindowPoint(HWND hwnd, POINT screen)
{
    RECT window;
    GetWindowRect(hwnd, &window);
    return POINT{screen.x - window.left, screen.y - window.top};
}

void Send(HWND hwnd, WORD code, int position = 0)
{
    SendMessageA(hwnd, WM_VSCROLL, MAKEWPARAM(code, static_cast<WORD>(std::min(position, 0xFFFF))),
                 0);
}

// The top row for a thumb whose top edge is at y (window coordinates).
int PositionForThumb(HWND hwnd, const ListViewState* s, int y)
{
    BarParts parts = Parts(hwnd, s, 0);
    int travel = (parts.track.bottom - parts.track.top) - (parts.thumb.bottom - parts.thumb.top);
    int range = MaxTop(hwnd, s);
    if (travel <= 0 || range <= 0)
        return 0;
    int offset = std::clamp(y - parts.track.top, 0, travel);
    return (offset * range + travel / 2) / travel;
}

void EndThumbDrag(HWND hwnd, ListViewState* s)
{
    // Releasing the capture sends WM_CAPTURECHANGED, which must not end the drag twice.
    s->thumb.active = false;
    if (GetCapture() == hwnd)
        ReleaseCapture();
    // SB_THUMBPOSITION still stands for the drag, whose position may exceed 16 bits.
    s->thumb.active = true;
    Send(hwnd, SB_THUMBPOSITION, s->thumb.position);
    s->thumb.active = false;
    Send(hwnd, SB_ENDSCROLL);
}

}  // namespace

LRESULT OnNcCalcSize(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = DefWindowProcA(hwnd, WM_NCCALCSIZE, wParam, lParam);
    auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
    if (params != nullptr && HasBar(hwnd)) {
        RECT& client = params->rgrc[0];
        client.right = std::max<int>(client.left, client.right - GetSystemMetrics(SM_CXVSCROLL));
    }
    return result;
}

LRESULT OnNcHitTest(HWND hwnd, LPARAM lParam)
{
    ListViewState* s = ListState(hwnd);
    if (s != nullptr && HasBar(hwnd)) {
        POINT p = WindowPoint(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        RECT bar = Parts(hwnd, s, s->top).bar;
        if (PtInRect(&bar, p))
            return HTVSCROLL;
    }
    return DefWindowProcA(hwnd, WM_NCHITTEST, 0, lParam);
}

LRESULT OnNcPaint(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    DefWindowProcA(hwnd, WM_NCPAINT, wParam, lParam);
    ListViewState* s = ListState(hwnd);
    if (s != nullptr && HasBar(hwnd))
        DrawBar(hwnd, s);
    return 0;
}

void PaintScrollBar(HWND hwnd, ListViewState* s)
{
    if (!HasBar(hwnd) || !s->redraw || !IsWindowVisible(hwnd))
        return;
    RECT thumb = Parts(hwnd, s, s->thumb.active ? s->thumb.position : s->top).thumb;
    if (!EqualRect(&thumb, &s->drawnThumb))
        DrawBar(hwnd, s);
}

LRESULT OnNcButtonDown(HWND hwnd, ListViewState* s, WPARAM hit, LPARAM lParam)
{
    if (hit != HTVSCROLL || !HasBar(hwnd))
        return DefWindowProcA(hwnd, WM_NCLBUTTONDOWN, hit, lParam);
    POINT p = WindowPoint(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    BarParts parts = Parts(hwnd, s, s->top);
    if (PtInRect(&parts.thumb, p)) {
        s->thumb = ThumbDrag{true, p.y - parts.thumb.top, s->top};
        SetCapture(hwnd);
        return 0;
    }
    if (PtInRect(&parts.up, p))
        Send(hwnd, SB_LINEUP);
    else if (PtInRect(&parts.down, p))
        Send(hwnd, SB_LINEDOWN);
    else if (p.y < parts.thumb.top)
        Send(hwnd, SB_PAGEUP);
    else
        Send(hwnd, SB_PAGEDOWN);
    Send(hwnd, SB_ENDSCROLL);
    return 0;
}

bool DragThumb(HWND hwnd, ListViewState* s, UINT msg, LPARAM lParam)
{
    if (!s->thumb.active)
        return false;
    switch (msg) {
    case WM_MOUSEMOVE: {
        POINT client{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &client);
        POINT p = WindowPoint(hwnd, client);
        int position = PositionForThumb(hwnd, s, p.y - s->thumb.grab);
        if (position != s->thumb.position) {
            s->thumb.position = position;
            Send(hwnd, SB_THUMBTRACK, position);
        }
        return true;
    }
    case WM_LBUTTONUP: EndThumbDrag(hwnd, s); return true;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != hwnd)
            EndThumbDrag(hwnd, s);
        return true;
    default: return false;
    }
}

LRESULT OnVScroll(HWND hwnd, ListViewState* s, WPARAM wParam)
{
    int page = RowsPerPage(hwnd, s);
    switch (LOWORD(wParam)) {
    case SB_LINEUP: ScrollTo(hwnd, s, s->top - 1); break;
    case SB_LINEDOWN: ScrollTo(hwnd, s, s->top + 1); break;
    case SB_PAGEUP: ScrollTo(hwnd, s, s->top - page); break;
    case SB_PAGEDOWN: ScrollTo(hwnd, s, s->top + page); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // The 16-bit position limits a standard bar; the drag's own position does not.
        ScrollTo(hwnd, s, s->thumb.active ? s->thumb.position : HIWORD(wParam));
        break;
    case SB_TOP: ScrollTo(hwnd, s, 0); break;
    case SB_BOTTOM: ScrollTo(hwnd, s, MaxTop(hwnd, s)); break;
    default: break;
    }
    return 0;
}

}  // namespace platform
