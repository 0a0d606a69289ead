// The drawing objects behind GDI handles (pens, brushes, bitmaps and regions; fonts are in
// FontObject.h) and the table that validates handles. A handle is the object's address;
// the table alone says whether an address is a live object. Stock objects live forever
// and ignore deletion. Also the image surfaces behind bitmaps and the kind of a region.
#pragma once

#include <wingdi.h>

#include <cairo.h>

namespace platform {

class DeviceContext;

class GdiObject {
public:
    explicit GdiObject(DWORD type) : type_(type) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    DWORD Type() const { return type_; }
    bool IsStock() const { return stock_; }
    void MarkStock() { stock_ = true; }
    int selections = 0;  // DCs that have this object selected; guarded by the handle table lock

    // Registers a new object and returns its handle.
    static HGDIOBJ Insert(GdiObject* object);
    // Returns the live object of a handle (of the given type, 0 for any), or null.
    static GdiObject* Lookup(HGDIOBJ handle, DWORD type = 0);
    // Unregisters and frees an object; false for stock objects, unknown handles and
    // objects still selected into a DC.
    static bool Delete(HGDIOBJ handle);
    static void AddSelection(GdiObject* object, int delta);

    template <class T> static T* As(HGDIOBJ handle)
    {
        return static_cast<T*>(Lookup(handle, T::kType));
    }

private:
    DWORD type_;
    bool stock_ = false;
};

class PenObject : public GdiObject {
public:
    static constexpr DWORD kType = OBJ_PEN;
    PenObject(int style, int width, COLORREF color)
        : GdiObject(kType), style(style), width(width), color(color)
    {
    }
    int style;
    int width;
    COLORREF color;
    bool dcPen = false;  // the DC_PEN stock object: colour comes from the DC
};

class BrushObject : public GdiObject {
public:
    static constexpr DWORD kType = OBJ_BRUSH;
    BrushObject(UINT style, COLORREF color) : GdiObject(kType), style(style), color(color) {}
    UINT style;
    COLORREF color;
    bool dcBrush = false;  // the DC_BRUSH stock object: colour comes from the DC
};

class BitmapObject : public GdiObject {
public:
    static constexpr DWORD kType = OBJ_BITMAP;
    // Takes ownership of the surface (an image surface, RGB24 or ARGB32).
    BitmapObject(cairo_surface_t* surface, int bitsPixel)
        : GdiObject(kType), surface(surface), bitsPixel(bitsPixel)
    {
    }
    ~BitmapObject() override { cairo_surface_destroy(surface); }
    int Width() const { return cairo_image_surface_get_width(surface); }
    int Height() const { return cairo_image_surface_get_height(surface); }
    cairo_surface_t* surface;
    int bitsPixel;
    DeviceContext* selectedInto = nullptr;  // a bitmap is selected into at most one memory DC
};

class RegionObject : public GdiObject {
public:
    static constexpr DWORD kType = OBJ_REGION;
    explicit RegionObject(cairo_region_t* region) : GdiObject(kType), region(region) {}
    ~RegionObject() override { cairo_region_destroy(region); }
    cairo_region_t* region;
};

// The kind of a region as the region and clip calls return it (NULLREGION, SIMPLEREGION
// or COMPLEXREGION); null, a DC without a clip, counts as one rectangle.
int RegionKind(const cairo_region_t* region);

// A new bitmap surface of at least 1x1, black (transparent with alpha), as Windows makes
// new bitmaps; gdi32 and user32 both make bitmaps with it.
cairo_surface_t* CreateImageSurface(int width, int height, bool alpha);

}  // namespace platform
