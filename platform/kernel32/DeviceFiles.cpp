// User-mode opens of device names. Without a running kernel (the session host) no
// device name exists, so every such open finds nothing, as it does on Windows for a
// name that has no object.
#include "kernel32/DeviceFiles.h"

namespace platform {

HANDLE OpenDeviceFile(const std::string&, DWORD, DWORD, DWORD, DWORD)
{
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}

} // namespace platform
