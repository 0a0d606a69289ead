// Fault switches of the Win32 stand-in, for tests: each switch makes one later call of a
// kind fail with the last error Windows sets when that call fails for real (a full disk,
// a device error, a file system without sparse files, a service control manager that
// refuses, a file that access is denied to or that another program holds, a drive
// without its medium, a program that cannot be started). The switches live in the
// process that arms them: the calls of that process (any thread) consume them, a child
// process or the session host starts with none armed.
#pragma once

#include <windows.h>

namespace platform::faults {

enum class Fault {
    WriteDiskFull,    // WriteFile fails with ERROR_DISK_FULL and writes nothing
    ReadFault,        // ReadFile fails with ERROR_READ_FAULT and reads nothing
    Seek,             // SetFilePointer(Ex) fails with ERROR_SEEK; the position stays
    SetEndOfFile,     // SetEndOfFile fails with ERROR_DISK_FULL; the size stays
    SetSparse,        // FSCTL_SET_SPARSE on a file fails with ERROR_INVALID_FUNCTION
    SetZeroData,      // FSCTL_SET_ZERO_DATA on a file fails with ERROR_IO_DEVICE
    DriveControl,     // DeviceIoControl on a drive fails with ERROR_GEN_FAILURE, unsent
    DefineDosDevice,  // DefineDosDeviceA fails with ERROR_ACCESS_DENIED
    OpenSCManager,    // OpenSCManagerA fails with ERROR_ACCESS_DENIED
    CreateService,    // CreateServiceA fails with ERROR_ACCESS_DENIED
    OpenService,      // OpenServiceA fails with ERROR_ACCESS_DENIED
    StartService,     // StartServiceA fails with ERROR_SERVICE_DISABLED
    ControlService,   // ControlService fails with ERROR_INVALID_SERVICE_CONTROL
    DeleteService,    // DeleteService fails with ERROR_SERVICE_MARKED_FOR_DELETE
    CreateFile,       // CreateFileA fails with ERROR_ACCESS_DENIED, opening or creating nothing
    MoveFile,         // MoveFileExA fails with ERROR_ACCESS_DENIED and moves nothing
    DeleteFile,       // DeleteFileA fails with ERROR_SHARING_VIOLATION and deletes nothing
    DiskFreeSpace,    // GetDiskFreeSpaceExA fails with ERROR_NOT_READY
    VolumeInfo,       // GetVolumeInformationA fails with ERROR_NOT_READY
    ProgramMemory,    // starting a program fails with ERROR_NOT_ENOUGH_MEMORY
    ProgramLimit,     // starting a program fails with ERROR_NO_SYSTEM_RESOURCES
    MapView,          // MapViewOfFile fails with ERROR_NOT_ENOUGH_MEMORY and maps nothing
    Count             // no switch: FailCall(Fault::Count) never fails
};

// The call of that kind after `skip` further successful ones fails (skip 0: the next).
void InjectFault(Fault fault, unsigned skip = 0);
void ClearFaults();

// Consumes one call of the kind: true when it is the one to fail.
bool ShouldFail(Fault fault);

// The hook at a call: consumes one call of the kind and, when it is the one to fail,
// sets the kind's last error and returns true; the caller then returns its failure.
bool FailCall(Fault fault);

// The last error a failure of the kind sets.
DWORD FaultError(Fault fault);

}  // namespace platform::faults
