// The notification area of an X desktop: the freedesktop system-tray protocol. The owner
// of the _NET_SYSTEM_TRAY_S<screen> selection is the tray; each icon is an XEmbed window
// the tray docks on request, drawn with its alpha (in the tray's ARGB visual when the tray
// names one), showing the tip as a pop-up while the pointer is over it and turning clicks
// into the icon's callback messages. A tray that starts or restarts announces itself on
// the root window (MANAGER), and the program's windows hear "TaskbarCreated".
#pragma once

#include "platform/user32/NotificationArea.h"

#include <memory>

namespace platform {

class X11Tray : public NotificationArea {
public:
    // Connects to the server named by DISPLAY; null when there is none.
    static X11Tray* Open();
    ~X11Tray() override;

    bool Running() override;
    // The X window that shows an icon (0 when there is none).
    unsigned long IconWindowOf(HWND hwnd, UINT id);

    struct Impl;

protected:
    void Shown(const TrayIcon& icon) override;
    void Changed(const TrayIcon& icon) override;
    void Hidden(HWND hwnd, UINT id) override;

private:
    explicit X11Tray(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
