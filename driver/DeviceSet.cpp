// DriverEntry creates "\Device\Tessaly" (temporary, so it goes with the driver's handle)
// and the devices Fixed0-4, Floppy0-4, CdDvd0-4 in that order, stopping at the first
// failure; UnloadDriver stops every worker before it frees what the worker uses.
#include "driver/DeviceSet.h"

#include "driver/Attach.h"
#include "driver/DiskDevice.h"
#include "driver/RequestQueue.h"

#include <ntstrsafe.h>

namespace {

// The driver's only global state: held from start-up to unload.
HANDLE DirectoryHandle = nullptr;

struct DeviceKindTraits {
    DEVICE_TYPE type;
    ULONG characteristics;
};

DeviceKindTraits TraitsOf(USHORT driveKind)
{
    switch (driveKind) {
    case Removable: return {FILE_DEVICE_DISK, FILE_REMOVABLE_MEDIA};
    case Floppy: return {FILE_DEVICE_DISK, FILE_REMOVABLE_MEDIA | FILE_FLOPPY_DISKETTE};
    case CdDvd: return {FILE_DEVICE_CD_ROM, 0};
    case Ram: return {FILE_DEVICE_VIRTUAL_DISK, 0};
    default: return {FILE_DEVICE_DISK, 0};
    }
}

NTSTATUS FormatDeviceName(ULONG number, USHORT driveKind, PUNICODE_STRING name)
{
    const char* pattern = QtdDevicePattern(driveKind);
    if (!pattern)
        return STATUS_INVALID_PARAMETER;
    CHAR narrow[64];
    NTSTATUS status = RtlStringCbPrintfA(narrow, sizeof(narrow), pattern, number);
    if (!NT_SUCCESS(status))
        return status;
    ANSI_STRING ansi;
    RtlInitAnsiString(&ansi, narrow);
    return RtlAnsiStringToUnicodeString(name, &ansi, FALSE);
}

void InitializeWorkerFields(DiskDeviceExtension* ext)
{
    InitializeListHead(&ext->RequestQueue);
    KeInitializeSpinLock(&ext->RequestQueueLock);
    KeInitializeEvent(&ext->RequestEvent, SynchronizationEvent, FALSE);
    ext->StopWorker = FALSE;
}

void DeleteDiskDevice(PDEVICE_OBJECT device)
{
    DiskDeviceExtension* ext = ExtensionOf(device);
    if (ext->DeviceName.Buffer)
        ExFreePoolWithTag(ext->DeviceName.Buffer, QTD_POOL_TAG);
    ext->DeviceName.Buffer = nullptr;
    IoDeleteDevice(device);
}

// Tells the worker to end and waits until it has, so nothing of the device is in use.
void StopDeviceWorker(DiskDeviceExtension* ext)
{
    ext->StopWorker = TRUE;
    KeSetEvent(&ext->RequestEvent, IO_NO_INCREMENT, FALSE);
    KeWaitForSingleObject(ext->WorkerThread, Executive, KernelMode, FALSE, nullptr);
    ObDereferenceObject(ext->WorkerThread);
    ext->WorkerThread = nullptr;
}

NTSTATUS StartDeviceWorker(PDEVICE_OBJECT device)
{
    DiskDeviceExtension* ext = ExtensionOf(device);
    HANDLE thread;
    NTSTATUS status = PsCreateSystemThread(&thread, THREAD_ALL_ACCESS, nullptr, nullptr, nullptr,
                                           DeviceWorker, device);
    if (!NT_SUCCESS(status))
        return status;
    status = ObReferenceObjectByHandle(thread, THREAD_ALL_ACCESS, *PsThreadType, KernelMode,
                                       &ext->WorkerThread, nullptr);
    if (!NT_SUCCESS(status)) {
        // The thread may already wait on the event: let it end before the device goes.
        ext->WorkerThread = nullptr;
        ext->StopWorker = TRUE;
        KeSetEvent(&ext->RequestEvent, IO_NO_INCREMENT, FALSE);
        ZwWaitForSingleObject(thread, FALSE, nullptr);
    }
    ZwClose(thread);
    return status;
}

}  // namespace

NTSTATUS CreateDiskDevice(PDRIVER_OBJECT driver, ULONG number, USHORT driveKind)
{
    WCHAR nameBuffer[64];
    UNICODE_STRING name = {0, sizeof(nameBuffer), nameBuffer};
    NTSTATUS status = FormatDeviceName(number, driveKind, &name);
    if (!NT_SUCCESS(status))
        return status;

    DeviceKindTraits traits = TraitsOf(driveKind);
    PDEVICE_OBJECT device;
    status = IoCreateDevice(driver, sizeof(DiskDeviceExtension), &name, traits.type,
                            traits.characteristics, FALSE, &device);
    if (!NT_SUCCESS(status))
        return status;

    device->Flags |= DO_DIRECT_IO;
    DiskDeviceExtension* ext = ExtensionOf(device);
    RtlZeroMemory(ext, sizeof(*ext));
    ext->ImageAttached = FALSE;
    ext->DeviceNumber = number;
    ext->DeviceName.Buffer =
        static_cast<PWSTR>(ExAllocatePoolWithTag(NonPagedPool, name.Length, QTD_POOL_TAG));
    if (!ext->DeviceName.Buffer) {
        IoDeleteDevice(device);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    RtlCopyMemory(ext->DeviceName.Buffer, name.Buffer, name.Length);
    ext->DeviceName.Length = ext->DeviceName.MaximumLength = name.Length;
    if (driveKind == CdDvd) {
        device->Characteristics |= FILE_READ_ONLY_DEVICE;
        ext->ReadOnly = TRUE;
    }
    InitializeWorkerFields(ext);

    status = StartDeviceWorker(device);
    if (!NT_SUCCESS(status))
        DeleteDiskDevice(device);
    return status;
}

NTSTATUS DriverEntry(PDRIVER_OBJECT DriverObject, PUNICODE_STRING RegistryPath)
{
    UNREFERENCED_PARAMETER(RegistryPath);
    UNICODE_STRING directoryName;
    RtlInitUnicodeString(&directoryName, QTD_DEVICE_DIRECTORY_W);
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &directoryName, OBJ_PERMANENT, nullptr, nullptr);
    NTSTATUS status = ZwCreateDirectoryObject(&DirectoryHandle, DIRECTORY_ALL_ACCESS, &attributes);
    if (!NT_SUCCESS(status))
        return status;
    ZwMakeTemporaryObject(DirectoryHandle);

    ULONG created = 0;
    const USHORT kinds[] = {Fixed, Floppy, CdDvd};
    for (USHORT kind : kinds) {
        for (ULONG number = 0; number < QTD_DEVICES_PER_KIND && NT_SUCCESS(status); ++number) {
            status = CreateDiskDevice(DriverObject, number, kind);
            if (NT_SUCCESS(status))
                ++created;
        }
    }
    if (created == 0) {
        ZwClose(DirectoryHandle);
        DirectoryHandle = nullptr;
        return status;
    }

    DriverObject->MajorFunction[IRP_MJ_CREATE] = DispatchCreateClose;
    DriverObject->MajorFunction[IRP_MJ_CLOSE] = DispatchCreateClose;
    DriverObject->MajorFunction[IRP_MJ_READ] = DispatchReadWrite;
    DriverObject->MajorFunction[IRP_MJ_WRITE] = DispatchReadWrite;
    DriverObject->MajorFunction[IRP_MJ_DEVICE_CONTROL] = DispatchDeviceControl;
    DriverObject->DriverUnload = UnloadDriver;
    return STATUS_SUCCESS;
}

NTSTATUS DispatchCreateClose(PDEVICE_OBJECT device, PIRP irp)
{
    UNREFERENCED_PARAMETER(device);
    return CompleteWith(irp, STATUS_SUCCESS);
}

void UnloadDriver(PDRIVER_OBJECT driver)
{
    PDEVICE_OBJECT device = driver->DeviceObject;
    while (device) {
        PDEVICE_OBJECT next = device->NextDevice;
        DiskDeviceExtension* ext = ExtensionOf(device);
        StopDeviceWorker(ext);
        if (ext->ImageAttached)
            CloseImage(ext);
        ReleaseClientContext(ext);
        DeleteDiskDevice(device);
        device = next;
    }
    if (DirectoryHandle)
        ZwClose(DirectoryHandle);
    DirectoryHandle = nullptr;
}
