// A driver whose DriverEntry fails after allocating and freeing pool, for the loader.
#include <ntddk.h>

DRIVER_INITIALIZE_EXPORT NTSTATUS DriverEntry(PDRIVER_OBJECT DriverObject,
                                              PUNICODE_STRING RegistryPath)
{
    (void)DriverObject;
    void* block = ExAllocatePoolWithTag(NonPagedPool, 64, 'T' | 'e' << 8 | 's' << 16 | 't' << 24);
    if (block)
        ExFreePoolWithTag(block, 'T' | 'e' << 8 | 's' << 16 | 't' << 24);
    return RegistryPath && RegistryPath->Length ? STATUS_DEVICE_DOES_NOT_EXIST
                                                : STATUS_UNSUCCESSFUL;
}
