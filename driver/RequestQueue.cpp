// Queueing, the worker loop and the two transfers. The worker checks StopWorker only
// after a wake-up and before draining; unload sets it only when no request can be
// queued any more, so no request is left uncompleted. Reads go through a bounce buffer
// so that a read touching a bad-sector block hands the caller nothing.
#include "driver/RequestQueue.h"

#include "driver/Attach.h"

namespace {

// "BAD SECTOR DUMMY BLOCK" and its terminating zero: a block that cannot be read.
const char kBadSectorMarker[] = "BAD SECTOR DUMMY BLOCK";
constexpr SIZE_T kMarkerLength = sizeof(kBadSectorMarker);
static_assert(kMarkerLength == 23, "bad-sector marker is 23 bytes");
constexpr ULONG kMarkerStep = 512;

// Only blocks the read returned are looked at: bytes beyond them hold no image data.
bool HasBadSectorMarker(const UCHAR* data, ULONG_PTR length)
{
    for (ULONG_PTR block = 0; block + kMarkerStep <= length; block += kMarkerStep)
        if (RtlCompareMemory(data + block, kBadSectorMarker, kMarkerLength) == kMarkerLength)
            return true;
    return false;
}

// The file offset of a transfer, or false when it does not exist.
bool FileOffsetOf(const DiskDeviceExtension* ext, LONGLONG diskOffset, PLARGE_INTEGER fileOffset)
{
    return !__builtin_add_overflow(diskOffset, ext->ImageOffset, &fileOffset->QuadPart);
}

void ReadImage(DiskDeviceExtension* ext, PIRP irp, PIO_STACK_LOCATION stack)
{
    PVOID target = irp->MdlAddress
                       ? MmGetSystemAddressForMdlSafe(irp->MdlAddress, NormalPagePriority)
                       : nullptr;
    if (!target)
        return SetRequestStatus(irp, STATUS_INSUFFICIENT_RESOURCES);
    ULONG length = stack->Parameters.Read.Length;
    auto* bounce = static_cast<PUCHAR>(ExAllocatePoolWithTag(PagedPool, length, QTD_POOL_TAG));
    if (!bounce)
        return SetRequestStatus(irp, STATUS_INSUFFICIENT_RESOURCES);
    LARGE_INTEGER offset;
    if (!FileOffsetOf(ext, stack->Parameters.Read.ByteOffset.QuadPart, &offset)) {
        SetRequestStatus(irp, STATUS_INVALID_PARAMETER);
    } else {
        ZwReadFile(ext->ImageHandle, nullptr, nullptr, nullptr, &irp->IoStatus, bounce, length,
                   &offset, nullptr);
        if (HasBadSectorMarker(bounce, irp->IoStatus.Information))
            SetRequestStatus(irp, STATUS_UNRECOGNIZED_MEDIA);
        if (NT_SUCCESS(irp->IoStatus.Status))
            RtlCopyMemory(target, bounce, irp->IoStatus.Information);
    }
    ExFreePoolWithTag(bounce, QTD_POOL_TAG);
}

// A write must end within the disk, and may not start before it: through a partition
// of a larger image nothing outside the partition is ever written.
bool WriteWithinDisk(const DiskDeviceExtension* ext, LONGLONG offset, ULONG length)
{
    return offset >= 0 && length <= ext->DiskLength &&
           offset <= ext->DiskLength - static_cast<LONGLONG>(length);
}

void WriteImage(DiskDeviceExtension* ext, PIRP irp, PIO_STACK_LOCATION stack)
{
    ULONG length = stack->Parameters.Write.Length;
    LONGLONG diskOffset = stack->Parameters.Write.ByteOffset.QuadPart;
    LARGE_INTEGER offset;
    if (!WriteWithinDisk(ext, diskOffset, length) || !FileOffsetOf(ext, diskOffset, &offset))
        return SetRequestStatus(irp, STATUS_INVALID_PARAMETER);
    PVOID source = irp->MdlAddress
                       ? MmGetSystemAddressForMdlSafe(irp->MdlAddress, NormalPagePriority)
                       : nullptr;
    if (!source)
        return SetRequestStatus(irp, STATUS_INSUFFICIENT_RESOURCES);
    ZwWriteFile(ext->ImageHandle, nullptr, nullptr, nullptr, &irp->IoStatus, source, length,
                &offset, nullptr);
}

void CarryOutRequest(PDEVICE_OBJECT device, PIRP irp)
{
    DiskDeviceExtension* ext = ExtensionOf(device);
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    bool attach =
        stack->MajorFunction == IRP_MJ_DEVICE_CONTROL &&
        stack->Parameters.DeviceIoControl.IoControlCode == static_cast<ULONG>(IOCTL_QTD_MOUNT);
    if (!ext->ImageAttached && !attach)
        return SetRequestStatus(irp, STATUS_NO_MEDIA_IN_DEVICE);
    switch (stack->MajorFunction) {
    case IRP_MJ_READ: return ReadImage(ext, irp, stack);
    case IRP_MJ_WRITE: return WriteImage(ext, irp, stack);
    case IRP_MJ_DEVICE_CONTROL: return HandleControlRequest(device, irp);
    default: return SetRequestStatus(irp, STATUS_INVALID_DEVICE_REQUEST);
    }
}

}  // namespace

NTSTATUS QueueRequest(PDEVICE_OBJECT device, PIRP irp)
{
    DiskDeviceExtension* ext = ExtensionOf(device);
    IoMarkIrpPending(irp);
    ExInterlockedInsertTailList(&ext->RequestQueue, &irp->Tail.Overlay.ListEntry,
                                &ext->RequestQueueLock);
    KeSetEvent(&ext->RequestEvent, IO_NO_INCREMENT, FALSE);
    return STATUS_PENDING;
}

NTSTATUS DispatchReadWrite(PDEVICE_OBJECT device, PIRP irp)
{
    DiskDeviceExtension* ext = ExtensionOf(device);
    if (!ReadBooleanAcquire(&ext->ImageAttached))
        return CompleteWith(irp, STATUS_NO_MEDIA_IN_DEVICE);
    if (IoGetCurrentIrpStackLocation(irp)->Parameters.Read.Length == 0)
        return CompleteWith(irp, STATUS_SUCCESS);
    return QueueRequest(device, irp);
}

void DeviceWorker(PVOID context)
{
    auto* device = static_cast<PDEVICE_OBJECT>(context);
    DiskDeviceExtension* ext = ExtensionOf(device);
    KeSetPriorityThread(KeGetCurrentThread(), LOW_REALTIME_PRIORITY);
    for (;;) {
        KeWaitForSingleObject(&ext->RequestEvent, Executive, KernelMode, FALSE, nullptr);
        if (ext->StopWorker)
            PsTerminateSystemThread(STATUS_SUCCESS);
        while (PLIST_ENTRY entry =
                   ExInterlockedRemoveHeadList(&ext->RequestQueue, &ext->RequestQueueLock)) {
            PIRP irp = CONTAINING_RECORD(entry, IRP, Tail.Overlay.ListEntry);
            CarryOutRequest(device, irp);
            IoCompleteRequest(irp, NT_SUCCESS(irp->IoStatus.Status) ? IO_DISK_INCREMENT
                                                                    : IO_NO_INCREMENT);
        }
    }
}
