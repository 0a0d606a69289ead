// A desktop of a journey's own: Xvfb with a notification area (trayer) on it, real input
// through the XTEST extension (xdotool), the shown top-level windows of a process found by
// their titles, and screenshots of them. The program under test runs on it as a user's
// program runs on a desktop: DISPLAY names the server and QUILLON_DISPLAY is x11.
// Include it after the Windows headers (it brings Xlib through tests/support/XServer.h).
#pragma once

#include "tests/support/XServer.h"

#include <sys/types.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace journeys {

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class Desktop {
public:
    Desktop() = default;
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Starts the server and the tray and points this process's DISPLAY at the server;
    // false with Problem() saying why.
    bool Start();
    // Ends the tray and the server and waits for both to be gone.
    void Stop();
    const std::string& Problem() const { return problem_; }

    // What a program started on this desktop gets in its environment.
    std::vector<std::pair<std::string, std::string>> Environment() const;

    // Waits (generously) for a shown top-level window of the process whose title is
    // exactly title, wider than minWidth (the tray icon of the same title is smaller),
    // other than skip; 0 when none came.
    XWindow WaitForWindow(pid_t pid, const std::string& title, XWindow skip = 0, int minWidth = 64);
    // Waits for a window of the process shown that is not among before (a menu, a box).
    XWindow WaitForNewWindow(pid_t pid, const std::vector<XWindow>& before);
    // Every shown top-level window of the process.
    std::vector<XWindow> WindowsOf(pid_t pid);
    // Waits until the window is no longer shown (unmapped or destroyed).
    bool WaitUntilHidden(XWindow window);
    bool IsShown(XWindow window);
    ScreenRect Rect(XWindow window);
    std::string Title(XWindow window);
    // The program's icon as trayer shows it: the window embedded in trayer's panel.
    XWindow TrayIcon();

    // Real input: the pointer moved to a screen point and clicked (count clicks), keys
    // pressed by their X names ("Return", "Delete", "alt+F4"), text typed.
    void Click(int x, int y, int button = 1, int count = 1);
    void Keys(const std::string& keys);
    void Type(const std::string& text);

    // How many pixels of the rectangle of the screen are dark (text, icons, lines).
    int DarkPixels(const ScreenRect& rect);

    // Saves the window as a PNG in the build's journey screenshot folder; its path.
    std::string Screenshot(XWindow window, const std::string& name);

private:
    bool WaitForTray();

    testing_support::XServer server_;
    std::unique_ptr<testing_support::ChildProgram> tray_;
    ::Display* display_ = nullptr;
    std::string problem_;
};

// The screen rectangle of a control laid out in dialog units (its template rectangle) in
// a dialog window of templateWidth by templateHeight units that uses the 8-point Tahoma
// font, and its centre.
struct DialogLayout {
    int templateWidth;
    int templateHeight;
};
ScreenRect ControlRect(const ScreenRect& window, const DialogLayout& layout, int x, int y,
                       int width, int height);
std::pair<int, int> Centre(const ScreenRect& rect);

}  // namespace journeys
