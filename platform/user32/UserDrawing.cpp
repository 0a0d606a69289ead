// Rectangle arithmetic, the 3-D edge and frame-control drawing, focus rectangles, icons and
// cursors, and the caret.
#include "platform/gdi32/GdiObject.h"
#include "platform/gdi32/SurfaceDC.h"
#include "platform/user32/Resources.h"

#include <algorithm>
#include <map>
#include <utility>
#include <mutex>
#include <set>

using namespace platform;

BOOL WINAPI SetRect(LPRECT r, int left, int top, int right, int bottom)
{
    if (r == nullptr)
        return FALSE;
    *r = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT r)
{
    return SetRect(r, 0, 0, 0, 0);
}

BOOL WINAPI CopyRect(LPRECT dst, const RECT* src)
{
    if (dst == nullptr || src == nullptr)
        return FALSE;
    *dst = *src;
    return TRUE;
}

BOOL WINAPI InflateRect(LPRECT r, int dx, int dy)
{
    if (r == nullptr)
        return FALSE;
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
    return TRUE;
}

BOOL WINAPI OffsetRect(LPRECT r, int dx, int dy)
{
    if (r == nullptr)
        return FALSE;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    return TRUE;
}

BOOL WINAPI IsRectEmpty(const RECT* r)
{
    return r == nullptr || r->right <= r->left || r->bottom <= r->top;
}

BOOL WINAPI PtInRect(const RECT* r, POINT pt)
{
    return r != nullptr && pt.x >= r->left && pt.x < r->right && pt.y >= r->top && pt.y < r->bottom;
}

BOOL WINAPI IntersectRect(LPRECT dst, const RECT* a, const RECT* b)
{
    if (dst == nullptr || a == nullptr || b == nullptr)
        return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *dst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

BOOL WINAPI UnionRect(LPRECT dst, const RECT* a, const RECT* b)
{
    if (dst == nullptr || a == nullptr || b == nullptr)
        return FALSE;
    if (IsRectEmpty(a))
        *dst = *b;
    else if (IsRectEmpty(b))
        *dst = *a;
    else
        *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top),
                    std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
    return !IsRectEmpty(dst);
}

BOOL WINAPI EqualRect(const RECT* a, const RECT* b)
{
    return a != nullptr && b != nullptr && a->left == b->left && a->top == b->top &&
           a->right == b->right && a->bottom == b->bottom;
}

namespace {
void Line(HDC hdc, int x1, int y1, int x2, int y2, int color)
{
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(color));
    HGDIOBJ old = SelectObject(hdc, pen);
    MoveToEx(hdc, x1, y1, nullptr);
    LineTo(hdc, x2, y2);
    SelectObject(hdc, old);
    DeleteObject(pen);
}

// One ring of an edge: top-left in one colour, bottom-right in the other.
void Ring(HDC hdc, RECT& r, int topLeft, int bottomRight, UINT flags)
{
    if (flags & BF_TOP)
        Line(hdc, r.left, r.top, r.right, r.top, topLeft);
    if (flags & BF_LEFT)
        Line(hdc, r.left, r.top, r.left, r.bottom, topLeft);
    if (flags & BF_BOTTOM)
        Line(hdc, r.left, r.bottom - 1, r.right, r.bottom - 1, bottomRight);
    if (flags & BF_RIGHT)
        Line(hdc, r.right - 1, r.top, r.right - 1, r.bottom, bottomRight);
    if (flags & BF_LEFT)
        ++r.left;
    if (flags & BF_TOP)
        ++r.top;
    if (flags & BF_RIGHT)
        --r.right;
    if (flags & BF_BOTTOM)
        --r.bottom;
}
}  // namespace

BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags)
{
    if (qrc == nullptr)
        return FALSE;
    RECT r = *qrc;
    bool soft = grfFlags & BF_SOFT;
    if (grfFlags & (BF_FLAT | BF_MONO)) {
        Ring(hdc, r, (grfFlags & BF_MONO) ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW,
             (grfFlags & BF_MONO) ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW, grfFlags);
    } else {
        if (edge & BDR_RAISEDOUTER)
            Ring(hdc, r, soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW, grfFlags);
        else if (edge & BDR_SUNKENOUTER)
            Ring(hdc, r, soft ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, grfFlags);
        if (edge & BDR_RAISEDINNER)
            Ring(hdc, r, soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, grfFlags);
        else if (edge & BDR_SUNKENINNER)
            Ring(hdc, r, soft ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT, grfFlags);
    }
    if (grfFlags & BF_MIDDLE)
        FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
    if (grfFlags & BF_ADJUST)
        *qrc = r;
    return TRUE;
}

namespace {
void DrawGlyph(HDC hdc, const RECT& r, UINT kind, bool inactive)
{
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    int color = inactive ? COLOR_GRAYTEXT : COLOR_BTNTEXT;
    switch (kind) {
    case DFCS_CAPTIONCLOSE:
        for (int i = -3; i <= 3; ++i) {
            Line(hdc, cx + i - 1, cy + i - 1, cx + i + 1, cy + i - 1, color);
            Line(hdc, cx + i - 1, cy - i - 1, cx + i + 1, cy - i - 1, color);
        }
        break;
    case DFCS_CAPTIONMIN:
        Line(hdc, cx - 4, cy + 3, cx + 2, cy + 3, color);
        Line(hdc, cx - 4, cy + 4, cx + 2, cy + 4, color);
        break;
    case DFCS_CAPTIONMAX: {
        RECT box{cx - 5, cy - 5, cx + 4, cy + 4};
        FrameRect(hdc, &box, GetSysColorBrush(color));
        Line(hdc, box.left, box.top + 1, box.right, box.top + 1, color);
        break;
    }
    case DFCS_CAPTIONRESTORE: {
        RECT back{cx - 3, cy - 5, cx + 4, cy + 1};
        RECT front{cx - 5, cy - 2, cx + 2, cy + 4};
        FrameRect(hdc, &back, GetSysColorBrush(color));
        FillRect(hdc, &front, GetSysColorBrush(COLOR_BTNFACE));
        FrameRect(hdc, &front, GetSysColorBrush(color));
        break;
    }
    default: break;
    }
}
}  // namespace

namespace {

// The filled triangle of a scroll or combo box button, pointing the button's way.
void DrawScrollArrow(HDC hdc, RECT r, UINT kind, bool inactive)
{
    int size = std::max<int>(2, std::min<int>(r.right - r.left, r.bottom - r.top) / 4);
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    int color = inactive ? COLOR_GRAYTEXT : COLOR_BTNTEXT;
    for (int i = 0; i < size; ++i) {
        switch (kind) {
        case DFCS_SCROLLUP:
            Line(hdc, cx - i, cy - size / 2 + i, cx + i + 1, cy - size / 2 + i, color);
            break;
        case DFCS_SCROLLLEFT:
            Line(hdc, cx - size / 2 + i, cy - i, cx - size / 2 + i, cy + i + 1, color);
            break;
        case DFCS_SCROLLRIGHT:
            Line(hdc, cx + size / 2 - i, cy - i, cx + size / 2 - i, cy + i + 1, color);
            break;
        default:  // DFCS_SCROLLDOWN, DFCS_SCROLLCOMBOBOX
            Line(hdc, cx - i, cy + size / 2 - i, cx + i + 1, cy + size / 2 - i, color);
            break;
        }
    }
}

}  // namespace

BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT lprc, UINT uType, UINT uState)
{
    if (lprc == nullptr)
        return FALSE;
    RECT r = *lprc;
    bool pushed = uState & DFCS_PUSHED;
    switch (uType) {
    case DFC_BUTTON:
        if (uState & DFCS_BUTTONPUSH) {
            FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
            if (uState & DFCS_FLAT)
                DrawEdge(hdc, &r, pushed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
            else
                DrawEdge(hdc, &r, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_SOFT);
            return TRUE;
        }
        if (uState & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE)) {
            HGDIOBJ oldBrush = SelectObject(hdc, GetSysColorBrush(COLOR_WINDOW));
            Ellipse(hdc, r.left, r.top, r.right, r.bottom);
            if (uState & DFCS_CHECKED) {
                SelectObject(hdc, GetSysColorBrush(COLOR_WINDOWTEXT));
                int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
                Ellipse(hdc, cx - 2, cy - 2, cx + 2, cy + 2);
            }
            SelectObject(hdc, oldBrush);
            return TRUE;
        }
        // Check box: sunken white square with a tick.
        FillRect(
            hdc, &r,
            GetSysColorBrush((uState & DFCS_INACTIVE) || pushed ? COLOR_BTNFACE : COLOR_WINDOW));
        DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT);
        if (uState & DFCS_CHECKED) {
            int x = r.left + 3, y = r.top + (r.bottom - r.top) / 2 - 1;
            int color = (uState & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT;
            for (int i = 0; i < 3; ++i)
                Line(hdc, x + i, y + i, x + i, y + i + 3, color);
            for (int i = 0; i < 4; ++i)
                Line(hdc, x + 3 + i, y + 1 - i, x + 3 + i, y + 4 - i, color);
        }
        return TRUE;
    case DFC_CAPTION:
        FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(hdc, &r, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_SOFT);
        if (pushed)
            OffsetRect(&r, 1, 1);
        DrawGlyph(hdc, r, uState & 0xFF, uState & DFCS_INACTIVE);
        return TRUE;
    case DFC_SCROLL:
        if ((uState & 0xFF) == DFCS_SCROLLSIZEGRIP) {
            FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
            for (int i = 0; i < 3; ++i) {
                int o = 4 * i + 2;
                Line(hdc, r.right - o - 2, r.bottom - 1, r.right, r.bottom - o - 3,
                     COLOR_BTNHIGHLIGHT);
                Line(hdc, r.right - o - 1, r.bottom - 1, r.right, r.bottom - o - 2,
                     COLOR_BTNSHADOW);
                Line(hdc, r.right - o, r.bottom - 1, r.right, r.bottom - o - 1, COLOR_BTNSHADOW);
            }
            return TRUE;
        }
        FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(hdc, &r, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_SOFT);
        if (pushed)
            OffsetRect(&r, 1, 1);
        DrawScrollArrow(hdc, r, uState & 0xFF, uState & DFCS_INACTIVE);
        return TRUE;
    default: return FALSE;
    }
}

BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc)
{
    if (lprc == nullptr)
        return FALSE;
    // A dotted rectangle, drawn by inverting every other pixel as Windows does.
    const RECT& r = *lprc;
    for (int x = r.left; x < r.right; x += 2) {
        RECT a{x, r.top, x + 1, r.top + 1}, b{x, r.bottom - 1, x + 1, r.bottom};
        InvertRect(hDC, &a);
        InvertRect(hDC, &b);
    }
    for (int y = r.top + 2; y < r.bottom - 1; y += 2) {
        RECT a{r.left, y, r.left + 1, y + 1}, b{r.right - 1, y, r.right, y + 1};
        InvertRect(hDC, &a);
        InvertRect(hDC, &b);
    }
    return TRUE;
}

// ---- Icons and cursors: an icon is an ARGB bitmap plus a hot spot ----

namespace {
struct IconObject {
    HBITMAP color = nullptr;  // ARGB32
    POINT hotSpot{0, 0};
    bool icon = true;
    bool shared = false;  // system and LR_SHARED icons are never destroyed
};
std::mutex g_iconLock;
std::set<IconObject*> g_icons;  // guarded by g_iconLock

IconObject* Icon(HICON h)
{
    std::lock_guard lock(g_iconLock);
    auto* icon = reinterpret_cast<IconObject*>(h);
    return g_icons.count(icon) ? icon : nullptr;
}

HICON Register(IconObject* icon)
{
    std::lock_guard lock(g_iconLock);
    g_icons.insert(icon);
    return reinterpret_cast<HICON>(icon);
}

// Draws one of the system pictures into a square ARGB surface, drawn at 32 by 32 and
// scaled to the size.
HBITMAP SystemPicture(int kind, int size)
{
    cairo_surface_t* surface = CreateImageSurface(size, size, true);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, size / 32.0, size / 32.0);
    switch (kind) {
    case 32513:  // hand / error: red disc with a white cross
        cairo_arc(cr, 16, 16, 14, 0, 6.2832);
        cairo_set_source_rgb(cr, 0.85, 0.1, 0.1);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, 3.5);
        cairo_move_to(cr, 10, 10);
        cairo_line_to(cr, 22, 22);
        cairo_move_to(cr, 22, 10);
        cairo_line_to(cr, 10, 22);
        cairo_stroke(cr);
        break;
    case 32514:  // question: blue disc, white "?"
    case 32516:  // information: blue disc, white "i"
        cairo_arc(cr, 16, 16, 14, 0, 6.2832);
        cairo_set_source_rgb(cr, 0.1, 0.3, 0.85);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, 20);
        cairo_move_to(cr, kind == 32514 ? 10 : 13, 24);
        cairo_show_text(cr, kind == 32514 ? "?" : "i");
        break;
    case 32515:  // exclamation: yellow triangle, black "!"
        cairo_move_to(cr, 16, 2);
        cairo_line_to(cr, 30, 29);
        cairo_line_to(cr, 2, 29);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 0.98, 0.85, 0.1);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_set_line_width(cr, 3);
        cairo_move_to(cr, 16, 10);
        cairo_line_to(cr, 16, 20);
        cairo_stroke(cr);
        cairo_arc(cr, 16, 25, 1.8, 0, 6.2832);
        cairo_fill(cr);
        break;
    default:  // application: a window
        cairo_rectangle(cr, 3, 5, 26, 22);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_rectangle(cr, 3.5, 5.5, 25, 5);
        cairo_set_source_rgb(cr, 0.04, 0.14, 0.42);
        cairo_fill(cr);
        break;
    }
    cairo_destroy(cr);
    return static_cast<HBITMAP>(GdiObject::Insert(new BitmapObject(surface, 32)));
}

// The shared system icon or cursor of a resource number; icons at the standard size of
// the screen's resolution, cursors at 32 by 32.
HICON SharedSystemIcon(int id, bool icon)
{
    int size = icon ? GetSystemMetrics(SM_CXICON) : 32;
    static std::mutex lock;
    static auto* cache = new std::map<std::pair<int, int>, HICON>();  // guarded by lock; lives
                                                                      // as long as the process
    std::lock_guard guard(lock);
    HICON& slot = (*cache)[{id * 2 + (icon ? 1 : 0), size}];
    if (slot == nullptr) {
        auto* object = new IconObject();
        object->color = SystemPicture(icon ? id : 32512 + 1000, size);
        object->icon = icon;
        object->shared = true;
        slot = Register(object);
    }
    return slot;
}
}  // namespace

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName)
{
    if (hInstance != nullptr)
        return LoadResourceCursor(hInstance, lpCursorName);
    if (!IS_INTRESOURCE(lpCursorName)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    auto id = static_cast<int>(reinterpret_cast<ULONG_PTR>(lpCursorName));
    if (id < 32512 || id > 32651) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return SharedSystemIcon(id, false);
}

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName)
{
    if (hInstance == nullptr && IS_INTRESOURCE(lpIconName)) {
        auto id = static_cast<int>(reinterpret_cast<ULONG_PTR>(lpIconName));
        if (id >= 32512 && id <= 32517)
            return SharedSystemIcon(id, true);
    }
    // The program's icons at the standard size, shared as LoadIcon's are; a null instance
    // also reaches them, since the program is the only module with resources.
    return LoadSharedResourceIcon(hInstance, lpIconName, GetSystemMetrics(SM_CXICON),
                                  GetSystemMetrics(SM_CYICON));
}

HICON WINAPI CreateIconIndirect(PICONINFO piconinfo)
{
    if (piconinfo == nullptr || piconinfo->hbmColor == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* source = GdiObject::As<BitmapObject>(piconinfo->hbmColor);
    if (source == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    cairo_surface_t* copy = CreateImageSurface(source->Width(), source->Height(), true);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, source->surface, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    if (cairo_image_surface_get_format(source->surface) == CAIRO_FORMAT_RGB24) {
        // An opaque colour bitmap with a mask: masked (white) pixels become transparent.
        auto* mask = piconinfo->hbmMask ? GdiObject::As<BitmapObject>(piconinfo->hbmMask) : nullptr;
        cairo_surface_flush(copy);
        unsigned char* data = cairo_image_surface_get_data(copy);
        int stride = cairo_image_surface_get_stride(copy);
        for (int y = 0; y < source->Height(); ++y)
            for (int x = 0; x < source->Width(); ++x) {
                auto* pixel = reinterpret_cast<uint32_t*>(data + y * stride) + x;
                bool transparent = false;
                if (mask != nullptr && x < mask->Width() && y < mask->Height()) {
                    cairo_surface_flush(mask->surface);
                    auto m = reinterpret_cast<uint32_t*>(
                        cairo_image_surface_get_data(mask->surface) +
                        y * cairo_image_surface_get_stride(mask->surface))[x];
                    transparent = (m & 0xFFFFFF) != 0;
                }
                *pixel = transparent ? 0 : (*pixel | 0xFF000000);
            }
        cairo_surface_mark_dirty(copy);
    }
    auto* icon = new IconObject();
    icon->color = static_cast<HBITMAP>(GdiObject::Insert(new BitmapObject(copy, 32)));
    icon->icon = piconinfo->fIcon;
    icon->hotSpot =
        POINT{static_cast<LONG>(piconinfo->xHotspot), static_cast<LONG>(piconinfo->yHotspot)};
    return Register(icon);
}

HICON WINAPI CopyIcon(HICON hIcon)
{
    IconObject* source = Icon(hIcon);
    if (source == nullptr) {
        SetLastError(ERROR_INVALID_ICON_HANDLE);
        return nullptr;
    }
    ICONINFO info{source->icon, static_cast<DWORD>(source->hotSpot.x),
                  static_cast<DWORD>(source->hotSpot.y), nullptr, source->color};
    return CreateIconIndirect(&info);
}

void platform::MakeIconShared(HICON icon)
{
    if (IconObject* object = Icon(icon))
        object->shared = true;
}

BOOL WINAPI DestroyIcon(HICON hIcon)
{
    IconObject* icon = Icon(hIcon);
    if (icon == nullptr) {
        SetLastError(ERROR_INVALID_ICON_HANDLE);
        return FALSE;
    }
    if (icon->shared)
        return TRUE;
    {
        std::lock_guard lock(g_iconLock);
        g_icons.erase(icon);
    }
    DeleteObject(icon->color);
    delete icon;
    return TRUE;
}

BOOL WINAPI DestroyCursor(HCURSOR hCursor)
{
    return DestroyIcon(hCursor);
}

BOOL WINAPI GetIconInfo(HICON hIcon, PICONINFO piconinfo)
{
    IconObject* icon = Icon(hIcon);
    if (icon == nullptr || piconinfo == nullptr) {
        SetLastError(ERROR_INVALID_ICON_HANDLE);
        return FALSE;
    }
    // The caller owns the returned bitmaps, as on Windows.
    auto* source = GdiObject::As<BitmapObject>(icon->color);
    cairo_surface_t* copy = CreateImageSurface(source->Width(), source->Height(), true);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, source->surface, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    *piconinfo = ICONINFO{icon->icon, static_cast<DWORD>(icon->hotSpot.x),
                          static_cast<DWORD>(icon->hotSpot.y),
                          CreateBitmap(source->Width(), source->Height(), 1, 1, nullptr),
                          static_cast<HBITMAP>(GdiObject::Insert(new BitmapObject(copy, 32)))};
    return TRUE;
}

BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT,
                       HBRUSH hbrFlickerFreeDraw, UINT diFlags)
{
    IconObject* icon = Icon(hIcon);
    if (icon == nullptr) {
        SetLastError(ERROR_INVALID_ICON_HANDLE);
        return FALSE;
    }
    auto* bitmap = GdiObject::As<BitmapObject>(icon->color);
    if (cxWidth == 0)
        cxWidth = (diFlags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : bitmap->Width();
    if (cyWidth == 0)
        cyWidth = (diFlags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : bitmap->Height();
    if (hbrFlickerFreeDraw != nullptr) {
        RECT r{xLeft, yTop, xLeft + cxWidth, yTop + cyWidth};
        FillRect(hdc, &r, hbrFlickerFreeDraw);
    }
    HDC source = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(source, icon->color);
    // The colour image composes over the target through its alpha channel.
    StretchBlt(hdc, xLeft, yTop, cxWidth, cyWidth, source, 0, 0, bitmap->Width(), bitmap->Height(),
               SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    return TRUE;
}

BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon)
{
    return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

// ---- The caret: one per thread; its owner draws it in its paint code ----

namespace {
struct CaretState {
    HWND owner = nullptr;
    POINT position{0, 0};
    SIZE size{0, 0};
    int hideCount = 1;
};
thread_local CaretState t_caret;
}  // namespace

BOOL WINAPI CreateCaret(HWND hWnd, HBITMAP, int nWidth, int nHeight)
{
    t_caret = CaretState{hWnd, {0, 0}, {nWidth == 0 ? 1 : nWidth, nHeight}, 1};
    return IsWindow(hWnd);
}

BOOL WINAPI DestroyCaret(void)
{
    t_caret = CaretState{};
    return TRUE;
}

BOOL WINAPI SetCaretPos(int X, int Y)
{
    if (t_caret.owner == nullptr)
        return FALSE;
    t_caret.position = POINT{X, Y};
    return TRUE;
}

BOOL WINAPI GetCaretPos(LPPOINT lpPoint)
{
    if (lpPoint == nullptr)
        return FALSE;
    *lpPoint = t_caret.position;
    return TRUE;
}

BOOL WINAPI ShowCaret(HWND hWnd)
{
    if (t_caret.owner == nullptr || (hWnd != nullptr && hWnd != t_caret.owner))
        return FALSE;
    if (t_caret.hideCount > 0)
        --t_caret.hideCount;
    return TRUE;
}

BOOL WINAPI HideCaret(HWND hWnd)
{
    if (t_caret.owner == nullptr || (hWnd != nullptr && hWnd != t_caret.owner))
        return FALSE;
    ++t_caret.hideCount;
    return TRUE;
}
