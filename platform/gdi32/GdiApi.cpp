// The gdi32 entry points for device contexts, objects, colours, modes, shapes, blits and
// regions, and user32's rectangle fills (FillRect, FrameRect, InvertRect), on top of
// DeviceContext and the drawing objects.
#include "platform/gdi32/DeviceContext.h"
#include "platform/gdi32/ScreenResolution.h"

#include <winbase.h>
#include <winerror.h>
#include <winuser.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

using namespace platform;

namespace {

DeviceContext* Dc(HDC hdc)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    if (dc == nullptr)
        SetLastError(ERROR_INVALID_HANDLE);
    return dc;
}

// Replaces one field of a DC's state and returns the old value, or failure for a handle
// that is no DC.
template <class T>
T ExchangeState(HDC hdc, T DeviceContext::State::*field, std::type_identity_t<T> value,
                std::type_identity_t<T> failure)
{
    DeviceContext* dc = Dc(hdc);
    return dc != nullptr ? std::exchange(dc->state.*field, value) : failure;
}

template <class T>
T StateOf(HDC hdc, T DeviceContext::State::*field, std::type_identity_t<T> failure)
{
    DeviceContext* dc = Dc(hdc);
    return dc != nullptr ? dc->state.*field : failure;
}

// Sets one point of a DC's state, storing the old one in previous when asked.
BOOL ReplacePoint(HDC hdc, POINT DeviceContext::State::*field, POINT value, LPPOINT previous)
{
    DeviceContext* dc = Dc(hdc);
    if (dc == nullptr)
        return FALSE;
    if (previous != nullptr)
        *previous = dc->state.*field;
    dc->state.*field = value;
    return TRUE;
}

COLORREF PenColor(const DeviceContext* dc, const PenObject* pen)
{
    return pen->dcPen ? dc->state.dcPenColor : pen->color;
}

COLORREF BrushColor(const DeviceContext* dc, const BrushObject* brush)
{
    return brush->dcBrush ? dc->state.dcBrushColor : brush->color;
}

// Fills a rectangle (logical, right and bottom exclusive) with a brush.
void FillWithBrush(DeviceContext* dc, cairo_t* cr, const RECT& r, BrushObject* brush)
{
    if (brush == nullptr || brush->style == BS_NULL || r.right <= r.left || r.bottom <= r.top)
        return;
    dc->SetSourceColor(cr, BrushColor(dc, brush));
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_fill(cr);
}

void ApplyPen(DeviceContext* dc, cairo_t* cr, const PenObject* pen)
{
    dc->SetSourceColor(cr, PenColor(dc, pen));
    cairo_set_line_width(cr, std::max(1, pen->width));
    static const double kDash[] = {4, 2};
    static const double kDot[] = {1, 1};
    static const double kDashDot[] = {4, 2, 1, 2};
    switch (pen->style) {
    case PS_DASH: cairo_set_dash(cr, kDash, 2, 0); break;
    case PS_DOT: cairo_set_dash(cr, kDot, 2, 0); break;
    case PS_DASHDOT: cairo_set_dash(cr, kDashDot, 4, 0); break;
    default: break;
    }
}

// Fills the current path with the DC's brush and outlines it with its pen; a null brush
// or pen leaves that part out.
void FillAndStrokePath(DeviceContext* dc, cairo_t* cr)
{
    BrushObject* brush = dc->Brush();
    if (brush->style != BS_NULL) {
        dc->SetSourceColor(cr, BrushColor(dc, brush));
        cairo_fill_preserve(cr);
    }
    if (dc->Pen()->style != PS_NULL) {
        ApplyPen(dc, cr, dc->Pen());
        cairo_stroke(cr);
    }
}

// A region rectangle from two corners in any order.
cairo_rectangle_int_t OrderedRectangle(int x1, int y1, int x2, int y2)
{
    return cairo_rectangle_int_t{std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1),
                                 std::abs(y2 - y1)};
}

// A one-pixel slanted line as Windows draws it: one pixel per step along the longer
// axis, from the start up to, not including, the end (Bresenham's stepping).
void AddLinePixels(cairo_t* cr, POINT from, POINT to)
{
    int dx = std::abs(to.x - from.x), dy = std::abs(to.y - from.y);
    int sx = to.x > from.x ? 1 : -1, sy = to.y > from.y ? 1 : -1;
    int steps = std::max(dx, dy);
    int error = (dx > dy ? dx : -dy) / 2;
    for (int i = 0, px = from.x, py = from.y; i < steps; ++i) {
        cairo_rectangle(cr, px, py, 1, 1);
        int before = error;
        if (before > -dx) {
            error -= dy;
            px += sx;
        }
        if (before < dy) {
            error += dx;
            py += sy;
        }
    }
}

}  // namespace

HDC WINAPI CreateCompatibleDC(HDC hdc)
{
    if (hdc != nullptr && Dc(hdc) == nullptr)
        return nullptr;
    return (new DeviceContext())->Handle();
}

BOOL WINAPI DeleteDC(HDC hdc)
{
    DeviceContext* dc = Dc(hdc);
    if (dc == nullptr)
        return FALSE;
    delete dc;
    return TRUE;
}

int WINAPI SaveDC(HDC hdc)
{
    DeviceContext* dc = Dc(hdc);
    return dc != nullptr ? dc->Save() : 0;
}

BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC)
{
    DeviceContext* dc = Dc(hdc);
    return dc != nullptr && dc->Restore(nSavedDC);
}

int WINAPI GetDeviceCaps(HDC hdc, int index)
{
    DeviceContext* dc = Dc(hdc);
    if (dc == nullptr)
        return 0;
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return platform::ScreenDpi();
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case HORZRES: return cairo_image_surface_get_width(dc->Surface());
    case VERTRES: return cairo_image_surface_get_height(dc->Surface());
    default: return 0;
    }
}

HGDIOBJ WINAPI GetStockObject(int i)
{
    return StockObject(i);
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h)
{
    DeviceContext* dc = Dc(hdc);
    if (dc == nullptr)
        return nullptr;
    HGDIOBJ previous = dc->Select(h);
    if (previous == nullptr)
        SetLastError(ERROR_INVALID_PARAMETER);
    return previous;
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type)
{
    DeviceContext* dc = Dc(hdc);
    return dc != nullptr ? dc->Current(type) : nullptr;
}

BOOL WINAPI DeleteObject(HGDIOBJ ho)
{
    if (!GdiObject::Delete(ho)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI GetObjectType(HGDIOBJ h)
{
    if (DeviceContext* dc = DeviceContext::FromHandle(reinterpret_cast<HDC>(h)))
        return dc->IsMemory() ? OBJ_MEMDC : OBJ_DC;
    GdiObject* object = GdiObject::Lookup(h);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return object->Type();
}

int WINAPI GetObjectA(HGDIOBJ h, int c, LPVOID pv)
{
    GdiObject* object = GdiObject::Lookup(h);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    auto copyOut = [&](const void* data, int size) {
        if (pv == nullptr)
            return size;
        if (c < size) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        memcpy(pv, data, size);
        return size;
    };
    switch (object->Type()) {
    case OBJ_BITMAP: {
        auto* bitmap = static_cast<BitmapObject*>(object);
        BITMAP bm{};
        bm.bmWidth = bitmap->Width();
        bm.bmHeight = bitmap->Height();
        bm.bmPlanes = 1;
        bm.bmBitsPixel = static_cast<WORD>(bitmap->bitsPixel);
        bm.bmWidthBytes = ((bm.bmWidth * bm.bmBitsPixel + 15) / 16) * 2;
        return copyOut(&bm, sizeof bm);
    }
    case OBJ_FONT: return copyOut(&static_cast<FontObject*>(object)->LogFont(), sizeof(LOGFONTA));
    case OBJ_PEN: {
        auto* pen = static_cast<PenObject*>(object);
        LOGPEN lp{static_cast<UINT>(pen->style), {pen->width, 0}, pen->color};
        return copyOut(&lp, sizeof lp);
    }
    case OBJ_BRUSH: {
        auto* brush = static_cast<BrushObject*>(object);
        LOGBRUSH lb{brush->style, brush->color, 0};
        return copyOut(&lb, sizeof lb);
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}

HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color)
{
    if (iStyle < PS_SOLID || iStyle > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return static_cast<HPEN>(GdiObject::Insert(new PenObject(iStyle, std::max(cWidth, 1), color)));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color)
{
    return static_cast<HBRUSH>(GdiObject::Insert(new BrushObject(BS_SOLID, color & 0xFFFFFF)));
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush)
{
    if (plbrush == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    UINT style = plbrush->lbStyle == BS_NULL ? BS_NULL : BS_SOLID;
    return static_cast<HBRUSH>(
        GdiObject::Insert(new BrushObject(style, plbrush->lbColor & 0xFFFFFF)));
}

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf)
{
    if (lplf == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return static_cast<HFONT>(GdiObject::Insert(new FontObject(*lplf)));
}

HFONT WINAPI CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                         DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                         DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality,
                         DWORD iPitchAndFamily, LPCSTR pszFaceName)
{
    LOGFONTA lf{};
    lf.lfHeight = cHeight;
    lf.lfWidth = cWidth;
    lf.lfEscapement = cEscapement;
    lf.lfOrientation = cOrientation;
    lf.lfWeight = cWeight;
    lf.lfItalic = static_cast<BYTE>(bItalic);
    lf.lfUnderline = static_cast<BYTE>(bUnderline);
    lf.lfStrikeOut = static_cast<BYTE>(bStrikeOut);
    lf.lfCharSet = static_cast<BYTE>(iCharSet);
    lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
    lf.lfQuality = static_cast<BYTE>(iQuality);
    lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
    if (pszFaceName != nullptr)
        strncpy(lf.lfFaceName, pszFaceName, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy)
{
    if (Dc(hdc) == nullptr)
        return nullptr;
    if (cx < 0 || cy < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return static_cast<HBITMAP>(
        GdiObject::Insert(new BitmapObject(CreateImageSurface(cx, cy, false), 32)));
}

HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount,
                            const void* lpBits)
{
    if (nWidth < 0 || nHeight < 0 || nPlanes != 1 ||
        (nBitCount != 1 && nBitCount != 24 && nBitCount != 32)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    cairo_surface_t* surface = CreateImageSurface(nWidth, nHeight, nBitCount == 32);
    if (lpBits != nullptr) {
        cairo_surface_flush(surface);
        unsigned char* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        const auto* bits = static_cast<const BYTE*>(lpBits);
        int rowBytes = ((nWidth * static_cast<int>(nBitCount) + 15) / 16) * 2;
        for (int y = 0; y < nHeight; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
            const BYTE* source = bits + y * rowBytes;
            for (int x = 0; x < nWidth; ++x) {
                if (nBitCount == 1)
                    row[x] = (source[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFFF : 0xFF000000;
                else if (nBitCount == 24)
                    row[x] = 0xFF000000 | source[x * 3] | (source[x * 3 + 1] << 8) |
                             (source[x * 3 + 2] << 16);
                else
                    memcpy(&row[x], source + x * 4, 4);
            }
        }
        cairo_surface_mark_dirty(surface);
    }
    return static_cast<HBITMAP>(
        GdiObject::Insert(new BitmapObject(surface, static_cast<int>(nBitCount))));
}

COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF color)
{
    return ExchangeState(hdc, &DeviceContext::State::dcBrushColor, color & 0xFFFFFF, CLR_INVALID);
}

COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF color)
{
    return ExchangeState(hdc, &DeviceContext::State::dcPenColor, color & 0xFFFFFF, CLR_INVALID);
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color)
{
    return ExchangeState(hdc, &DeviceContext::State::textColor, color & 0xFFFFFF, CLR_INVALID);
}

COLORREF WINAPI GetTextColor(HDC hdc)
{
    return StateOf(hdc, &DeviceContext::State::textColor, CLR_INVALID);
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color)
{
    return ExchangeState(hdc, &DeviceContext::State::bkColor, color & 0xFFFFFF, CLR_INVALID);
}

COLORREF WINAPI GetBkColor(HDC hdc)
{
    return StateOf(hdc, &DeviceContext::State::bkColor, CLR_INVALID);
}

int WINAPI SetBkMode(HDC hdc, int mode)
{
    DeviceContext* dc = Dc(hdc);
    if (dc == nullptr)
        return 0;
    if (mode != TRANSPARENT && mode != OPAQUE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return std::exchange(dc->state.bkMode, mode);
}

int WINAPI GetBkMode(HDC hdc)
{
    return StateOf(hdc, &DeviceContext::State::bkMode, 0);
}

UINT WINAPI SetTextAlign(HDC hdc, UINT align)
{
    return ExchangeState(hdc, &DeviceContext::State::textAlign, align, 0xFFFFFFFF);
}

UINT WINAPI GetTextAlign(HDC hdc)
{
    return StateOf(hdc, &DeviceContext::State::textAlign, 0xFFFFFFFF);
}

int WINAPI SetROP2(HDC hdc, int rop2)
{
    return ExchangeState(hdc, &DeviceContext::State::rop2, rop2, 0);
}

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    return ReplacePoint(hdc, &DeviceContext::State::current, POINT{x, y}, lppt);
}

BOOL WINAPI LineTo(HDC hdc, int x, int y)
{
    DeviceContext* dc = Dc(hdc);
    if (dc == nullptr)
        return FALSE;
    POINT from = dc->state.current;
    dc->state.current = POINT{x, y};
    PenObject* pen = dc->Pen();
    if (pen->style == PS_NULL)
        return TRUE;
    cairo_t* cr = dc->BeginDraw();
    ApplyPen(dc, cr, pen);
    int width = std::max(1, pen->width);
    if ((from.y == y || from.x == x) && pen->style == PS_SOLID) {
        // Axis-aligned lines cover the pixels from the start up to, not including, the end.
        int left = std::min<int>(from.x, x), right = std::max<int>(from.x, x);
        int top = std::min<int>(from.y, y), bottom = std::max<int>(from.y, y);
        if (from.y == y) {
            if (x < from.x) {
                left = x + 1;
                right = from.x + 1;
            }
            cairo_rectangle(cr, left, y - width / 2, right - left, width);
        } else {
            if (y < from.y) {
                top = y + 1;
                bottom = from.y + 1;
            }
            cairo_rectangle(cr, x - width / 2, top, width, bottom - top);
        }
        cairo_fill(cr);
    } else if (pen->style == PS_SOLID && width == 1) {
        AddLinePixels(cr, from, POINT{x, y});
        cairo_fill(cr);
    } else {
        cairo_move_to(cr, from.x + 0.5, from.y + 0.5);
        cairo_line_to(cr, x + 0.5, y + 0.5);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    return TRUE;
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    DeviceContext* dc = Dc(hdc);
    if (dc == nullptr)
        return FALSE;
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    cairo_t* cr = dc->BeginDraw();
    PenObject* pen = dc->Pen();
    if (pen->style == PS_NULL) {
        FillWithBrush(dc, cr, RECT{left, top, right - 1, bottom - 1}, dc->Brush());
    } else {
        int w = std::max(1, pen->width);
        FillWithBrush(dc, cr, RECT{left + w, top + w, right - w, bottom - w}, dc->Brush());
        ApplyPen(dc, cr, pen);
        cairo_set_line_width(cr, w);
        cairo_rectangle(cr, left + w / 2.0, top + w / 2.0, right - left - w, bottom - top - w);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    return TRUE;
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    DeviceContext* dc = Dc(hdc);
    if (dc == nullptr)
        return FALSE;
    cairo_t* cr = dc->BeginDraw();
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    double rx = (right - left) / 2.0 - 0.5, ry = (bottom - top) / 2.0 - 0.5;
    if (rx > 0 && ry > 0) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, 0, 6.283185307179586);
        cairo_restore(cr);
        FillAndStrokePath(dc, cr);
    }
    cairo_destroy(cr);
    return TRUE;
}

BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt)
{
    DeviceContext* dc = Dc(hdc);
    if (dc == nullptr || apt == nullptr || cpt < 2)
        return FALSE;
    cairo_t* cr = dc->BeginDraw();
    cairo_move_to(cr, apt[0].x + 0.5, apt[0].y + 0.5);
    for (int i = 1; i < cpt; ++i)
        cairo_line_to(cr, apt[i].x + 0.5, apt[i].y + 0.5);
    cairo_close_path(cr);
    FillAndStrokePath(dc, cr);
    cairo_new_path(cr);
    cairo_destroy(cr);
    return TRUE;
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop)
{
    DeviceContext* dc = Dc(hdc);
    if (dc == nullptr)
        return FALSE;
    cairo_t* cr = dc->BeginDraw();
    cairo_rectangle(cr, x, y, w, h);
    switch (rop) {
    case BLACKNESS: cairo_set_source_rgb(cr, 0, 0, 0); break;
    case WHITENESS: cairo_set_source_rgb(cr, 1, 1, 1); break;
    case DSTINVERT:
        cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
        cairo_set_source_rgb(cr, 1, 1, 1);
        break;
    case PATINVERT: cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE); [[fallthrough]];
    default: {
        BrushObject* brush = dc->Brush();
        if (brush->style == BS_NULL) {
            cairo_new_path(cr);
            cairo_destroy(cr);
            return TRUE;
        }
        dc->SetSourceColor(cr, BrushColor(dc, brush));
    }
    }
    cairo_fill(cr);
    cairo_destroy(cr);
    return TRUE;
}

BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc,
                       int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop)
{
    DeviceContext* dest = Dc(hdcDest);
    if (dest == nullptr)
        return FALSE;
    if (rop == BLACKNESS || rop == WHITENESS || rop == PATCOPY || rop == DSTINVERT ||
        rop == PATINVERT)
        return PatBlt(hdcDest, xDest, yDest, wDest, hDest, rop);
    DeviceContext* source = Dc(hdcSrc);
    if (source == nullptr || wSrc == 0 || hSrc == 0)
        return FALSE;
    cairo_surface_flush(source->Surface());
    // Copy through a snapshot so a blit within one surface reads the old pixels.
    POINT from = source->ToSurface(xSrc, ySrc);
    // An ARGB source (icons) keeps its alpha and composes over the target.
    bool alpha = cairo_image_surface_get_format(source->Surface()) == CAIRO_FORMAT_ARGB32;
    cairo_surface_t* patch = CreateImageSurface(std::abs(wSrc), std::abs(hSrc), alpha);
    cairo_t* copy = cairo_create(patch);
    cairo_set_source_surface(copy, source->Surface(), -from.x, -from.y);
    cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
    cairo_paint(copy);
    cairo_destroy(copy);

    cairo_t* cr = dest->BeginDraw();
    cairo_rectangle(cr, xDest, yDest, wDest, hDest);
    cairo_clip(cr);
    cairo_translate(cr, xDest, yDest);
    cairo_scale(cr, static_cast<double>(wDest) / wSrc, static_cast<double>(hDest) / hSrc);
    cairo_set_source_surface(cr, patch, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    switch (rop) {
    case SRCINVERT: cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE); break;
    case SRCPAINT: cairo_set_operator(cr, CAIRO_OPERATOR_LIGHTEN); break;
    case SRCAND: cairo_set_operator(cr, CAIRO_OPERATOR_DARKEN); break;
    default: cairo_set_operator(cr, CAIRO_OPERATOR_OVER); break;
    }
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(patch);
    return TRUE;
}

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop)
{
    return StretchBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    DeviceContext* dc = Dc(hdc);
    if (dc == nullptr)
        return CLR_INVALID;
    cairo_t* cr = dc->BeginDraw();
    dc->SetSourceColor(cr, color);
    cairo_rectangle(cr, x, y, 1, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
    return color & 0xFFFFFF;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y)
{
    DeviceContext* dc = Dc(hdc);
    if (dc == nullptr)
        return CLR_INVALID;
    cairo_surface_t* surface = dc->Surface();
    cairo_surface_flush(surface);
    POINT p = dc->ToSurface(x, y);
    if (p.x < 0 || p.y < 0 || p.x >= cairo_image_surface_get_width(surface) ||
        p.y >= cairo_image_surface_get_height(surface))
        return CLR_INVALID;
    uint32_t pixel =
        *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                           p.y * cairo_image_surface_get_stride(surface) + p.x * 4);
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    return ReplacePoint(hdc, &DeviceContext::State::viewportOrg, POINT{x, y}, lppt);
}

BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppt)
{
    DeviceContext* dc = Dc(hdc);
    if (dc == nullptr || lppt == nullptr)
        return FALSE;
    *lppt = dc->state.viewportOrg;
    return TRUE;
}

BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    DeviceContext* dc = Dc(hdc);
    if (dc == nullptr)
        return FALSE;
    if (lppt != nullptr)
        *lppt = dc->state.viewportOrg;
    dc->state.viewportOrg.x += x;
    dc->state.viewportOrg.y += y;
    return TRUE;
}

BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    return ReplacePoint(hdc, &DeviceContext::State::windowOrg, POINT{x, y}, lppt);
}

HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2)
{
    cairo_rectangle_int_t r = OrderedRectangle(x1, y1, x2, y2);
    return static_cast<HRGN>(
        GdiObject::Insert(new RegionObject(cairo_region_create_rectangle(&r))));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect)
{
    if (lprect == nullptr)
        return nullptr;
    return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode)
{
    auto* dst = GdiObject::As<RegionObject>(hrgnDst);
    auto* src1 = GdiObject::As<RegionObject>(hrgnSrc1);
    auto* src2 = GdiObject::As<RegionObject>(hrgnSrc2);
    if (dst == nullptr || src1 == nullptr || (iMode != RGN_COPY && src2 == nullptr))
        return ERROR;
    cairo_region_t* result = cairo_region_copy(src1->region);
    switch (iMode) {
    case RGN_AND: cairo_region_intersect(result, src2->region); break;
    case RGN_OR: cairo_region_union(result, src2->region); break;
    case RGN_XOR: cairo_region_xor(result, src2->region); break;
    case RGN_DIFF: cairo_region_subtract(result, src2->region); break;
    case RGN_COPY: break;
    default: cairo_region_destroy(result); return ERROR;
    }
    cairo_region_destroy(dst->region);
    dst->region = result;
    return RegionKind(result);
}

BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom)
{
    auto* region = GdiObject::As<RegionObject>(hrgn);
    if (region == nullptr)
        return FALSE;
    cairo_rectangle_int_t r = OrderedRectangle(left, top, right, bottom);
    cairo_region_destroy(region->region);
    region->region = cairo_region_create_rectangle(&r);
    return TRUE;
}

int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc)
{
    auto* region = GdiObject::As<RegionObject>(hrgn);
    if (region == nullptr || lprc == nullptr)
        return ERROR;
    cairo_rectangle_int_t e;
    cairo_region_get_extents(region->region, &e);
    *lprc = RECT{e.x, e.y, e.x + e.width, e.y + e.height};
    return RegionKind(region->region);
}

BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y)
{
    auto* region = GdiObject::As<RegionObject>(hrgn);
    return region != nullptr && cairo_region_contains_point(region->region, x, y);
}

int WINAPI OffsetRgn(HRGN hrgn, int x, int y)
{
    auto* region = GdiObject::As<RegionObject>(hrgn);
    if (region == nullptr)
        return ERROR;
    cairo_region_translate(region->region, x, y);
    return RegionKind(region->region);
}

int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn)
{
    DeviceContext* dc = Dc(hdc);
    if (dc == nullptr)
        return ERROR;
    if (hrgn == nullptr)
        return dc->SelectClip(nullptr);
    auto* region = GdiObject::As<RegionObject>(hrgn);
    if (region == nullptr)
        return ERROR;
    return dc->SelectClip(region->region);
}

int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    DeviceContext* dc = Dc(hdc);
    return dc != nullptr ? dc->IntersectClip(RECT{left, top, right, bottom}) : ERROR;
}

int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    DeviceContext* dc = Dc(hdc);
    return dc != nullptr ? dc->ExcludeClip(RECT{left, top, right, bottom}) : ERROR;
}

int WINAPI GetClipBox(HDC hdc, LPRECT lprect)
{
    DeviceContext* dc = Dc(hdc);
    if (dc == nullptr || lprect == nullptr)
        return ERROR;
    return dc->ClipBox(lprect);
}

BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr)
{
    DeviceContext* dc = Dc(hdc);
    auto* region = GdiObject::As<RegionObject>(hrgn);
    auto* brush = GdiObject::As<BrushObject>(hbr);
    if (dc == nullptr || region == nullptr || brush == nullptr)
        return FALSE;
    cairo_t* cr = dc->BeginDraw();
    int count = cairo_region_num_rectangles(region->region);
    for (int i = 0; i < count; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region->region, i, &r);
        FillWithBrush(dc, cr, RECT{r.x, r.y, r.x + r.width, r.y + r.height}, brush);
    }
    cairo_destroy(cr);
    return TRUE;
}

BOOL WINAPI GdiFlush(void)
{
    return TRUE;
}

// Brush fill used by user32's FillRect (declared in winuser.h).
int WINAPI FillRect(HDC hdc, const RECT* lprc, HBRUSH hbr)
{
    DeviceContext* dc = Dc(hdc);
    if (dc == nullptr || lprc == nullptr)
        return FALSE;
    BrushObject* brush = GdiObject::As<BrushObject>(hbr);
    if (brush == nullptr) {
        // (HBRUSH)(COLOR_xxx + 1) names a system colour brush.
        INT_PTR index = reinterpret_cast<INT_PTR>(hbr) - 1;
        if (index >= 0 && index <= COLOR_MENUBAR)
            brush = GdiObject::As<BrushObject>(GetSysColorBrush(static_cast<int>(index)));
    }
    if (brush == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    cairo_t* cr = dc->BeginDraw();
    FillWithBrush(dc, cr, *lprc, brush);
    cairo_destroy(cr);
    return TRUE;
}

int WINAPI FrameRect(HDC hdc, const RECT* lprc, HBRUSH hbr)
{
    if (lprc == nullptr || lprc->right <= lprc->left || lprc->bottom <= lprc->top)
        return FALSE;
    const RECT& r = *lprc;
    RECT edges[4] = {{r.left, r.top, r.right, r.top + 1},
                     {r.left, r.bottom - 1, r.right, r.bottom},
                     {r.left, r.top, r.left + 1, r.bottom},
                     {r.right - 1, r.top, r.right, r.bottom}};
    for (const RECT& edge : edges)
        if (!FillRect(hdc, &edge, hbr))
            return FALSE;
    return TRUE;
}

BOOL WINAPI InvertRect(HDC hdc, const RECT* lprc)
{
    if (lprc == nullptr)
        return FALSE;
    return PatBlt(hdc, lprc->left, lprc->top, lprc->right - lprc->left, lprc->bottom - lprc->top,
                  DSTINVERT);
}
