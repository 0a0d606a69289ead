// The system's English message texts for the Win32 error codes, each ending in a line
// break as Windows' texts do.
#pragma once

#include <windows.h>

namespace platform {

// The text for a code, or nullptr when the system has none.
const char* SystemMessageText(DWORD code);

}  // namespace platform
