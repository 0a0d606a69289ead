// Standard cursors as X font cursors; image cursors as RENDER cursors made from the
// icon's premultiplied ARGB pixels, which is the form RENDER's ARGB32 pictures take too.
#include "platform/user32/X11Cursors.h"

#include "platform/gdi32/GdiObject.h"

#define Window XWindow
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrender.h>
#undef Window

#include <cstring>
#include <vector>

namespace platform {
namespace {

// The image of a cursor as 32-bit premultiplied ARGB rows, and its hot spot.
struct CursorImage {
    int width = 0, height = 0;
    POINT hotSpot{0, 0};
    std::vector<uint32_t> pixels;
};

bool ReadCursorImage(HCURSOR cursor, CursorImage* image)
{
    ICONINFO info{};
    if (!GetIconInfo(cursor, &info))
        return false;
    bool ok = false;
    if (auto* bitmap = GdiObject::As<BitmapObject>(info.hbmColor)) {
        cairo_surface_t* surface = bitmap->surface;
        cairo_surface_flush(surface);
        image->width = cairo_image_surface_get_width(surface);
        image->height = cairo_image_surface_get_height(surface);
        image->hotSpot = POINT{static_cast<LONG>(info.xHotspot), static_cast<LONG>(info.yHotspot)};
        int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        bool alpha = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
        image->pixels.resize(static_cast<size_t>(image->width) * image->height);
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                uint32_t pixel;
                memcpy(&pixel, data + y * stride + x * 4, 4);
                image->pixels[static_cast<size_t>(y) * image->width + x] =
                    alpha ? pixel : pixel | 0xFF000000u;
            }
        ok = image->width > 0 && image->height > 0;
    }
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return ok;
}

}  // namespace

unsigned FontCursorFor(int id)
{
    switch (id) {
    case 32513: return XC_xterm;                // IDC_IBEAM
    case 32514: return XC_watch;                // IDC_WAIT
    case 32515: return XC_crosshair;            // IDC_CROSS
    case 32516: return XC_sb_up_arrow;          // IDC_UPARROW
    case 32642: return XC_bottom_right_corner;  // IDC_SIZENWSE
    case 32643: return XC_bottom_left_corner;   // IDC_SIZENESW
    case 32644: return XC_sb_h_double_arrow;    // IDC_SIZEWE
    case 32645: return XC_sb_v_double_arrow;    // IDC_SIZENS
    case 32646: return XC_fleur;                // IDC_SIZEALL
    case 32648: return XC_X_cursor;             // IDC_NO
    case 32649: return XC_hand2;                // IDC_HAND
    case 32650: return XC_watch;                // IDC_APPSTARTING
    case 32651: return XC_question_arrow;       // IDC_HELP
    default: return XC_left_ptr;                // IDC_ARROW and the rest
    }
}

unsigned long CreateImageCursor(_XDisplay* display, HCURSOR cursor)
{
    int eventBase = 0, errorBase = 0;
    if (!XRenderQueryExtension(display, &eventBase, &errorBase))
        return 0;
    XRenderPictFormat* format = XRenderFindStandardFormat(display, PictStandardARGB32);
    CursorImage image;
    if (format == nullptr || !ReadCursorImage(cursor, &image))
        return 0;
    XWindow root = DefaultRootWindow(display);
    Pixmap pixmap = XCreatePixmap(display, root, image.width, image.height, 32);
    XImage* ximage =
        XCreateImage(display, nullptr, 32, ZPixmap, 0, reinterpret_cast<char*>(image.pixels.data()),
                     image.width, image.height, 32, image.width * 4);
    // The pixels are in this machine's byte order; Xlib swaps them for a server of the other.
    const uint32_t one = 1;
    ximage->byte_order = *reinterpret_cast<const unsigned char*>(&one) == 1 ? LSBFirst : MSBFirst;
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XPutImage(display, pixmap, gc, ximage, 0, 0, 0, 0, image.width, image.height);
    ximage->data = nullptr;  // the pixels are the vector's
    XDestroyImage(ximage);
    XFreeGC(display, gc);
    Picture picture = XRenderCreatePicture(display, pixmap, format, 0, nullptr);
    Cursor made = XRenderCreateCursor(display, picture, image.hotSpot.x, image.hotSpot.y);
    XRenderFreePicture(display, picture);
    XFreePixmap(display, pixmap);
    return made;
}

}  // namespace platform
