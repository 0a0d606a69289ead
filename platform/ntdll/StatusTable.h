// The two translation tables of the platform: a Linux errno to the NTSTATUS a Windows
// file system would give, and (RtlNtStatusToDosError, in ntstatus.h) an NTSTATUS to the
// Win32 error code. A Win32 error for an errno is the composition of the two.
#pragma once

#include <ntstatus.h>

namespace platform {

NTSTATUS NtStatusFromErrno(int error);
ULONG Win32ErrorFromErrno(int error);

}  // namespace platform
