// The BUTTON class: push and default push buttons, check boxes (plain and automatic),
// radio buttons, group boxes and owner-drawn buttons, with the BM_* messages and
// BN_CLICKED notifications; the classic and the themed look, with hot tracking under the
// pointer; and the image list of BCM_SETIMAGELIST beside the caption of a push button.
#include "platform/user32/ButtonImageList.h"
#include "platform/user32/ControlKit.h"
#include "platform/user32/Theme.h"
#include "platform/user32/ThemeParts.h"
#include "platform/user32/WindowClass.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>

namespace platform {
namespace {

struct ButtonState : ControlState {
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    bool focused = false;
    bool tracking = false;
    bool hot = false;  // the pointer is over the button; TrackMouseEvent reports its leaving
    HANDLE image = nullptr;
    UINT imageType = IMAGE_ICON;
    BUTTON_IMAGELIST imageList{};  // BCM_SETIMAGELIST's; a null himl when none was given
};

std::atomic<const ImageListCalls*> g_imageListCalls{nullptr};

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

bool IsPushKind(LONG style)
{
    UINT kind = style & BS_TYPEMASK;
    return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON ||
           ((style & BS_PUSHLIKE) && IsCheckKind(kind));
}

// Whether the button's look changes with the pointer over it.
bool ShowsHot(LONG style)
{
    return ThemeActive() && (IsPushKind(style) || IsCheckKind(style & BS_TYPEMASK));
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

int IconWidth(HICON icon)
{
    int size = 32;
    if (ICONINFO info; GetIconInfo(icon, &info)) {
        BITMAP bm{};
        GetObjectA(info.hbmColor, sizeof bm, &bm);
        size = bm.bmWidth;
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
    return size;
}

// The caption in r, or the BM_SETIMAGE icon in its place; a disabled caption is
// embossed in the classic look and grey in the themed one.
void DrawLabel(HWND hwnd, HDC hdc, RECT r, UINT format, bool enabled, bool themed = false)
{
    ButtonState* s = State(hwnd);
    if (s->image != nullptr && s->imageType == IMAGE_ICON) {
        HICON icon = static_cast<HICON>(s->image);
        int size = IconWidth(icon);
        DrawIconEx(hdc, (r.left + r.right - size) / 2, (r.top + r.bottom - size) / 2, icon, size,
                   size, 0, nullptr, DI_NORMAL);
        return;
    }
    std::string text = WindowText(hwnd);
    SetBkMode(hdc, TRANSPARENT);
    if (!enabled && themed) {
        SetTextColor(hdc, ThemedTextColor(PartState::Disabled));
    } else if (!enabled) {
        SetTextColor(hdc, GetSysColor(COLOR_BTNHIGHLIGHT));
        RECT shadow = r;
        OffsetRect(&shadow, 1, 1);
        DrawTextA(hdc, text.c_str(), -1, &shadow, format);
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    }
    DrawTextA(hdc, text.c_str(), -1, &r, format);
}

// The state a push button or a check box is drawn in.
PartState StateOfButton(const ButtonState* s, LONG style, bool enabled)
{
    UINT kind = style & BS_TYPEMASK;
    if (!enabled)
        return PartState::Disabled;
    if (s->pushed || ((style & BS_PUSHLIKE) && s->check == BST_CHECKED))
        return PartState::Pressed;
    if (s->hot)
        return PartState::Hot;
    if (kind == BS_DEFPUSHBUTTON)
        return PartState::Defaulted;
    return PartState::Normal;
}

// Where the image list's picture and the caption go inside a push button's content
// rectangle: the picture with its margins around it sits at the chosen side (or in the
// middle) and the caption takes the rest (the whole, for the middle).
struct ImageLayout {
    POINT image;
    RECT text;
};

ImageLayout LayOutImage(const RECT& content, SIZE size, const BUTTON_IMAGELIST& list)
{
    const RECT& m = list.margin;
    int boxWidth = m.left + size.cx + m.right;
    int boxHeight = m.top + size.cy + m.bottom;
    int middleX = content.left + (content.right - content.left - boxWidth) / 2 + m.left;
    int middleY = content.top + (content.bottom - content.top - boxHeight) / 2 + m.top;
    ImageLayout layout{{middleX, middleY}, content};
    switch (list.uAlign) {
    case BUTTON_IMAGELIST_ALIGN_RIGHT:
        layout.image.x = content.right - m.right - size.cx;
        layout.text.right -= boxWidth;
        break;
    case BUTTON_IMAGELIST_ALIGN_TOP:
        layout.image.y = content.top + m.top;
        layout.text.top += boxHeight;
        break;
    case BUTTON_IMAGELIST_ALIGN_BOTTOM:
        layout.image.y = content.bottom - m.bottom - size.cy;
        layout.text.bottom -= boxHeight;
        break;
    case BUTTON_IMAGELIST_ALIGN_CENTER: break;
    default:  // BUTTON_IMAGELIST_ALIGN_LEFT
        layout.image.x = content.left + m.left;
        layout.text.left += boxWidth;
        break;
    }
    return layout;
}

// The image of the list a state shows: one image serves every state; the themed look
// takes the image of the state (in PartState's order) and shows none where the list has
// no image for it; the classic look shows the first.
int ImageIndex(int count, PartState state, bool themed)
{
    if (count <= 0)
        return -1;
    if (count == 1 || !themed)
        return 0;
    int index = static_cast<int>(state);
    return index < count ? index : -1;
}

// Draws the button's image list picture (if any) and gives back the caption's rectangle.
RECT DrawImageList(const ButtonState* s, HDC hdc, const RECT& content, PartState state, bool themed)
{
    const ImageListCalls* calls = g_imageListCalls.load();
    int cx = 0, cy = 0;
    if (s->imageList.himl == nullptr || calls == nullptr ||
        !calls->getIconSize(s->imageList.himl, &cx, &cy))
        return content;
    ImageLayout layout = LayOutImage(content, SIZE{cx, cy}, s->imageList);
    int index = ImageIndex(calls->getImageCount(s->imageList.himl), state, themed);
    if (index >= 0)
        calls->draw(s->imageList.himl, index, hdc, layout.image.x, layout.image.y, ILD_NORMAL);
    return layout.text;
}

void PaintClassicPush(HWND hwnd, HDC hdc, const RECT& client, LONG style, bool enabled)
{
    ButtonState* s = State(hwnd);
    UINT kind = style & BS_TYPEMASK;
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
    label = DrawImageList(s, hdc, label, StateOfButton(s, style, enabled), false);
    DrawLabel(hwnd, hdc, label, TextFormat(style, true), enabled);
    if (s->focused) {
        RECT focus = r;
        InflateRect(&focus, -3, -3);
        DrawFocusRect(hdc, &focus);
    }
}

void PaintThemedPush(HWND hwnd, HDC hdc, const RECT& client, LONG style, bool enabled,
                     HBRUSH background)
{
    ButtonState* s = State(hwnd);
    // The rounded corners show the parent's background.
    FillRect(hdc, &client, background != nullptr ? background : GetSysColorBrush(COLOR_BTNFACE));
    PartState state = StateOfButton(s, style, enabled);
    DrawThemedPushButton(hdc, client, state);
    RECT content = client;
    InflateRect(&content, -4, -3);
    SetTextColor(hdc, ThemedTextColor(state));
    RECT label = DrawImageList(s, hdc, content, state, true);
    DrawLabel(hwnd, hdc, label, TextFormat(style, true), enabled, true);
    if (s->focused) {
        RECT focus = client;
        InflateRect(&focus, -3, -3);
        DrawFocusRect(hdc, &focus);
    }
}

void PaintGroupBox(HWND hwnd, HDC hdc, const RECT& client, HBRUSH brush, bool enabled)
{
    // A group box leaves its inside alone: the controls it groups lie there.
    std::string text = WindowText(hwnd);
    TEXTMETRICA tm{};
    GetTextMetricsA(hdc, &tm);
    RECT frame = client;
    frame.top += tm.tmHeight / 2;
    DrawEdge(hdc, &frame, EDGE_ETCHED, BF_RECT);
    if (text.empty())
        return;
    RECT label{client.left + 8, client.top, client.right - 8, client.top + tm.tmHeight};
    RECT measure = label;
    DrawTextA(hdc, text.c_str(), -1, &measure, DT_SINGLELINE | DT_CALCRECT);
    RECT back{label.left - 2, label.top, std::min(measure.right + 2, label.right), label.bottom};
    FillRect(hdc, &back, brush != nullptr ? brush : GetSysColorBrush(COLOR_BTNFACE));
    DrawLabel(hwnd, hdc, label, DT_SINGLELINE | DT_LEFT | DT_TOP, enabled);
}

void PaintCheck(HWND hwnd, HDC hdc, const RECT& client, LONG style, bool enabled, HBRUSH brush)
{
    ButtonState* s = State(hwnd);
    UINT kind = style & BS_TYPEMASK;
    if (brush != nullptr)
        FillRect(hdc, &client, brush);
    int box = 13;
    bool leftText = style & BS_LEFTTEXT;
    RECT boxRect{leftText ? client.right - box : client.left,
                 (client.top + client.bottom - box) / 2, 0, 0};
    boxRect.right = boxRect.left + box;
    boxRect.bottom = boxRect.top + box;
    bool themed = ThemeActive();
    if (themed) {
        DrawThemedCheckBox(hdc, boxRect, StateOfButton(s, style, enabled), s->check, IsRadio(kind));
    } else {
        UINT state = IsRadio(kind) ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
        if (s->check == BST_CHECKED)
            state |= DFCS_CHECKED;
        if (s->pushed)
            state |= DFCS_PUSHED;
        if (!enabled)
            state |= DFCS_INACTIVE;
        DrawFrameControl(hdc, &boxRect, DFC_BUTTON, state);
    }
    RECT label = client;
    if (leftText)
        label.right = boxRect.left - 4;
    else
        label.left = boxRect.right + 4;
    DrawLabel(hwnd, hdc, label, TextFormat(style, false), enabled, themed);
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
    } else if (IsPushKind(style)) {
        if (ThemeActive())
            PaintThemedPush(hwnd, hdc, client, style, enabled, brush);
        else
            PaintClassicPush(hwnd, hdc, client, style, enabled);
    } else if (kind == BS_GROUPBOX) {
        PaintGroupBox(hwnd, hdc, client, brush, enabled);
    } else {
        PaintCheck(hwnd, hdc, client, style, enabled, brush);
    }
}

// BCM_SETIMAGELIST: a list comctl32 made (or none, to take the image away).
LRESULT SetImageList(HWND hwnd, ButtonState* s, const BUTTON_IMAGELIST* list)
{
    if (list == nullptr)
        return FALSE;
    if (list->himl != nullptr) {
        const ImageListCalls* calls = g_imageListCalls.load();
        int cx = 0, cy = 0;
        if (calls == nullptr || !calls->getIconSize(list->himl, &cx, &cy))
            return FALSE;
    }
    s->imageList = *list;
    Redraw(hwnd);
    return TRUE;
}

LRESULT GetImageList(const ButtonState* s, BUTTON_IMAGELIST* list)
{
    if (list == nullptr)
        return FALSE;
    *list = s->imageList;
    return TRUE;
}

void TrackHot(HWND hwnd, ButtonState* s)
{
    if (s->hot)
        return;
    s->hot = true;
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd, 0};
    TrackMouseEvent(&track);
    if (ShowsHot(GetWindowLongA(hwnd, GWL_STYLE)))
        Redraw(hwnd);
}

void LeaveHot(HWND hwnd, ButtonState* s)
{
    if (!s->hot)
        return;
    s->hot = false;
    if (ShowsHot(GetWindowLongA(hwnd, GWL_STYLE)))
        Redraw(hwnd);
}

}  // namespace

void InstallImageListCalls(const ImageListCalls& calls)
{
    static ImageListCalls installed;  // written once, before the pointer is published
    static std::once_flag once;
    std::call_once(once, [&] {
        installed = calls;
        g_imageListCalls.store(&installed);
    });
}

const ImageListCalls* InstalledImageListCalls()
{
    return g_imageListCalls.load();
}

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
        TrackHot(hwnd, s);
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
    case WM_MOUSELEAVE: LeaveHot(hwnd, s); return 0;
    case WM_THEMECHANGED: Redraw(hwnd); return 0;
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
    case BCM_SETIMAGELIST:
        return SetImageList(hwnd, s, reinterpret_cast<const BUTTON_IMAGELIST*>(lParam));
    case BCM_GETIMAGELIST: return GetImageList(s, reinterpret_cast<BUTTON_IMAGELIST*>(lParam));
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}
