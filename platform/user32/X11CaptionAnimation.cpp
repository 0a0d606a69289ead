// The caption bar that moves between two rectangles: linear steps, each shown for a
// moment, on the display's own connection.
#include "platform/user32/X11CaptionAnimation.h"

#define Window XWindow
#include <X11/Xlib.h>
#include <cairo-xlib.h>
#undef Window

#include <algorithm>
#include <chrono>
#include <thread>

namespace platform {
namespace {

LONG Between(LONG from, LONG to, int frame)
{
    return from + MulDiv(to - from, frame, kCaptionAnimationFrames);
}

unsigned long PixelOf(_XDisplay* display, COLORREF color)
{
    XColor xcolor{};
    xcolor.red = static_cast<unsigned short>(GetRValue(color) * 257);
    xcolor.green = static_cast<unsigned short>(GetGValue(color) * 257);
    xcolor.blue = static_cast<unsigned short>(GetBValue(color) * 257);
    xcolor.flags = DoRed | DoGreen | DoBlue;
    if (!XAllocColor(display, DefaultColormap(display, DefaultScreen(display)), &xcolor))
        return BlackPixel(display, DefaultScreen(display));
    return xcolor.pixel;
}

}  // namespace

RECT CaptionStripOf(const RECT& r, int captionHeight)
{
    return RECT{r.left, r.top, r.right, std::min<LONG>(r.bottom, r.top + captionHeight)};
}

RECT CaptionFrame(const RECT& from, const RECT& to, int frame)
{
    return RECT{Between(from.left, to.left, frame), Between(from.top, to.top, frame),
                Between(from.right, to.right, frame), Between(from.bottom, to.bottom, frame)};
}

namespace {

// Stretches the caption's picture over the bar as it is now.
void Show(_XDisplay* display, XWindow bar, const RECT& r, cairo_surface_t* picture)
{
    if (picture == nullptr)
        return;
    int width = std::max<LONG>(1, r.right - r.left), height = std::max<LONG>(1, r.bottom - r.top);
    cairo_surface_t* target = cairo_xlib_surface_create(
        display, bar, DefaultVisual(display, DefaultScreen(display)), width, height);
    cairo_t* cr = cairo_create(target);
    cairo_scale(cr, double(width) / cairo_image_surface_get_width(picture),
                double(height) / cairo_image_surface_get_height(picture));
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_FAST);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
}

}  // namespace

void AnimateCaptionOnX(_XDisplay* display, const RECT& from, const RECT& to, int captionHeight,
                       COLORREF color, cairo_surface_t* picture)
{
    RECT start = CaptionStripOf(from, captionHeight);
    RECT end = CaptionStripOf(to, captionHeight);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = PixelOf(display, color);
    attributes.border_pixel = BlackPixel(display, DefaultScreen(display));
    XWindow bar = XCreateWindow(display, DefaultRootWindow(display), start.left, start.top,
                                std::max<LONG>(1, start.right - start.left),
                                std::max<LONG>(1, start.bottom - start.top), 1, CopyFromParent,
                                InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWBackPixel | CWBorderPixel, &attributes);
    XMapRaised(display, bar);
    Show(display, bar, start, picture);
    XFlush(display);
    for (int frame = 1; frame <= kCaptionAnimationFrames; ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kCaptionAnimationFrameMs));
        RECT r = CaptionFrame(start, end, frame);
        XMoveResizeWindow(display, bar, r.left, r.top, std::max<LONG>(1, r.right - r.left),
                          std::max<LONG>(1, r.bottom - r.top));
        Show(display, bar, r, picture);
        XFlush(display);
    }
    XDestroyWindow(display, bar);
    XSync(display, False);  // gone from the screen when the call returns
}

}  // namespace platform
