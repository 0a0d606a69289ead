// The desktop's notification area as the display offers it: the icons the shell has
// registered with the tray that runs now, each by its window and identifier. The table
// belongs to the tray: when the tray ends or a new one starts, its icons are gone, and a
// new tray tells every top-level window of the process with the registered message
// "TaskbarCreated" so that programs add their icons again. The headless and the X11
// displays derive their trays from this class and show the icons in their own way.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct TrayIcon {
    HWND hwnd = nullptr;
    UINT id = 0;
    UINT callbackMessage = 0;  // 0: the icon sends no mouse messages
    HICON icon = nullptr;
    std::string tip;
};

class NotificationArea {
public:
    virtual ~NotificationArea() = default;

    // Whether a tray runs on the desktop now.
    virtual bool Running() = 0;

    // False when no tray runs or the icon is registered already.
    bool Add(const TrayIcon& icon);
    // Replaces the icon's values; false when the tray does not know the icon.
    bool Modify(const TrayIcon& icon);
    bool Delete(HWND hwnd, UINT id);
    // The icons registered now, in the order they were added.
    std::vector<TrayIcon> Icons();

protected:
    // A tray began to run: the previous tray's icons are forgotten and every top-level
    // window hears "TaskbarCreated".
    void TrayStarted();
    // The tray ended: its icons are forgotten.
    void TrayEnded();
    // Tells the icon's window of a mouse message on the icon, as the callback message
    // (wParam the icon identifier, lParam the mouse message); false without such an icon.
    bool Notify(HWND hwnd, UINT id, UINT mouseMessage);
    bool Find(HWND hwnd, UINT id, TrayIcon* found);

    // What the tray shows; called without the table's lock held.
    virtual void Shown(const TrayIcon&) {}
    virtual void Changed(const TrayIcon&) {}
    virtual void Hidden(HWND, UINT) {}

private:
    void ForgetAll();

    std::mutex lock_;
    std::vector<TrayIcon> icons_;  // guarded by lock_
};

}  // namespace platform
