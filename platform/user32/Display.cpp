// The choice of the display at start and the headless display, which needs no calls:
// its screen is the top-level surfaces themselves.
#include "Display.h"

#include "X11Display.h"
#include "ntdll/PlatformSettings.h"
#include "ntdll/Trace.h"

#include <cstdlib>
#include <mutex>
#include <string>

namespace {

class HeadlessDevice : public DisplayDevice {
public:
    const char* Name() const override { return "headless"; }
};

std::string RequestedDisplay()
{
    if (const char* forced = getenv("QUILLON_DISPLAY"); forced != nullptr && *forced != '\0')
        return forced;
    return platform::PlatformSetting("display", "auto");
}

DisplayDevice* PickDisplay()
{
    std::string wanted = RequestedDisplay();
    const char* name = getenv("DISPLAY");
    bool haveServer = name != nullptr && *name != '\0';
    if (wanted == "x11" || (wanted == "auto" && haveServer)) {
        if (DisplayDevice* x11 = X11Display::Open())
            return x11;
        PLATFORM_TRACE(Msg, "no X server at '%s': using the headless display", haveServer ? name : "");
    }
    return new HeadlessDevice();
}

}  // namespace

DisplayDevice& CurrentDisplay()
{
    static DisplayDevice* display = PickDisplay();
    return *display;
}
