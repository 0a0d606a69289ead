// The choice of the display at start: the X11 display when asked for and a server
// answers, the headless display otherwise.
#include "platform/user32/Display.h"

#include "platform/ntdll/PlatformSettings.h"
#include "platform/ntdll/Trace.h"
#include "platform/user32/X11Display.h"

#include <cstdlib>
#include <mutex>
#include <string>

using namespace platform;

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
