// The window system's one clock. Message times, timer deadlines and the double-click
// interval all read it; it counts GetTickCount's milliseconds, so a message time compares
// with GetTickCount and a timer procedure gets the tick count, as on Windows.
#pragma once

#include <windows.h>

namespace platform {

// Milliseconds since the system started, without the 49.7-day wrap (deadlines).
inline ULONGLONG UserTicks()
{
    return GetTickCount64();
}

// The same as a message time: GetTickCount's value, which wraps.
inline DWORD MessageTime()
{
    return static_cast<DWORD>(UserTicks());
}

}  // namespace platform
