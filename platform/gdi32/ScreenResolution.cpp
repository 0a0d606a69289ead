// The screen's resolution: the window system's source when it named one, else the
// platform setting, else 96.
#include "platform/gdi32/ScreenResolution.h"

#include "platform/ntdll/PlatformSettings.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>

namespace platform {
namespace {

std::atomic<int (*)()> g_source{nullptr};

constexpr int kDefaultDpi = 96;

}  // namespace

int ConfiguredDpi()
{
    std::string text = PlatformSetting("dpi", "");
    char* end = nullptr;
    long dpi = strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || dpi < 72 || dpi > 480)
        return 0;
    return static_cast<int>(dpi);
}

int ScreenDpi()
{
    if (int (*source)() = g_source.load())
        return source();
    int configured = ConfiguredDpi();
    return configured != 0 ? configured : kDefaultDpi;
}

void SetScreenDpiSource(int (*source)())
{
    g_source = source;
}

int ScaleToScreen(int pixelsAt96)
{
    return MulDiv(pixelsAt96, ScreenDpi(), kDefaultDpi);
}

}  // namespace platform
