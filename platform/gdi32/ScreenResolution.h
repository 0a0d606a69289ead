// The screen's resolution in dots per inch, which GetDeviceCaps reports as LOGPIXELSX and
// LOGPIXELSY and by which point sizes become pixels. The window system names where it
// comes from (its display); without one it is the "dpi" platform setting, else 96.
#pragma once

namespace platform {

// The resolution now.
int ScreenDpi();
// The window system's source of the resolution (its display's), asked on each query.
void SetScreenDpiSource(int (*source)());
// The "dpi" platform setting when it names a resolution Windows offers (72 to 480), else 0.
int ConfiguredDpi();
// A length in pixels at 96 dots per inch, at the screen's resolution (MulDiv rounding).
int ScaleToScreen(int pixelsAt96);

}  // namespace platform
