// Frame, caption and caption buttons: metrics, the client-area rule, hit testing and
// painting.
#include "platform/user32/NonClient.h"
#include "platform/gdi32/ScreenResolution.h"

#include "platform/user32/MenuBar.h"

#include <algorithm>
#include <cstring>

int FrameWidth(DWORD style, DWORD exStyle)
{
    int width = 0;
    if (style & WS_THICKFRAME)
        width = GetSystemMetrics(SM_CXFRAME);
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        width = GetSystemMetrics(SM_CXDLGFRAME);
    else if (style & WS_BORDER)
        width = GetSystemMetrics(SM_CXBORDER);
    if (exStyle & WS_EX_CLIENTEDGE)
        width += GetSystemMetrics(SM_CXEDGE);
    if (exStyle & WS_EX_STATICEDGE)
        width += GetSystemMetrics(SM_CXBORDER);
    return width;
}

namespace platform {

bool HasCaption(DWORD style)
{
    return (style & WS_CAPTION) == WS_CAPTION;
}

RECT ClientRectFor(int width, int height, DWORD style, DWORD exStyle, int menuBarHeight)
{
    int frame = FrameWidth(style, exStyle);
    RECT r{frame, frame, width - frame, height - frame};
    if (HasCaption(style))
        r.top += GetSystemMetrics(SM_CYCAPTION);
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    r.top = std::min(r.bottom, r.top + menuBarHeight);
    return r;
}

RECT DefaultClientRect(const Window* window, int width, int height)
{
    return ClientRectFor(width, height, window->style, window->exStyle, MenuBarHeight(window));
}

RECT CaptionButtonRect(const Window* window, int hit)
{
    RECT none{0, 0, 0, 0};
    if (!HasCaption(window->style) || !(window->style & WS_SYSMENU))
        return none;
    int width = window->rect.right - window->rect.left;
    int frame = FrameWidth(window->style, window->exStyle & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
    int buttonWidth = GetSystemMetrics(SM_CXSIZE) - 2,
        buttonHeight = GetSystemMetrics(SM_CYSIZE) - 4;
    int top = frame + 2;
    RECT close{width - frame - 2 - buttonWidth, top, width - frame - 2, top + buttonHeight};
    bool hasMinMax = (window->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) &&
                     !(window->exStyle & WS_EX_TOOLWINDOW);
    RECT max{close.left - 2 - buttonWidth, top, close.left - 2, top + buttonHeight};
    RECT min{max.left - buttonWidth, top, max.left, top + buttonHeight};
    switch (hit) {
    case HTCLOSE: return close;
    case HTMAXBUTTON: return hasMinMax ? max : none;
    case HTMINBUTTON: return hasMinMax ? min : none;
    case HTSYSMENU: {
        if (window->exStyle & (WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME))
            return none;
        int size = GetSystemMetrics(SM_CYCAPTION) - 1;
        return RECT{frame + 1, frame, frame + 1 + size, frame + size};
    }
    default: return none;
    }
}

LRESULT DefaultHitTest(Window* window, POINT screen)
{
    RECT wr = WindowRectOnScreen(window);
    if (!PtInRect(&wr, screen))
        return HTNOWHERE;
    POINT p{screen.x - wr.left, screen.y - wr.top};
    if (PtInRect(&window->client, p))
        return HTCLIENT;
    if (int bar = MenuBarHeight(window); bar > 0) {
        RECT menu{window->client.left, window->client.top - bar, window->client.right,
                  window->client.top};
        if (PtInRect(&menu, p))
            return HTMENU;
    }
    if (window->style & WS_MINIMIZE) {
        for (int hit : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON})
            if (RECT b = CaptionButtonRect(window, hit); PtInRect(&b, p))
                return hit;
        return HTCAPTION;
    }
    int width = wr.right - wr.left, height = wr.bottom - wr.top;
    int frame = FrameWidth(window->style, window->exStyle & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
    bool inFrame = p.x < frame || p.y < frame || p.x >= width - frame || p.y >= height - frame;
    if (inFrame) {
        if (!(window->style & WS_THICKFRAME))
            return HTBORDER;
        int corner = GetSystemMetrics(SM_CXSIZE) + frame;
        bool left = p.x < corner, right = p.x >= width - corner;
        bool top = p.y < corner, bottom = p.y >= height - corner;
        if (p.y < frame)
            return left ? HTTOPLEFT : (right ? HTTOPRIGHT : HTTOP);
        if (p.y >= height - frame)
            return left ? HTBOTTOMLEFT : (right ? HTBOTTOMRIGHT : HTBOTTOM);
        if (p.x < frame)
            return top ? HTTOPLEFT : (bottom ? HTBOTTOMLEFT : HTLEFT);
        return top ? HTTOPRIGHT : (bottom ? HTBOTTOMRIGHT : HTRIGHT);
    }
    if (HasCaption(window->style) && p.y < frame + GetSystemMetrics(SM_CYCAPTION)) {
        for (int hit : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON, HTSYSMENU})
            if (RECT b = CaptionButtonRect(window, hit); PtInRect(&b, p))
                return hit;
        return HTCAPTION;
    }
    return HTBORDER;  // client edge
}

void PaintNonClient(HWND hwnd, HDC hdc, bool active)
{
    Window snapshot;
    {
        std::lock_guard lock(UserLock());
        Window* w = LookupWindow(hwnd);
        if (w == nullptr)
            return;
        snapshot.style = w->style;
        snapshot.exStyle = w->exStyle;
        snapshot.rect = w->rect;
        snapshot.client = w->client;
        snapshot.text = w->text;
        snapshot.hiliteButton = w->hiliteButton;
        snapshot.iconSmall = w->iconSmall != nullptr ? w->iconSmall : w->iconBig;
    }
    int width = snapshot.rect.right - snapshot.rect.left,
        height = snapshot.rect.bottom - snapshot.rect.top;
    RECT r{0, 0, width, height};
    int frame =
        FrameWidth(snapshot.style, snapshot.exStyle & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
    if ((snapshot.style & WS_THICKFRAME) || (snapshot.style & WS_DLGFRAME) ||
        (snapshot.exStyle & WS_EX_DLGMODALFRAME)) {
        FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT);
    } else if (snapshot.style & WS_BORDER) {
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    }
    PaintMenuBar(hwnd, hdc);
    if (snapshot.exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)) {
        RECT edge = snapshot.client;
        int extra = (snapshot.exStyle & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : 1;
        InflateRect(&edge, extra, extra);
        DrawEdge(hdc, &edge, (snapshot.exStyle & WS_EX_CLIENTEDGE) ? EDGE_SUNKEN : BDR_SUNKENOUTER,
                 BF_RECT);
    }
    if (!HasCaption(snapshot.style))
        return;
    RECT caption{frame, frame, width - frame, frame + GetSystemMetrics(SM_CYCAPTION) - 1};
    FillRect(hdc, &caption, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    RECT line{caption.left, caption.bottom, caption.right, caption.bottom + 1};
    FillRect(hdc, &line, GetSysColorBrush(COLOR_BTNFACE));
    int textLeft = caption.left + 4;
    RECT icon = CaptionButtonRect(&snapshot, HTSYSMENU);
    if (!IsRectEmpty(&icon) && snapshot.iconSmall != nullptr) {
        DrawIconEx(hdc, icon.left + 1, icon.top + 1, snapshot.iconSmall,
                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0, nullptr,
                   DI_NORMAL);
        textLeft = icon.right + 2;
    }
    LOGFONTA lf{};
    lf.lfHeight = -MulDiv(8, ScreenDpi(), 72);  // 8 points
    lf.lfWeight = FW_BOLD;
    strcpy(lf.lfFaceName, "Tahoma");
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ oldFont = SelectObject(hdc, font);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    RECT textRect{textLeft, caption.top, caption.right - 4, caption.bottom};
    for (int hit : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON}) {
        RECT b = CaptionButtonRect(&snapshot, hit);
        if (!IsRectEmpty(&b))
            textRect.right = std::min(textRect.right, b.left - 2);
    }
    DrawTextA(hdc, snapshot.text.c_str(), -1, &textRect,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(hdc, oldFont);
    DeleteObject(font);
    struct Button {
        int hit;
        UINT kind;
    };
    bool minimized = snapshot.style & WS_MINIMIZE;
    bool maximized = snapshot.style & WS_MAXIMIZE;
    const Button buttons[] = {
        {HTCLOSE, DFCS_CAPTIONCLOSE},
        {HTMAXBUTTON,
         static_cast<UINT>(maximized || minimized ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX)},
        {HTMINBUTTON, static_cast<UINT>(minimized ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMIN)}};
    for (const Button& button : buttons) {
        RECT b = CaptionButtonRect(&snapshot, button.hit);
        if (IsRectEmpty(&b))
            continue;
        UINT state = button.kind;
        if (snapshot.hiliteButton == button.hit)
            state |= DFCS_PUSHED;
        if (button.hit == HTMAXBUTTON && !(snapshot.style & WS_MAXIMIZEBOX))
            state |= DFCS_INACTIVE;
        if (button.hit == HTMINBUTTON && !(snapshot.style & WS_MINIMIZEBOX))
            state |= DFCS_INACTIVE;
        DrawFrameControl(hdc, &b, DFC_CAPTION, state);
    }
}

}  // namespace platform
