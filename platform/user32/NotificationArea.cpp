// The icon table of the notification area, its mouse messages and the "TaskbarCreated"
// broadcast of a tray that begins to run.
#include "platform/user32/NotificationArea.h"

#include <algorithm>

namespace platform {
namespace {

auto Matching(HWND hwnd, UINT id)
{
    return [hwnd, id](const TrayIcon& icon) { return icon.hwnd == hwnd && icon.id == id; };
}

}  // namespace

bool NotificationArea::Add(const TrayIcon& icon)
{
    if (!Running())
        return false;
    {
        std::lock_guard lock(lock_);
        if (std::any_of(icons_.begin(), icons_.end(), Matching(icon.hwnd, icon.id)))
            return false;
        icons_.push_back(icon);
    }
    Shown(icon);
    return true;
}

bool NotificationArea::Modify(const TrayIcon& icon)
{
    {
        std::lock_guard lock(lock_);
        auto found = std::find_if(icons_.begin(), icons_.end(), Matching(icon.hwnd, icon.id));
        if (found == icons_.end())
            return false;
        *found = icon;
    }
    Changed(icon);
    return true;
}

bool NotificationArea::Delete(HWND hwnd, UINT id)
{
    {
        std::lock_guard lock(lock_);
        auto found = std::find_if(icons_.begin(), icons_.end(), Matching(hwnd, id));
        if (found == icons_.end())
            return false;
        icons_.erase(found);
    }
    Hidden(hwnd, id);
    return true;
}

std::vector<TrayIcon> NotificationArea::Icons()
{
    std::lock_guard lock(lock_);
    return icons_;
}

bool NotificationArea::Find(HWND hwnd, UINT id, TrayIcon* found)
{
    std::lock_guard lock(lock_);
    auto icon = std::find_if(icons_.begin(), icons_.end(), Matching(hwnd, id));
    if (icon == icons_.end())
        return false;
    *found = *icon;
    return true;
}

void NotificationArea::ForgetAll()
{
    std::vector<TrayIcon> gone;
    {
        std::lock_guard lock(lock_);
        gone.swap(icons_);
    }
    for (const TrayIcon& icon : gone)
        Hidden(icon.hwnd, icon.id);
}

void NotificationArea::TrayStarted()
{
    ForgetAll();
    // Only this process's windows: every program sees the tray come back on its own, so a
    // broadcast to the session would reach each window once per program.
    static const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    EnumWindows(
        [](HWND hwnd, LPARAM message) {
            PostMessageA(hwnd, static_cast<UINT>(message), 0, 0);
            return TRUE;
        },
        static_cast<LPARAM>(taskbarCreated));
}

void NotificationArea::TrayEnded()
{
    ForgetAll();
}

bool NotificationArea::Notify(HWND hwnd, UINT id, UINT mouseMessage)
{
    TrayIcon icon;
    if (!Find(hwnd, id, &icon))
        return false;
    if (icon.callbackMessage != 0)
        PostMessageA(icon.hwnd, icon.callbackMessage, icon.id, mouseMessage);
    return true;
}

}  // namespace platform
