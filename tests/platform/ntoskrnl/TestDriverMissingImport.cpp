// A driver that imports a routine the kernel does not have, for the loader's status.
#include <ntddk.h>

extern "C" NTSTATUS KeRoutineNobodyExports(PDRIVER_OBJECT DriverObject);

DRIVER_INITIALIZE_EXPORT NTSTATUS DriverEntry(PDRIVER_OBJECT DriverObject,
                                              PUNICODE_STRING RegistryPath)
{
    (void)RegistryPath;
    return KeRoutineNobodyExports(DriverObject);
}
