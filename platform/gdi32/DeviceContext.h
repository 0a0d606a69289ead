// A device context: the drawing state (selected objects, colours, modes, origins, clip)
// over a target image surface. Memory DCs draw into their selected bitmap; window DCs,
// made by the window manager, draw into a window's backing surface at an origin, limited
// to the window's visible area. A DC belongs to one thread at a time, as on Windows.
// Also the stock objects every new DC starts with.
#pragma once

#include "platform/gdi32/FontObject.h"
#include "platform/gdi32/GdiObject.h"

#include <wingdi.h>

#include <cairo.h>

#include <vector>

namespace platform {

class DeviceContext {
public:
    // A memory DC with the default 1x1 bitmap selected.
    DeviceContext();
    // A DC drawing into a surface (not owned): logical (0,0) at origin, drawing limited to
    // visible (surface coordinates; copied; null means the whole surface).
    DeviceContext(cairo_surface_t* surface, POINT origin, const cairo_region_t* visible);
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    HDC Handle() { return reinterpret_cast<HDC>(this); }
    static DeviceContext* FromHandle(HDC hdc);
    bool IsMemory() const { return memory_; }

    // Selection; returns the previous object of that type, or null on failure.
    HGDIOBJ Select(HGDIOBJ object);
    HGDIOBJ Current(UINT type) const;
    PenObject* Pen() const { return pen_; }
    BrushObject* Brush() const { return brush_; }
    FontObject* Font() const { return font_; }
    BitmapObject* Bitmap() const { return bitmap_; }
    cairo_surface_t* Surface() const { return surface_; }

    // A cairo context on the target, translated to logical coordinates and clipped.
    // The caller destroys it.
    cairo_t* BeginDraw();
    void SetSourceColor(cairo_t* cr, COLORREF color) const;
    // Logical to surface coordinates.
    POINT ToSurface(int x, int y) const;

    int Save();
    bool Restore(int level);

    // Clip in logical coordinates; returns the region kind.
    int IntersectClip(const RECT& rect);
    int ExcludeClip(const RECT& rect);
    int SelectClip(const cairo_region_t* logicalRegion);
    int ClipBox(RECT* rect) const;

    struct State {
        COLORREF textColor = RGB(0, 0, 0);
        COLORREF bkColor = RGB(255, 255, 255);
        COLORREF dcBrushColor = RGB(255, 255, 255);
        COLORREF dcPenColor = RGB(0, 0, 0);
        int bkMode = OPAQUE;
        UINT textAlign = TA_LEFT | TA_TOP;
        int rop2 = R2_COPYPEN;
        POINT current{0, 0};
        POINT viewportOrg{0, 0};
        POINT windowOrg{0, 0};
    };
    State state;

private:
    struct Saved {
        State state;
        PenObject* pen;
        BrushObject* brush;
        FontObject* font;
        cairo_region_t* clip;
    };
    // Selection keeps each object's count of the DCs and saved states that hold it.
    template <class T> void SetSelected(T** slot, T* object);
    void SelectDrawingObjects(PenObject* pen, BrushObject* brush, FontObject* font);
    void SelectDefaults();  // the black pen, white brush and system font
    static void CountSaved(const Saved& saved, int delta);
    cairo_region_t* EffectiveClip() const;  // caller destroys; null means unclipped
    // A logical rectangle in surface coordinates (an inverted one is empty).
    cairo_rectangle_int_t SurfaceRectangle(const RECT& rect) const;

    bool memory_;
    cairo_surface_t* surface_;           // the target; the selected bitmap's for memory DCs
    POINT origin_;                       // surface position of logical (0,0) before the viewport
    cairo_region_t* visible_ = nullptr;  // system clip in surface coordinates, null = whole
    cairo_region_t* clip_ = nullptr;     // application clip in surface coordinates, null = none
    PenObject* pen_ = nullptr;
    BrushObject* brush_ = nullptr;
    FontObject* font_ = nullptr;
    BitmapObject* bitmap_ = nullptr;
    BitmapObject* defaultBitmap_ = nullptr;
    std::vector<Saved> saved_;
};

// Stock objects (created once, never freed).
GdiObject* StockObject(int index);

}  // namespace platform
