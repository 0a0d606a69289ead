// The headless display's notification area: a tray in memory that runs from the start,
// whose icons tests list and click, and which tests end and start again as a desktop's
// shell ends and restarts.
#include "platform/user32/Display.h"
#include "platform/user32/HeadlessDisplay.h"

#include <atomic>

namespace platform {
namespace {

class MemoryTray : public NotificationArea {
public:
    bool Running() override { return running_; }
    void Stop()
    {
        running_ = false;
        TrayEnded();
    }
    void Start()
    {
        running_ = true;
        TrayStarted();
    }
    bool Mouse(HWND hwnd, UINT id, std::initializer_list<UINT> messages)
    {
        TrayIcon icon;
        if (!Find(hwnd, id, &icon))
            return false;
        for (UINT message : messages)
            Notify(hwnd, id, message);
        return true;
    }

private:
    std::atomic<bool> running_{true};
};

MemoryTray& TheTray()
{
    static MemoryTray* tray = new MemoryTray();  // lives as long as the process
    return *tray;
}

}  // namespace

NotificationArea* HeadlessTray()
{
    return &TheTray();
}

}  // namespace platform

namespace headless {

std::vector<platform::TrayIcon> TrayIcons()
{
    return platform::TheTray().Icons();
}

bool ClickTrayIcon(HWND hwnd, UINT id, UINT vkButton)
{
    if (vkButton == VK_RBUTTON)
        return platform::TheTray().Mouse(hwnd, id, {WM_RBUTTONDOWN, WM_RBUTTONUP});
    return platform::TheTray().Mouse(hwnd, id, {WM_LBUTTONDOWN, WM_LBUTTONUP});
}

bool DoubleClickTrayIcon(HWND hwnd, UINT id)
{
    return platform::TheTray().Mouse(
        hwnd, id, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP});
}

bool HoverTrayIcon(HWND hwnd, UINT id)
{
    return platform::TheTray().Mouse(hwnd, id, {WM_MOUSEMOVE});
}

void StopTray()
{
    platform::TheTray().Stop();
}

void StartTray()
{
    platform::TheTray().Start();
}

void RestartTray()
{
    StopTray();
    StartTray();
}

}  // namespace headless
