// The Windows folder of the prefix ("windows" in it), which GetWindowsDirectory names. It
// is made on first use with what programs look for there: winhlp32.exe, whose cursor 106
// is the hand that links show.
#pragma once

#include <string>

namespace platform {

// The folder's Unix path; empty when it cannot be made.
std::string WindowsFolder();

}  // namespace platform
