// Settings of the platform itself, in the prefix's "platform.conf" ("key = value" lines,
// '#' starts a comment), for what a Windows machine would decide by its installation:
//   windows-version = 6.1.7601   the version GetVersionEx reports
//   wow64 = absent               kernel32 lacks IsWow64Process (an older Windows); where it
//                                has it, the host's width gives its answer
//   may-create-services = yes | no   whether this user may create kernel services
//   display = auto | x11 | headless  where windows appear (auto: X11 when DISPLAY is set)
//   theme = on | off             whether the controls draw the themed look at start
//   common-controls = 6.0        the version comctl32's DllGetVersion reports (5.82: older)
//   dpi = 96                     the screen's resolution (else the X resources' Xft.dpi)
//   animation = on | off         whether minimising and restoring are animated
#pragma once

#include <string>

namespace platform {

// The value of a setting, or fallback when the file or the key is missing.
std::string PlatformSetting(const std::string& key, const std::string& fallback);

}  // namespace platform
