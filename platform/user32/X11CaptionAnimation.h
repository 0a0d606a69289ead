// The caption animation of the X11 display (DrawAnimatedRects with IDANI_CAPTION): a bar
// showing the window's caption as last painted (the active caption's colour when there is
// none), an override-redirect window that no window manager frames, moved and sized in a
// few steps from the caption of one rectangle to that of the other, then destroyed.
#pragma once

#include <windows.h>

#include <cairo.h>

struct _XDisplay;

namespace platform {

// The frames of the animation and the time each stays on screen.
constexpr int kCaptionAnimationFrames = 10;
constexpr int kCaptionAnimationFrameMs = 20;

// The caption strip of a rectangle: its top captionHeight pixels, or all of it when lower.
RECT CaptionStripOf(const RECT& r, int captionHeight);
// The strip of frame `frame` (1 to kCaptionAnimationFrames) of the way from one to the other.
RECT CaptionFrame(const RECT& from, const RECT& to, int frame);

// Plays the animation and returns when the bar has arrived and is gone. The picture of the
// caption (may be null) is stretched over the bar at each step.
void AnimateCaptionOnX(_XDisplay* display, const RECT& from, const RECT& to, int captionHeight,
                       COLORREF color, cairo_surface_t* picture);

}  // namespace platform
