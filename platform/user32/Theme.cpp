// The visual-styles switch: the state, its reading from platform.conf and the
// WM_THEMECHANGED broadcast to the windows of the process.
#include "platform/user32/Theme.h"

#include "platform/ntdll/PlatformSettings.h"
#include "platform/user32/Window.h"

#include <windows.h>

#include <atomic>
#include <vector>

namespace platform {
namespace {

enum : int { kUnread = -1, kOff = 0, kOn = 1 };
std::atomic<int> g_theme{kUnread};

bool SettingSaysOn()
{
    return PlatformSetting("theme", "on") != "off";
}

// Every top-level window and each of its descendants, parents before their children.
void Collect(HWND hwnd, std::vector<HWND>& out)
{
    out.push_back(hwnd);
    Window* w = LookupWindow(hwnd);
    if (w == nullptr)
        return;
    for (HWND child : w->children)
        Collect(child, out);
}

void Broadcast()
{
    std::vector<HWND> tops, all;
    {
        std::lock_guard lock(UserLock());
        tops = TopLevelWindows();
        for (HWND top : tops)
            Collect(top, all);
    }
    // Windows of other threads get the message in their own queue, so no thread waits
    // on another here.
    for (HWND hwnd : all)
        SendNotifyMessageA(hwnd, WM_THEMECHANGED, 0, 0);
    for (HWND top : tops)
        RedrawWindow(top, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

}  // namespace

bool ThemeActive()
{
    int theme = g_theme.load();
    if (theme == kUnread) {
        int read = SettingSaysOn() ? kOn : kOff;
        // A switch made meanwhile wins over the setting read at start.
        g_theme.compare_exchange_strong(theme, read);
        theme = g_theme.load();
    }
    return theme == kOn;
}

void SetThemeActive(bool on)
{
    int wanted = on ? kOn : kOff;
    if (g_theme.exchange(wanted) == wanted)
        return;
    Broadcast();
}

void ApplyThemeSetting()
{
    SetThemeActive(SettingSaysOn());
}

}  // namespace platform
