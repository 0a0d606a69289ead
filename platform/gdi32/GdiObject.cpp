// Handle table of the drawing objects (one lock, one set of live objects), the kind of a
// region and new bitmap surfaces.
#include "platform/gdi32/GdiObject.h"

#include <mutex>
#include <unordered_set>

namespace platform {
namespace {
std::mutex g_tableLock;
std::unordered_set<GdiObject*> g_objects;  // guarded by g_tableLock

bool IsLive(GdiObject* object)  // called with g_tableLock held
{
    return object != nullptr && g_objects.count(object) != 0;
}
}  // namespace

HGDIOBJ GdiObject::Insert(GdiObject* object)
{
    std::lock_guard lock(g_tableLock);
    g_objects.insert(object);
    return object;
}

GdiObject* GdiObject::Lookup(HGDIOBJ handle, DWORD type)
{
    auto* object = static_cast<GdiObject*>(handle);
    std::lock_guard lock(g_tableLock);
    if (!IsLive(object))
        return nullptr;
    if (type != 0 && object->Type() != type)
        return nullptr;
    return object;
}

bool GdiObject::Delete(HGDIOBJ handle)
{
    auto* object = static_cast<GdiObject*>(handle);
    {
        std::lock_guard lock(g_tableLock);
        if (!IsLive(object))
            return false;
        if (object->IsStock())
            return true;  // deleting a stock object succeeds and does nothing
        if (object->selections > 0)
            return false;
        g_objects.erase(object);
    }
    delete object;
    return true;
}

void GdiObject::AddSelection(GdiObject* object, int delta)
{
    std::lock_guard lock(g_tableLock);
    object->selections += delta;
}

int RegionKind(const cairo_region_t* region)
{
    if (region == nullptr)
        return SIMPLEREGION;
    int count = cairo_region_num_rectangles(region);
    return count == 0 ? NULLREGION : (count == 1 ? SIMPLEREGION : COMPLEXREGION);
}

cairo_surface_t* CreateImageSurface(int width, int height, bool alpha)
{
    if (width < 1)
        width = 1;
    if (height < 1)
        height = 1;
    cairo_surface_t* surface =
        cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
    // New bitmaps are black, as on Windows.
    cairo_t* cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, alpha ? 0 : 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    return surface;
}

}  // namespace platform
