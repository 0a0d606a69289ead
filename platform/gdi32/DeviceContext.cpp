// The table of live device contexts that validates HDCs, the stock objects, and a DC's
// selection, saved states, clipping and the cairo context it draws through (translated to
// logical coordinates, clipped, with the raster operation's compositing).
#include "platform/gdi32/DeviceContext.h"
#include "platform/gdi32/ScreenResolution.h"

#include <winbase.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace platform {
namespace {
std::mutex g_dcLock;
std::unordered_set<DeviceContext*> g_contexts;  // guarded by g_dcLock

void Register(DeviceContext* dc)
{
    std::lock_guard lock(g_dcLock);
    g_contexts.insert(dc);
}

void Unregister(DeviceContext* dc)
{
    std::lock_guard lock(g_dcLock);
    g_contexts.erase(dc);
}

cairo_rectangle_int_t WholeSurface(cairo_surface_t* surface)
{
    return cairo_rectangle_int_t{0, 0, cairo_image_surface_get_width(surface),
                                 cairo_image_surface_get_height(surface)};
}

GdiObject* MakeStock(int index)
{
    GdiObject* object = nullptr;
    switch (index) {
    case WHITE_BRUSH: object = new BrushObject(BS_SOLID, RGB(255, 255, 255)); break;
    case LTGRAY_BRUSH: object = new BrushObject(BS_SOLID, RGB(192, 192, 192)); break;
    case GRAY_BRUSH: object = new BrushObject(BS_SOLID, RGB(128, 128, 128)); break;
    case DKGRAY_BRUSH: object = new BrushObject(BS_SOLID, RGB(64, 64, 64)); break;
    case BLACK_BRUSH: object = new BrushObject(BS_SOLID, RGB(0, 0, 0)); break;
    case NULL_BRUSH: object = new BrushObject(BS_NULL, 0); break;
    case WHITE_PEN: object = new PenObject(PS_SOLID, 1, RGB(255, 255, 255)); break;
    case BLACK_PEN: object = new PenObject(PS_SOLID, 1, RGB(0, 0, 0)); break;
    case NULL_PEN: object = new PenObject(PS_NULL, 1, 0); break;
    case DC_BRUSH: {
        auto* brush = new BrushObject(BS_SOLID, RGB(255, 255, 255));
        brush->dcBrush = true;
        object = brush;
        break;
    }
    case DC_PEN: {
        auto* pen = new PenObject(PS_SOLID, 1, 0);
        pen->dcPen = true;
        object = pen;
        break;
    }
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT: {
        LOGFONTA lf{};
        lf.lfHeight = -MulDiv(10, ScreenDpi(), 72);  // 10 points
        lf.lfWeight = FW_NORMAL;
        lf.lfPitchAndFamily = FIXED_PITCH;
        strcpy(lf.lfFaceName, "Courier New");
        object = new FontObject(lf);
        break;
    }
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case DEFAULT_GUI_FONT: {
        LOGFONTA lf{};
        lf.lfHeight = -MulDiv(index == SYSTEM_FONT ? 10 : 8, ScreenDpi(), 72);  // points
        lf.lfWeight = index == SYSTEM_FONT ? FW_BOLD : FW_NORMAL;
        strcpy(lf.lfFaceName, "MS Shell Dlg");
        object = new FontObject(lf);
        break;
    }
    default: return nullptr;
    }
    object->MarkStock();
    GdiObject::Insert(object);
    return object;
}
}  // namespace

GdiObject* StockObject(int index)
{
    static GdiObject* stock[DC_PEN + 1];
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i <= DC_PEN; ++i)
            stock[i] = MakeStock(i);
    });
    if (index < 0 || index > DC_PEN)
        return nullptr;
    return stock[index];
}

DeviceContext::DeviceContext() : memory_(true), origin_{0, 0}
{
    defaultBitmap_ = new BitmapObject(CreateImageSurface(1, 1, false), 1);
    GdiObject::Insert(defaultBitmap_);
    bitmap_ = defaultBitmap_;
    bitmap_->selectedInto = this;
    surface_ = bitmap_->surface;
    SelectDefaults();
    Register(this);
}

DeviceContext::DeviceContext(cairo_surface_t* surface, POINT origin, const cairo_region_t* visible)
    : memory_(false), surface_(surface), origin_(origin)
{
    cairo_surface_reference(surface_);
    if (visible != nullptr)
        visible_ = cairo_region_copy(visible);
    SelectDefaults();
    Register(this);
}

DeviceContext::~DeviceContext()
{
    Unregister(this);
    SelectDrawingObjects(nullptr, nullptr, nullptr);
    for (Saved& saved : saved_) {
        CountSaved(saved, -1);
        if (saved.clip != nullptr)
            cairo_region_destroy(saved.clip);
    }
    if (memory_) {
        bitmap_->selectedInto = nullptr;
        if (bitmap_ != defaultBitmap_)
            GdiObject::AddSelection(bitmap_, -1);
        GdiObject::Delete(defaultBitmap_);
    } else {
        cairo_surface_destroy(surface_);
    }
    if (visible_ != nullptr)
        cairo_region_destroy(visible_);
    if (clip_ != nullptr)
        cairo_region_destroy(clip_);
}

DeviceContext* DeviceContext::FromHandle(HDC hdc)
{
    auto* dc = reinterpret_cast<DeviceContext*>(hdc);
    std::lock_guard lock(g_dcLock);
    return g_contexts.count(dc) != 0 ? dc : nullptr;
}

template <class T> void DeviceContext::SetSelected(T** slot, T* object)
{
    if (*slot != nullptr)
        GdiObject::AddSelection(*slot, -1);
    *slot = object;
    if (object != nullptr)
        GdiObject::AddSelection(object, +1);
}

void DeviceContext::SelectDrawingObjects(PenObject* pen, BrushObject* brush, FontObject* font)
{
    SetSelected(&pen_, pen);
    SetSelected(&brush_, brush);
    SetSelected(&font_, font);
}

void DeviceContext::SelectDefaults()
{
    SelectDrawingObjects(static_cast<PenObject*>(StockObject(BLACK_PEN)),
                         static_cast<BrushObject*>(StockObject(WHITE_BRUSH)),
                         static_cast<FontObject*>(StockObject(SYSTEM_FONT)));
}

void DeviceContext::CountSaved(const Saved& saved, int delta)
{
    GdiObject::AddSelection(saved.pen, delta);
    GdiObject::AddSelection(saved.brush, delta);
    GdiObject::AddSelection(saved.font, delta);
}

HGDIOBJ DeviceContext::Select(HGDIOBJ handle)
{
    GdiObject* object = GdiObject::Lookup(handle);
    if (object == nullptr)
        return nullptr;
    GdiObject* previous = nullptr;
    switch (object->Type()) {
    case OBJ_PEN:
        previous = pen_;
        SetSelected(&pen_, static_cast<PenObject*>(object));
        break;
    case OBJ_BRUSH:
        previous = brush_;
        SetSelected(&brush_, static_cast<BrushObject*>(object));
        break;
    case OBJ_FONT:
        previous = font_;
        SetSelected(&font_, static_cast<FontObject*>(object));
        break;
    case OBJ_BITMAP: {
        auto* bitmap = static_cast<BitmapObject*>(object);
        if (!memory_)
            return nullptr;
        if (bitmap == bitmap_)
            return bitmap;
        if (bitmap->selectedInto != nullptr)
            return nullptr;  // already selected into another DC
        previous = bitmap_;
        bitmap_->selectedInto = nullptr;
        if (bitmap_ != defaultBitmap_)
            GdiObject::AddSelection(bitmap_, -1);
        bitmap_ = bitmap;
        bitmap_->selectedInto = this;
        if (bitmap_ != defaultBitmap_)
            GdiObject::AddSelection(bitmap_, +1);
        surface_ = bitmap_->surface;
        if (clip_ != nullptr) {
            cairo_region_destroy(clip_);
            clip_ = nullptr;
        }
        break;
    }
    case OBJ_REGION:
        SelectClip(static_cast<RegionObject*>(object)->region);
        return reinterpret_cast<HGDIOBJ>(static_cast<INT_PTR>(RegionKind(clip_)));
    default: return nullptr;
    }
    return previous;
}

HGDIOBJ DeviceContext::Current(UINT type) const
{
    switch (type) {
    case OBJ_PEN: return pen_;
    case OBJ_BRUSH: return brush_;
    case OBJ_FONT: return font_;
    case OBJ_BITMAP: return memory_ ? bitmap_ : nullptr;
    default: return nullptr;
    }
}

POINT DeviceContext::ToSurface(int x, int y) const
{
    return POINT{x - state.windowOrg.x + state.viewportOrg.x + origin_.x,
                 y - state.windowOrg.y + state.viewportOrg.y + origin_.y};
}

cairo_region_t* DeviceContext::EffectiveClip() const
{
    if (visible_ == nullptr && clip_ == nullptr)
        return nullptr;
    cairo_region_t* region = cairo_region_copy(visible_ != nullptr ? visible_ : clip_);
    if (visible_ != nullptr && clip_ != nullptr)
        cairo_region_intersect(region, clip_);
    return region;
}

cairo_t* DeviceContext::BeginDraw()
{
    cairo_t* cr = cairo_create(surface_);
    cairo_region_t* clip = EffectiveClip();
    if (clip != nullptr) {
        int count = cairo_region_num_rectangles(clip);
        for (int i = 0; i < count; ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(clip, i, &r);
            cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        }
        cairo_clip(cr);
        cairo_region_destroy(clip);
    }
    POINT zero = ToSurface(0, 0);
    cairo_translate(cr, zero.x, zero.y);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    if (state.rop2 == R2_XORPEN || state.rop2 == R2_NOT)
        cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    return cr;
}

void DeviceContext::SetSourceColor(cairo_t* cr, COLORREF color) const
{
    if (state.rop2 == R2_NOT)
        color = RGB(255, 255, 255);
    else if (state.rop2 == R2_BLACK)
        color = 0;
    else if (state.rop2 == R2_WHITE)
        color = RGB(255, 255, 255);
    cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0,
                         GetBValue(color) / 255.0);
}

int DeviceContext::Save()
{
    Saved saved{state, pen_, brush_, font_, clip_ != nullptr ? cairo_region_copy(clip_) : nullptr};
    CountSaved(saved, +1);
    saved_.push_back(saved);
    return static_cast<int>(saved_.size());
}

bool DeviceContext::Restore(int level)
{
    int count = static_cast<int>(saved_.size());
    if (level < 0)
        level = count + 1 + level;
    if (level < 1 || level > count)
        return false;
    while (static_cast<int>(saved_.size()) >= level) {
        Saved saved = saved_.back();
        saved_.pop_back();
        if (static_cast<int>(saved_.size()) + 1 == level) {
            state = saved.state;
            SelectDrawingObjects(saved.pen, saved.brush, saved.font);
            if (clip_ != nullptr)
                cairo_region_destroy(clip_);
            clip_ = saved.clip;
        } else if (saved.clip != nullptr) {
            cairo_region_destroy(saved.clip);
        }
        CountSaved(saved, -1);
    }
    return true;
}

cairo_rectangle_int_t DeviceContext::SurfaceRectangle(const RECT& rect) const
{
    POINT topLeft = ToSurface(rect.left, rect.top);
    return cairo_rectangle_int_t{topLeft.x, topLeft.y,
                                 static_cast<int>(std::max<LONG>(0, rect.right - rect.left)),
                                 static_cast<int>(std::max<LONG>(0, rect.bottom - rect.top))};
}

int DeviceContext::IntersectClip(const RECT& rect)
{
    cairo_rectangle_int_t r = SurfaceRectangle(rect);
    if (clip_ == nullptr) {
        clip_ = cairo_region_create_rectangle(&r);
    } else {
        cairo_region_intersect_rectangle(clip_, &r);
    }
    return RegionKind(clip_);
}

int DeviceContext::ExcludeClip(const RECT& rect)
{
    if (clip_ == nullptr) {
        cairo_rectangle_int_t whole = WholeSurface(surface_);
        clip_ = cairo_region_create_rectangle(&whole);
    }
    cairo_rectangle_int_t r = SurfaceRectangle(rect);
    cairo_region_subtract_rectangle(clip_, &r);
    return RegionKind(clip_);
}

int DeviceContext::SelectClip(const cairo_region_t* logicalRegion)
{
    if (clip_ != nullptr)
        cairo_region_destroy(clip_);
    clip_ = nullptr;
    if (logicalRegion != nullptr) {
        // A selected region is in device units relative to the DC's origin.
        clip_ = cairo_region_copy(logicalRegion);
        cairo_region_translate(clip_, origin_.x, origin_.y);
    }
    return RegionKind(clip_);
}

int DeviceContext::ClipBox(RECT* rect) const
{
    cairo_region_t* clip = EffectiveClip();
    cairo_rectangle_int_t extents = WholeSurface(surface_);
    int kind = SIMPLEREGION;
    if (clip != nullptr) {
        cairo_region_get_extents(clip, &extents);
        kind = RegionKind(clip);
        cairo_region_destroy(clip);
    }
    POINT zero = ToSurface(0, 0);
    rect->left = extents.x - zero.x;
    rect->top = extents.y - zero.y;
    rect->right = rect->left + extents.width;
    rect->bottom = rect->top + extents.height;
    return kind;
}

}  // namespace platform
