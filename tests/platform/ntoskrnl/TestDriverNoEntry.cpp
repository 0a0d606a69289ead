// A loadable object without DriverEntry, for the loader's status.
#include <ntddk.h>

extern "C" NTSTATUS NotTheEntry(PDRIVER_OBJECT DriverObject)
{
    DriverObject->Flags = 0;
    return STATUS_SUCCESS;
}
