// Driver start-up and the device set: the object directory, the fifteen disk devices
// with their workers, the create/close answer and the unload routine.
#pragma once

#include <ntddk.h>

DRIVER_INITIALIZE_EXPORT NTSTATUS DriverEntry(PDRIVER_OBJECT DriverObject,
                                              PUNICODE_STRING RegistryPath);

NTSTATUS CreateDiskDevice(PDRIVER_OBJECT driver, ULONG number, USHORT driveKind);
NTSTATUS DispatchCreateClose(PDEVICE_OBJECT device, PIRP irp);
void UnloadDriver(PDRIVER_OBJECT driver);
