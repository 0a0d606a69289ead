// The end of the session and changes of the platform's settings, told to the process's
// top-level windows as the system tells a Windows program: WM_QUERYENDSESSION and
// WM_ENDSESSION when the desktop ends the program (SIGTERM), when the X server goes away
// or when a test asks (headless::EndSession), and WM_SETTINGCHANGE when platform.conf
// changes. A watcher thread of its own waits for the first two and for the file.
#pragma once

#include <windows.h>

namespace platform {

// Starts the watch once per process (the first top-level window calls it): the SIGTERM
// handler, which only writes a byte to a pipe, and the thread that reads that pipe and
// watches platform.conf in the prefix with inotify.
void WatchSession();

// Asks every top-level window of the process whether the session may end
// (WM_QUERYENDSESSION), in z-order, then tells each window asked whether it ends
// (WM_ENDSESSION); true when it ends. The first refusal stops the asking, unless reason
// holds ENDSESSION_CRITICAL (the end is forced, and every window is asked and told).
// Call without the user lock; windows of other threads answer on their threads.
bool EndSession(LPARAM reason);

// The X server went away: the watcher ends the session (forced) and then the process,
// with exit status 1, as a program whose display vanished. Safe from any thread, also
// inside Xlib's I/O error handler.
void DisplayLost();

}  // namespace platform
