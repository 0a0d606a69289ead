// Loading and unloading kernel drivers: a driver is an ELF shared object that exports
// DriverEntry; it runs in this process against this kernel stand-in.
#pragma once

#include <ntddk.h>

#include <string>

namespace platform::kernel {

// Loads the driver file and calls its DriverEntry with a new driver object named
// "\Driver\<file name without extension>" and the registry path.
// STATUS_OBJECT_NAME_NOT_FOUND (or STATUS_OBJECT_PATH_NOT_FOUND) for a missing file,
// STATUS_INVALID_IMAGE_FORMAT for a file that is not a loadable object or one built for
// another width or machine than this kernel (a 32-bit driver in a 64-bit kernel),
// STATUS_PROCEDURE_NOT_FOUND when it imports a routine the kernel does not have,
// STATUS_DRIVER_ENTRYPOINT_NOT_FOUND when it has no DriverEntry, DriverEntry's own
// status when that fails. The driver's devices lose DO_DEVICE_INITIALIZING.
NTSTATUS LoadDriver(const std::string& unixPath, const std::u16string& registryPath,
                    PDRIVER_OBJECT* driver);

// Refuses new opens of the driver's devices, waits until the open ones are closed, calls
// the unload routine and unloads the file. STATUS_INVALID_DEVICE_REQUEST for a driver
// without an unload routine (it stays loaded).
NTSTATUS UnloadDriver(PDRIVER_OBJECT driver);

}  // namespace platform::kernel
