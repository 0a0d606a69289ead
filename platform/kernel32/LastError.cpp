// Thread-local last error.
#include "platform/kernel32/LastError.h"

#include "platform/ntdll/StatusTable.h"

namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD WINAPI GetLastError(void)
{
    return t_lastError;
}

void WINAPI SetLastError(DWORD dwErrCode)
{
    t_lastError = dwErrCode;
}

namespace platform {

DWORD SetLastNtError(NTSTATUS status)
{
    DWORD error = RtlNtStatusToDosError(status);
    SetLastError(error);
    return error;
}

DWORD SetLastErrnoError(int error)
{
    return SetLastNtError(NtStatusFromErrno(error));
}

}  // namespace platform
