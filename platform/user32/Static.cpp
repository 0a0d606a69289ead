// The STATIC class: text with its alignments and ellipses, icons and bitmaps (the control
// takes the image's size, unless SS_CENTERIMAGE centres the image in it or
// SS_REALSIZECONTROL keeps its size), frames and rectangles, SS_NOTIFY clicks, and the
// WM_CTLCOLORSTATIC colours its parent chooses.
#include "platform/user32/ControlKit.h"
#include "platform/user32/WindowClass.h"

#include <cstdlib>
#include <string>

namespace platform {
namespace {

struct StaticState : ControlState {
    HANDLE image = nullptr;
    UINT imageType = IMAGE_ICON;
    bool ownsImage = false;  // a bitmap the control loaded from its text, freed with it
};

StaticState* State(HWND hwnd)
{
    return StateOf<StaticState>(hwnd);
}

UINT Kind(HWND hwnd)
{
    return static_cast<UINT>(GetWindowLongA(hwnd, GWL_STYLE)) & SS_TYPEMASK;
}

void FreeOwnedImage(StaticState* s)
{
    if (s->ownsImage && s->image != nullptr)
        DeleteObject(s->image);
    s->ownsImage = false;
}

// An SS_ICON or SS_BITMAP control created from a template names its image resource as
// "#id" or a name.
void LoadImageFromText(HWND hwnd, const char* text, UINT kind)
{
    if (text == nullptr || *text == '\0')
        return;
    LPCSTR name = text[0] == '#' ? MAKEINTRESOURCE(atoi(text + 1)) : text;
    auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hwnd, GWLP_HINSTANCE));
    StaticState* s = State(hwnd);
    FreeOwnedImage(s);
    if (kind == SS_ICON) {
        s->image = LoadIconA(instance, name);  // shared
        s->imageType = IMAGE_ICON;
    } else {
        s->image = LoadBitmapA(instance, name);
        s->imageType = IMAGE_BITMAP;
        s->ownsImage = s->image != nullptr;
    }
}

SIZE ImageSize(const StaticState* s)
{
    if (s->image == nullptr)
        return SIZE{0, 0};
    if (s->imageType == IMAGE_BITMAP) {
        BITMAP bm{};
        GetObjectA(s->image, sizeof bm, &bm);
        return SIZE{bm.bmWidth, bm.bmHeight};
    }
    ICONINFO info{};
    if (!GetIconInfo(static_cast<HICON>(s->image), &info))
        return SIZE{0, 0};
    BITMAP bm{};
    GetObjectA(info.hbmColor, sizeof bm, &bm);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return SIZE{bm.bmWidth, bm.bmHeight};
}

void PaintImage(HWND hwnd, HDC hdc, const RECT& client, LONG style)
{
    StaticState* s = State(hwnd);
    if (s->image == nullptr)
        return;
    SIZE size = ImageSize(s);
    int x = client.left, y = client.top;
    if (style & SS_CENTERIMAGE) {
        x = (client.left + client.right - size.cx) / 2;
        y = (client.top + client.bottom - size.cy) / 2;
    }
    if (s->imageType == IMAGE_ICON) {
        DrawIconEx(hdc, x, y, static_cast<HICON>(s->image), size.cx, size.cy, 0, nullptr,
                   DI_NORMAL);
    } else {
        HDC memory = CreateCompatibleDC(hdc);
        HGDIOBJ old = SelectObject(memory, s->image);
        BitBlt(hdc, x, y, size.cx, size.cy, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
}

void Paint(HWND hwnd, HDC hdc)
{
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    UINT kind = style & SS_TYPEMASK;
    RECT client;
    GetClientRect(hwnd, &client);
    HWND parent = GetParent(hwnd);
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
    HBRUSH brush = parent != nullptr ? BrushFrom(parent, WM_CTLCOLORSTATIC, hdc, hwnd)
                                     : GetSysColorBrush(COLOR_BTNFACE);
    switch (kind) {
    case SS_BLACKRECT: FillRect(hdc, &client, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
    case SS_GRAYRECT: FillRect(hdc, &client, GetSysColorBrush(COLOR_BTNSHADOW)); break;
    case SS_WHITERECT: FillRect(hdc, &client, GetSysColorBrush(COLOR_WINDOW)); break;
    case SS_BLACKFRAME: FrameRect(hdc, &client, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
    case SS_GRAYFRAME: FrameRect(hdc, &client, GetSysColorBrush(COLOR_BTNSHADOW)); break;
    case SS_WHITEFRAME: FrameRect(hdc, &client, GetSysColorBrush(COLOR_WINDOW)); break;
    case SS_ETCHEDHORZ: {
        RECT line{client.left, client.top, client.right, client.top + 2};
        DrawEdge(hdc, &line, EDGE_ETCHED, BF_TOP | BF_BOTTOM);
        break;
    }
    case SS_ETCHEDVERT: {
        RECT line{client.left, client.top, client.left + 2, client.bottom};
        DrawEdge(hdc, &line, EDGE_ETCHED, BF_LEFT | BF_RIGHT);
        break;
    }
    case SS_ETCHEDFRAME: DrawEdge(hdc, &client, EDGE_ETCHED, BF_RECT); break;
    case SS_ICON:
    case SS_BITMAP:
        if (brush != nullptr)
            FillRect(hdc, &client, brush);
        PaintImage(hwnd, hdc, client, style);
        break;
    case SS_OWNERDRAW: DrawByParent(hwnd, ODT_STATIC, 0, hdc, client); break;
    default: {
        if (brush != nullptr)
            FillRect(hdc, &client, brush);
        UINT format = DT_EXPANDTABS;
        if (kind == SS_CENTER)
            format |= DT_CENTER;
        else if (kind == SS_RIGHT)
            format |= DT_RIGHT;
        if (kind == SS_SIMPLE || kind == SS_LEFTNOWORDWRAP ||
            (style & (SS_CENTERIMAGE | SS_ELLIPSISMASK)))
            format |= DT_SINGLELINE;
        else
            format |= DT_WORDBREAK;
        if (style & SS_CENTERIMAGE)
            format |= DT_VCENTER;
        if (style & SS_NOPREFIX)
            format |= DT_NOPREFIX;
        switch (style & SS_ELLIPSISMASK) {
        case SS_ENDELLIPSIS: format |= DT_END_ELLIPSIS; break;
        case SS_PATHELLIPSIS: format |= DT_PATH_ELLIPSIS; break;
        case SS_WORDELLIPSIS: format |= DT_WORD_ELLIPSIS; break;
        default: break;
        }
        SetBkMode(hdc, TRANSPARENT);
        if (!IsWindowEnabled(hwnd))
            SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
        std::string text = WindowText(hwnd);
        DrawTextA(hdc, text.c_str(), -1, &client, format);
        break;
    }
    }
    if (style & SS_SUNKEN)
        DrawEdge(hdc, &client, BDR_SUNKENOUTER, BF_RECT);
}

// An SS_ICON or SS_BITMAP control takes its image from the creation's name, "#id" for an
// ordinal; it has no text.
void LoadCreationImage(HWND hwnd, const CREATESTRUCTA* cs, UINT kind)
{
    if (cs->lpszName == nullptr)
        return;
    if (!IS_INTRESOURCE(cs->lpszName))
        LoadImageFromText(hwnd, cs->lpszName, kind);
    else
        LoadImageFromText(
            hwnd, ("#" + std::to_string(reinterpret_cast<ULONG_PTR>(cs->lpszName))).c_str(), kind);
}

void NotifyClick(HWND hwnd, UINT msg)
{
    if (GetWindowLongA(hwnd, GWL_STYLE) & SS_NOTIFY)
        NotifyCommand(hwnd, msg == WM_LBUTTONDOWN ? STN_CLICKED : STN_DBLCLK);
}

// An image control takes its image's size (its border added) unless it centres the image
// (SS_CENTERIMAGE) or fits the image to itself (SS_REALSIZECONTROL).
void FitToImage(HWND hwnd)
{
    StaticState* s = State(hwnd);
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    if (s->image == nullptr || (style & (SS_CENTERIMAGE | SS_REALSIZECONTROL)))
        return;
    SIZE size = ImageSize(s);
    RECT frame{0, 0, size.cx, size.cy};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(style), FALSE,
                       static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE)));
    SetWindowPos(hwnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT SetImage(HWND hwnd, StaticState* s, HANDLE image, UINT imageType)
{
    HANDLE old = s->image;
    s->ownsImage = false;  // the old image goes back to the caller, the new one stays theirs
    s->image = image;
    s->imageType = imageType;
    FitToImage(hwnd);
    Redraw(hwnd);
    return reinterpret_cast<LRESULT>(old);
}

}  // namespace
}  // namespace platform

using namespace platform;

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    StaticState* s = State(hwnd);
    switch (msg) {
    case WM_NCCREATE: {
        AttachState<StaticState>(hwnd);
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        UINT kind = static_cast<UINT>(cs->style) & SS_TYPEMASK;
        if (kind == SS_ICON || kind == SS_BITMAP) {
            LoadCreationImage(hwnd, cs, kind);
            return TRUE;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case WM_CREATE: {
        UINT kind = Kind(hwnd);
        if (kind == SS_ICON || kind == SS_BITMAP)
            FitToImage(hwnd);
        return 0;
    }
    case WM_NCDESTROY:
        if (s != nullptr)
            FreeOwnedImage(s);
        FreeState(hwnd);
        return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintControl(hwnd, msg, wParam, ControlFont(s), [&](HDC hdc) { Paint(hwnd, hdc); });
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST:
        if (!(GetWindowLongA(hwnd, GWL_STYLE) & SS_NOTIFY))
            return HTTRANSPARENT;
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: NotifyClick(hwnd, msg); return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_SETTEXT: {
        UINT kind = Kind(hwnd);
        if (kind == SS_ICON || kind == SS_BITMAP) {
            LoadImageFromText(hwnd, reinterpret_cast<LPCSTR>(lParam), kind);
            FitToImage(hwnd);
            Redraw(hwnd);
            return TRUE;
        }
        LRESULT result = DefWindowProcA(hwnd, msg, wParam, lParam);
        Redraw(hwnd);
        return result;
    }
    case WM_ENABLE: Redraw(hwnd); return 0;
    case WM_SETFONT: return SetControlFont(hwnd, s, wParam, lParam);
    case WM_GETFONT: return GetControlFont(s);
    case STM_SETICON: return SetImage(hwnd, s, reinterpret_cast<HANDLE>(wParam), IMAGE_ICON);
    case STM_SETIMAGE:
        return SetImage(hwnd, s, reinterpret_cast<HANDLE>(lParam), static_cast<UINT>(wParam));
    case STM_GETICON:
        return reinterpret_cast<LRESULT>(s->imageType == IMAGE_ICON ? s->image : nullptr);
    case STM_GETIMAGE:
        return reinterpret_cast<LRESULT>(s->imageType == static_cast<UINT>(wParam) ? s->image
                                                                                   : nullptr);
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}
