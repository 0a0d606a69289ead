// The choice of the display at start: the X11 display when asked for and a server
// answers, the headless display otherwise.
#include "platform/user32/Display.h"

#include "platform/gdi32/ScreenResolution.h"
#include "platform/ntdll/PlatformSettings.h"
#include "platform/ntdll/Trace.h"
#include "platform/user32/X11Display.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>

using namespace platform;

namespace platform {

bool DisplayDevice::Panel(UINT*, RECT*)
{
    return false;
}

RECT DisplayDevice::WorkArea()
{
    SIZE screen = ScreenSize();
    UINT edge = 0;
    RECT panel{};
    if (Panel(&edge, &panel))
        return ScreenLessPanel(screen, edge, panel);
    return RECT{0, 0, screen.cx, screen.cy};
}

RECT ScreenLessPanel(SIZE screen, UINT edge, const RECT& panel)
{
    RECT area{0, 0, screen.cx, screen.cy};
    switch (edge) {
    case ABE_LEFT: area.left = std::max(area.left, panel.right); break;
    case ABE_TOP: area.top = std::max(area.top, panel.bottom); break;
    case ABE_RIGHT: area.right = std::min(area.right, panel.left); break;
    case ABE_BOTTOM: area.bottom = std::min(area.bottom, panel.top); break;
    default: break;
    }
    return area;
}

}  // namespace platform

namespace {

std::string RequestedDisplay()
{
    if (const char* forced = getenv("QUILLON_DISPLAY"); forced != nullptr && *forced != '\0')
        return forced;
    return PlatformSetting("display", "auto");
}

DisplayDevice* PickDisplay()
{
    std::string wanted = RequestedDisplay();
    const char* name = getenv("DISPLAY");
    bool haveServer = name != nullptr && *name != '\0';
    if (wanted == "x11" || (wanted == "auto" && haveServer)) {
        if (DisplayDevice* x11 = X11Display::Open())
            return x11;
        PLATFORM_TRACE(Msg, "no X server at '%s': using the headless display",
                       haveServer ? name : "");
    }
    return OpenHeadlessDisplay();
}

}  // namespace

DisplayDevice& CurrentDisplay()
{
    static DisplayDevice* display = PickDisplay();
    return *display;
}

namespace {

// GetDeviceCaps reports the display's resolution.
[[maybe_unused]] const bool g_dpiFromDisplay =
    (SetScreenDpiSource([] { return CurrentDisplay().Dpi(); }), true);

}  // namespace
