// Opening names of the kernel's namespace ("\??\E:", "\Device\X") from user mode.
#pragma once

#include <windows.h>

#include <string>

namespace platform {

// Opens an object of the kernel's namespace for CreateFileA; INVALID_HANDLE_VALUE with
// the last error set when it cannot.
HANDLE OpenDeviceFile(const std::string& deviceName, DWORD desiredAccess, DWORD shareMode,
                      DWORD creationDisposition, DWORD flagsAndAttributes);

}  // namespace platform
