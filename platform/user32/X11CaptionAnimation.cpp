// The caption bar that moves between two rectangles: linear steps, each shown for a
// moment, on the display's own connection.
#include "platform/user32/X11CaptionAnimation.h"

#define Window XWindow
#include <X11/Xlib.h>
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

void AnimateCaptionOnX(_XDisplay* display, const RECT& from, const RECT& to, int captionHeight,
                       COLORREF color)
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
    XFlush(display);
    for (int frame = 1; frame <= kCaptionAnimationFrames; ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kCaptionAnimationFrameMs));
        RECT r = CaptionFrame(start, end, frame);
        XMoveResizeWindow(display, bar, r.left, r.top, std::max<LONG>(1, r.right - r.left),
                          std::max<LONG>(1, r.bottom - r.top));
        XFlush(display);
    }
    XDestroyWindow(display, bar);
    XSync(display, False);  // gone from the screen when the call returns
}

}  // namespace platform
