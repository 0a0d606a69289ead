// The thread's last error, and setting it from an NTSTATUS or an errno through the
// platform's tables.
#pragma once

#include <windows.h>
#include <ntstatus.h>

namespace platform {

// Sets the last error for a failed status and returns it.
DWORD SetLastNtError(NTSTATUS status);
DWORD SetLastErrnoError(int error);

}  // namespace platform
