// Image lists: equal-sized images kept as 32-bit bitmaps with their alpha channel (a list
// of fewer colours keeps a one-bit mask instead: alpha reduced to opaque or clear), added
// from icons or bitmaps, drawn transparently or over a background colour, blended with a
// colour for the selected and focused looks, and turned back into icons. Every list lives
// in one table, so a handle that is no list (or no more) fails instead of being followed.
// The first list made hands its drawing calls to the push button (ButtonImageList.h).
#include <windows.h>
#include <commctrl.h>

#include "platform/gdi32/GdiObject.h"
#include "platform/user32/ButtonImageList.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

struct _IMAGELIST {
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    COLORREF background = CLR_NONE;
    std::vector<HBITMAP> images;  // each cx by cy, ARGB with premultiplied alpha
};

namespace platform {
namespace {

std::mutex g_listsLock;
std::set<HIMAGELIST>& Lists()
{
    static auto* lists = new std::set<HIMAGELIST>();  // guarded by g_listsLock
    return *lists;
}

// The list behind a handle (caller holds g_listsLock), or null.
_IMAGELIST* Find(HIMAGELIST himl)
{
    return Lists().count(himl) ? himl : nullptr;
}

bool KeepsAlpha(const _IMAGELIST* list)
{
    return (list->flags & 0xFE) == ILC_COLOR32;
}

cairo_surface_t* SurfaceOf(HBITMAP bitmap)
{
    BitmapObject* object = GdiObject::As<BitmapObject>(bitmap);
    return object != nullptr ? object->surface : nullptr;
}

// Runs f(pixel) over every pixel of a 32-bit bitmap.
template <typename PixelFunction> void ForEachPixel(HBITMAP bitmap, PixelFunction f)
{
    cairo_surface_t* surface = SurfaceOf(bitmap);
    if (surface == nullptr)
        return;
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x)
            f(row[x]);
    }
    cairo_surface_mark_dirty(surface);
}

// A list of fewer colours than 32 bits keeps no alpha: with a mask each pixel becomes
// opaque or clear; without one the picture is flattened onto black.
void ReduceAlpha(const _IMAGELIST* list, HBITMAP image)
{
    if (KeepsAlpha(list))
        return;
    bool masked = list->flags & ILC_MASK;
    ForEachPixel(image, [masked](uint32_t& pixel) {
        uint32_t alpha = pixel >> 24;
        if (!masked) {
            pixel |= 0xFF000000;  // the premultiplied colour is the colour over black
        } else if (alpha < 128) {
            pixel = 0;
        } else {
            auto straight = [&](int shift) { return ((pixel >> shift) & 0xFF) * 255 / alpha; };
            pixel = 0xFF000000 | straight(16) << 16 | straight(8) << 8 | straight(0);
        }
    });
}

HBITMAP NewImage(const _IMAGELIST* list)
{
    return CreateBitmap(list->cx, list->cy, 1, 32, nullptr);
}

// A cx by cy image of the icon, scaled to the list's size with its alpha.
HBITMAP ImageOfIcon(const _IMAGELIST* list, HICON icon)
{
    HBITMAP image = NewImage(list);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, image);
    BOOL drawn = DrawIconEx(dc, 0, 0, icon, list->cx, list->cy, 0, nullptr, DI_NORMAL);
    SelectObject(dc, old);
    DeleteDC(dc);
    if (!drawn) {
        DeleteObject(image);
        return nullptr;
    }
    ReduceAlpha(list, image);
    return image;
}

// Image number `cell` of a strip of images side by side, the mask's white pixels clear.
HBITMAP ImageOfStrip(const _IMAGELIST* list, HBITMAP strip, HBITMAP mask, int cell)
{
    HBITMAP image = NewImage(list);
    HDC target = CreateCompatibleDC(nullptr);
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ oldTarget = SelectObject(target, image);
    HGDIOBJ oldSource = SelectObject(source, strip);
    BitBlt(target, 0, 0, list->cx, list->cy, source, cell * list->cx, 0, SRCCOPY);
    SelectObject(target, oldTarget);
    if (mask != nullptr && (list->flags & ILC_MASK)) {
        // The mask's colours as one more image, to read its pixels beside the picture's.
        HBITMAP maskCell = NewImage(list);
        SelectObject(target, maskCell);
        SelectObject(source, mask);
        BitBlt(target, 0, 0, list->cx, list->cy, source, cell * list->cx, 0, SRCCOPY);
        SelectObject(target, oldTarget);
        std::vector<uint32_t> clear;
        ForEachPixel(maskCell, [&](uint32_t& pixel) { clear.push_back(pixel & 0xFFFFFF); });
        size_t at = 0;
        ForEachPixel(image, [&](uint32_t& pixel) {
            if (at < clear.size() && clear[at++] != 0)
                pixel = 0;
        });
        DeleteObject(maskCell);
    }
    SelectObject(source, oldSource);
    DeleteDC(source);
    DeleteDC(target);
    ReduceAlpha(list, image);
    return image;
}

// The image mixed with a colour: a quarter or half of each visible pixel's colour.
HBITMAP Blended(const _IMAGELIST* list, HBITMAP image, COLORREF color, int percent)
{
    HBITMAP copy = NewImage(list);
    HDC target = CreateCompatibleDC(nullptr);
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ oldTarget = SelectObject(target, copy);
    HGDIOBJ oldSource = SelectObject(source, image);
    BitBlt(target, 0, 0, list->cx, list->cy, source, 0, 0, SRCCOPY);
    SelectObject(source, oldSource);
    SelectObject(target, oldTarget);
    DeleteDC(source);
    DeleteDC(target);
    uint32_t r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    ForEachPixel(copy, [&](uint32_t& pixel) {
        uint32_t alpha = pixel >> 24;
        auto mix = [&](int shift, uint32_t with) {
            uint32_t own = (pixel >> shift) & 0xFF;
            return ((own * (100 - percent) + with * alpha / 255 * percent) / 100) << shift;
        };
        pixel = (alpha << 24) | mix(16, r) | mix(8, g) | mix(0, b);
    });
    return copy;
}

// Draws image i (its top-left dx by dy part; 0 for the whole) at x, y.
BOOL DrawImage(const _IMAGELIST* list, int i, HDC hdc, int x, int y, int dx, int dy,
               COLORREF background, COLORREF foreground, UINT style)
{
    if (i < 0 || i >= static_cast<int>(list->images.size()) || hdc == nullptr)
        return FALSE;
    int width = dx > 0 ? std::min(dx, list->cx) : list->cx;
    int height = dy > 0 ? std::min(dy, list->cy) : list->cy;
    if (background == CLR_DEFAULT)
        background = list->background;
    if (!(style & ILD_TRANSPARENT) && background != CLR_NONE) {
        HBRUSH brush = CreateSolidBrush(background);
        RECT r{x, y, x + width, y + height};
        FillRect(hdc, &r, brush);
        DeleteObject(brush);
    }
    HBITMAP image = list->images[i];
    HBITMAP blended = nullptr;
    if (style & (ILD_BLEND25 | ILD_BLEND50)) {
        COLORREF color = foreground == CLR_DEFAULT || foreground == CLR_NONE
                             ? GetSysColor(COLOR_HIGHLIGHT)
                             : foreground;
        blended = Blended(list, image, color, (style & ILD_BLEND50) ? 50 : 25);
        image = blended;
    }
    HDC source = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(source, image);
    // The 32-bit image composes over the target through its alpha channel.
    BOOL drawn = BitBlt(hdc, x, y, width, height, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    if (blended != nullptr)
        DeleteObject(blended);
    return drawn;
}

void InstallForButtons()
{
    InstallImageListCalls(
        ImageListCalls{ImageList_GetIconSize, ImageList_GetImageCount, ImageList_Draw});
}

}  // namespace
}  // namespace platform

using namespace platform;

HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int)
{
    if (cx <= 0 || cy <= 0 || cInitial < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    InstallForButtons();
    auto* list = new _IMAGELIST();
    list->cx = cx;
    list->cy = cy;
    list->flags = flags;
    list->images.reserve(static_cast<size_t>(cInitial));
    std::lock_guard lock(g_listsLock);
    Lists().insert(list);
    return list;
}

BOOL WINAPI ImageList_Destroy(HIMAGELIST himl)
{
    {
        std::lock_guard lock(g_listsLock);
        if (Find(himl) == nullptr)
            return FALSE;
        Lists().erase(himl);
    }
    for (HBITMAP image : himl->images)
        DeleteObject(image);
    delete himl;
    return TRUE;
}

int WINAPI ImageList_GetImageCount(HIMAGELIST himl)
{
    std::lock_guard lock(g_listsLock);
    _IMAGELIST* list = Find(himl);
    return list != nullptr ? static_cast<int>(list->images.size()) : 0;
}

BOOL WINAPI ImageList_SetImageCount(HIMAGELIST himl, UINT uNewCount)
{
    std::lock_guard lock(g_listsLock);
    _IMAGELIST* list = Find(himl);
    if (list == nullptr)
        return FALSE;
    while (list->images.size() > uNewCount) {
        DeleteObject(list->images.back());
        list->images.pop_back();
    }
    while (list->images.size() < uNewCount)
        list->images.push_back(NewImage(list));
    return TRUE;
}

int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask)
{
    std::lock_guard lock(g_listsLock);
    _IMAGELIST* list = Find(himl);
    BITMAP bm{};
    if (list == nullptr || hbmImage == nullptr || !GetObjectA(hbmImage, sizeof bm, &bm))
        return -1;
    int first = static_cast<int>(list->images.size());
    for (int cell = 0; cell < std::max(1, bm.bmWidth / list->cx); ++cell)
        list->images.push_back(ImageOfStrip(list, hbmImage, hbmMask, cell));
    return first;
}

int WINAPI ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon)
{
    std::lock_guard lock(g_listsLock);
    _IMAGELIST* list = Find(himl);
    if (list == nullptr || hicon == nullptr || i < -1 || i >= static_cast<int>(list->images.size()))
        return -1;
    HBITMAP image = ImageOfIcon(list, hicon);
    if (image == nullptr)
        return -1;
    if (i == -1) {
        list->images.push_back(image);
        return static_cast<int>(list->images.size()) - 1;
    }
    DeleteObject(list->images[i]);
    list->images[i] = image;
    return i;
}

BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i)
{
    std::lock_guard lock(g_listsLock);
    _IMAGELIST* list = Find(himl);
    if (list == nullptr || i < -1 || i >= static_cast<int>(list->images.size()))
        return FALSE;
    if (i == -1) {
        for (HBITMAP image : list->images)
            DeleteObject(image);
        list->images.clear();
        return TRUE;
    }
    DeleteObject(list->images[i]);
    list->images.erase(list->images.begin() + i);
    return TRUE;
}

COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk)
{
    std::lock_guard lock(g_listsLock);
    _IMAGELIST* list = Find(himl);
    if (list == nullptr)
        return CLR_NONE;
    return std::exchange(list->background, clrBk);
}

COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST himl)
{
    std::lock_guard lock(g_listsLock);
    _IMAGELIST* list = Find(himl);
    return list != nullptr ? list->background : CLR_NONE;
}

BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle)
{
    return ImageList_DrawEx(himl, i, hdcDst, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, fStyle);
}

BOOL WINAPI ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, int dx, int dy,
                             COLORREF rgbBk, COLORREF rgbFg, UINT fStyle)
{
    std::lock_guard lock(g_listsLock);
    _IMAGELIST* list = Find(himl);
    if (list == nullptr)
        return FALSE;
    return DrawImage(list, i, hdcDst, x, y, dx, dy, rgbBk, rgbFg, fStyle);
}

HICON WINAPI ImageList_GetIcon(HIMAGELIST himl, int i, UINT)
{
    std::lock_guard lock(g_listsLock);
    _IMAGELIST* list = Find(himl);
    if (list == nullptr || i < 0 || i >= static_cast<int>(list->images.size()))
        return nullptr;
    ICONINFO info{TRUE, 0, 0, nullptr, list->images[i]};
    return CreateIconIndirect(&info);
}

BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy)
{
    std::lock_guard lock(g_listsLock);
    _IMAGELIST* list = Find(himl);
    if (list == nullptr || cx == nullptr || cy == nullptr)
        return FALSE;
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}

BOOL WINAPI ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy)
{
    std::lock_guard lock(g_listsLock);
    _IMAGELIST* list = Find(himl);
    if (list == nullptr || cx <= 0 || cy <= 0)
        return FALSE;
    // A new size empties the list, as its images no longer fit.
    for (HBITMAP image : list->images)
        DeleteObject(image);
    list->images.clear();
    list->cx = cx;
    list->cy = cy;
    return TRUE;
}
