// The BUTTON class: push and default push buttons, check boxes (plain and automatic),
// radio buttons, group boxes and owner-drawn buttons, with the BM_* messages and
// BN_CLICKED notifications.
#include "platform/user32/ControlKit.h"
#include "platform/user32/WindowClass.h"

#include <algorithm>
#include <string>

namespace platform {
namespace {

struct ButtonState : ControlState {
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    bool focused = false;
    bool tracking = false;
    HANDLE image = nullptr;
    UINT imageType = IMAGE_ICON;
};

ButtonState* State(HWND hwnd)
{
    return StateOf<ButtonState>(hwnd);
}

UINT Kind(HWND hwnd)
{
    return static_cast<UINT>(GetWindowLongA(hwnd, GWL_STYLE)) & BS_TYPEMASK;
}

bool IsCheckKind(UINT kind)
{
    return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE ||
           kind == BS_AUTO3STATE || kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

bool IsRadio(UINT kind)
{
    return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

void Click(HWND hwnd)
{
    ButtonState* s = State(hwnd);
    UINT kind = Kind(hwnd);
    if (kind == BS_AUTOCHECKBOX)
        s->check = s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    else if (kind == BS_AUTO3STATE)
        s->check = (s->check + 1) % 3;
    else if (kind == BS_AUTORADIOBUTTON) {
        // Unchecks the other automatic radio buttons of the group.
        HWND first = hwnd;
        while (!(GetWindowLongA(first, GWL_STYLE) & WS_GROUP)) {
            HWND previous = GetWindow(first, GW_HWNDPREV);
            if (previous == nullptr)
                break;
            first = previous;
        }
        for (HWND c = first; c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
            if (c != first && (GetWindowLongA(c, GWL_STYLE) & WS_GROUP))
                break;
            if (c != hwnd && (SendMessageA(c, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
                SendMessageA(c, BM_SETCHECK, BST_UNCHECKED, 0);
        }
        s->check = BST_CHECKED;
    }
    Redraw(hwnd);
    NotifyCommand(hwnd, BN_CLICKED);
}

UINT TextFormat(LONG style, bool pushLike)
{
    UINT format = DT_SINGLELINE;
    if (style & BS_MULTILINE)
        format = DT_WORDBREAK;
    switch (style & BS_CENTER) {
    case BS_LEFT: format |= DT_LEFT; break;
    case BS_RIGHT: format |= DT_RIGHT; break;
    case BS_CENTER: format |= DT_CENTER; break;
    default: format |= pushLike ? DT_CENTER : DT_LEFT; break;
    }
    switch (style & BS_VCENTER) {
    case BS_TOP: format |= DT_TOP; break;
    case BS_BOTTOM: format |= DT_BOTTOM; break;
    default: format |= DT_VCENTER; break;
    }
    return format;
}

void DrawLabel(HWND hwnd, HDC hdc, RECT r, UINT format, bool enabled)
{
    ButtonState* s = State(hwnd);
    if (s->image != nullptr && s->imageType == IMAGE_ICON) {
        int size = 32;
        HICON icon = static_cast<HICON>(s->image);
        if (ICONINFO info; GetIconInfo(icon, &info)) {
            BITMAP bm{};
            GetObjectA(info.hbmColor, sizeof bm, &bm);
            size = bm.bmWidth;
            DeleteObject(info.hbmColor);
            DeleteObject(info.hbmMask);
        }
        DrawIconEx(hdc, (r.left + r.right - size) / 2, (r.top + r.bottom - size) / 2, icon, size,
                   size, 0, nullptr, DI_NORMAL);
        return;
    }
    std::string text = WindowText(hwnd);
    SetBkMode(hdc, TRANSPARENT);
    if (!enabled) {
        SetTextColor(hdc, GetSysColor(COLOR_BTNHIGHLIGHT));
        RECT shadow = r;
        OffsetRect(&shadow, 1, 1);
        DrawTextA(hdc, text.c_str(), -1, &shadow, format);
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    }
    DrawTextA(hdc, text.c_str(), -1, &r, format);
}

void Paint(HWND hwnd, HDC hdc)
{
    ButtonState* s = State(hwnd);
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    UINT kind = style & BS_TYPEMASK;
    bool enabled = IsWindowEnabled(hwnd);
    RECT client;
    GetClientRect(hwnd, &client);
    UINT colorMessage = (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON || kind == BS_OWNERDRAW)
                            ? WM_CTLCOLORBTN
                            : WM_CTLCOLORSTATIC;
    HBRUSH brush = ParentBrush(hwnd, colorMessage, hdc);
    if (kind == BS_OWNERDRAW) {
        UINT state = (s->pushed ? ODS_SELECTED : 0) | (s->focused ? ODS_FOCUS : 0) |
                     (enabled ? 0 : ODS_DISABLED);
        DrawByParent(hwnd, ODT_BUTTON, state, hdc, client);
        return;
    }
    if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON ||
        ((style & BS_PUSHLIKE) && IsCheckKind(kind))) {
        bool pressed = s->pushed || ((style & BS_PUSHLIKE) && s->check == BST_CHECKED);
        RECT r = client;
        if (kind == BS_DEFPUSHBUTTON) {
            FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
            InflateRect(&r, -1, -1);
        }
        if (pressed && kind == BS_DEFPUSHBUTTON) {
            FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
            FrameRect(hdc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
        } else {
            DrawFrameControl(hdc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
        }
        RECT label = r;
        InflateRect(&label, -4, -2);
        if (pressed)
            OffsetRect(&label, 1, 1);
        SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
        DrawLabel(hwnd, hdc, label, TextFormat(style, true), enabled);
        if (s->focused) {
            RECT focus = r;
            InflateRect(&focus, -3, -3);
            DrawFocusRect(hdc, &focus);
        }
    } else if (kind == BS_GROUPBOX) {
        // A group box leaves its inside alone: the controls it groups lie there.
        std::string text = WindowText(hwnd);
        TEXTMETRICA tm{};
        GetTextMetricsA(hdc, &tm);
        RECT frame = client;
        frame.top += tm.tmHeight / 2;
        DrawEdge(hdc, &frame, EDGE_ETCHED, BF_RECT);
        if (!text.empty()) {
            RECT label{client.left + 8, client.top, client.right - 8, client.top + tm.tmHeight};
            RECT measure = label;
            DrawTextA(hdc, text.c_str(), -1, &measure, DT_SINGLELINE | DT_CALCRECT);
            RECT back{label.left - 2, label.top, std::min(measure.right + 2, label.right),
                      label.bottom};
            FillRect(hdc, &back, brush != nullptr ? brush : GetSysColorBrush(COLOR_BTNFACE));
            DrawLabel(hwnd, hdc, label, DT_SINGLELINE | DT_LEFT | DT_TOP, enabled);
        }
    } else {
        if (brush != nullptr)
            FillRect(hdc, &client, brush);
        int box = 13;
        bool leftText = style & BS_LEFTTEXT;
        RECT boxRect{leftText ? client.right - box : client.left,
                     (client.top + client.bottom - box) / 2, 0, 0};
        boxRect.right = boxRect.left + box;
        boxRect.bottom = boxRect.top + box;
        UINT state = IsRadio(kind) ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
        if (s->check == BST_CHECKED)
            state |= DFCS_CHECKED;
        if (s->pushed)
            state |= DFCS_PUSHED;
        if (!enabled)
            state |= DFCS_INACTIVE;
        DrawFrameControl(hdc, &boxRect, DFC_BUTTON, state);
        RECT label = client;
        if (leftText)
            label.right = boxRect.left - 4;
        else
            label.left = boxRect.right + 4;
        DrawLabel(hwnd, hdc, label, TextFormat(style, false), enabled);
        if (s->focused) {
            RECT measure = label;
            std::string text = WindowText(hwnd);
            DrawTextA(hdc, text.c_str(), -1, &measure, DT_SINGLELINE | DT_CALCRECT);
            RECT focus{label.left - 1,
                       (client.top + client.bottom - (measure.bottom - measure.top)) / 2 - 1,
                       std::min(measure.right + 1, client.right), 0};
            focus.bottom = focus.top + (measure.bottom - measure.top) + 2;
            DrawFocusRect(hdc, &focus);
        }
    }
}

}  // namespace
}  // namespace platform

using namespace platform;

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    ButtonState* s = State(hwnd);
    switch (msg) {
    case WM_NCCREATE:
        AttachState<ButtonState>(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY: FreeState(hwnd); return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintControl(hwnd, msg, wParam, ControlFont(s), [&](HDC hdc) { Paint(hwnd, hdc); });
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST:
        if (Kind(hwnd) == BS_GROUPBOX)
            return HTTRANSPARENT;
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE: {
        UINT kind = Kind(hwnd);
        if (kind == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (kind == BS_PUSHBUTTON || kind == BS_OWNERDRAW)
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (kind == BS_GROUPBOX)
            return DLGC_STATIC;
        if (IsRadio(kind))
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        return DLGC_BUTTON;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(hwnd);
        SetCapture(hwnd);
        s->tracking = true;
        s->pushed = true;
        Redraw(hwnd);
        return 0;
    case WM_MOUSEMOVE:
        if (s->tracking) {
            RECT client;
            GetClientRect(hwnd, &client);
            bool inside = PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            if (inside != s->pushed) {
                s->pushed = inside;
                Redraw(hwnd);
            }
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!s->tracking)
            return 0;
        bool clicked = s->pushed;
        s->tracking = false;
        s->pushed = false;
        ReleaseCapture();
        Redraw(hwnd);
        if (clicked)
            Click(hwnd);
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (s->tracking && reinterpret_cast<HWND>(lParam) != hwnd) {
            s->tracking = false;
            s->pushed = false;
            Redraw(hwnd);
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && !s->pushed) {
            s->pushed = true;
            Redraw(hwnd);
        }
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE && s->pushed) {
            s->pushed = false;
            Redraw(hwnd);
            Click(hwnd);
        }
        return 0;
    case WM_SETFOCUS:
        s->focused = true;
        Redraw(hwnd);
        if (GetWindowLongA(hwnd, GWL_STYLE) & BS_NOTIFY)
            NotifyCommand(hwnd, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->focused = false;
        if (s->pushed && !s->tracking)
            s->pushed = false;
        Redraw(hwnd);
        if (GetWindowLongA(hwnd, GWL_STYLE) & BS_NOTIFY)
            NotifyCommand(hwnd, BN_KILLFOCUS);
        return 0;
    case WM_ENABLE: Redraw(hwnd); return 0;
    case WM_SETTEXT: {
        LRESULT result = DefWindowProcA(hwnd, msg, wParam, lParam);
        Redraw(hwnd);
        return result;
    }
    case WM_SETFONT: return SetControlFont(hwnd, s, wParam, lParam);
    case WM_GETFONT: return GetControlFont(s);
    case BM_GETCHECK: return s->check;
    case BM_SETCHECK:
        if (IsCheckKind(Kind(hwnd)) && s->check != static_cast<UINT>(wParam)) {
            s->check = static_cast<UINT>(wParam);
            Redraw(hwnd);
        }
        return 0;
    case BM_GETSTATE: return s->check | (s->pushed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
        if (s->pushed != (wParam != 0)) {
            s->pushed = wParam != 0;
            Redraw(hwnd);
        }
        return 0;
    case BM_SETSTYLE: {
        LONG style = GetWindowLongA(hwnd, GWL_STYLE);
        SetWindowLongA(hwnd, GWL_STYLE, (style & ~0xFFFF) | static_cast<LONG>(wParam & 0xFFFF));
        if (lParam)
            Redraw(hwnd);
        return 0;
    }
    case BM_CLICK:
        if (IsWindowEnabled(hwnd))
            Click(hwnd);
        return 0;
    case BM_SETIMAGE: {
        HANDLE old = s->image;
        s->image = reinterpret_cast<HANDLE>(lParam);
        s->imageType = static_cast<UINT>(wParam);
        Redraw(hwnd);
        return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE: return reinterpret_cast<LRESULT>(s->image);
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}
