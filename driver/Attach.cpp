// Each attach request carries its own captured security context (in the request's
// driver context) from the sender's thread to the worker, so two attaches queued back
// to back each open their file under their own sender. The worker keeps the context of
// the last attach in ClientContext. An attach that cannot get its memory, its context
// or its file fails without changing the device.
#include "driver/Attach.h"

#include "driver/DiskControl.h"
#include "driver/RequestQueue.h"

namespace {

constexpr ULONG kImageOpenOptions = FILE_NON_DIRECTORY_FILE | FILE_RANDOM_ACCESS |
                                    FILE_NO_INTERMEDIATE_BUFFERING |
                                    FILE_SYNCHRONOUS_IO_NONALERT;
static_assert(kImageOpenOptions == 0x868, "image open options");
constexpr ULONG kMountCode = IOCTL_QTD_MOUNT;
constexpr ULONG kUnmountCode = IOCTL_QTD_UNMOUNT;

const MountRecord* RecordOf(PIRP irp)
{
    return static_cast<const MountRecord*>(irp->AssociatedIrp.SystemBuffer);
}

// A FileName without a terminator within its field is refused; nothing past the field
// is read.
bool HasTerminatedFileName(const MountRecord* record)
{
    return memchr(record->FileName, 0, sizeof(record->FileName)) != nullptr;
}

void FreeClientContext(PSECURITY_CLIENT_CONTEXT context)
{
    SeDeleteClientSecurity(context);
    ExFreePoolWithTag(context, QTD_POOL_TAG);
}

// Captures the sending thread's security context into a record of the request's own.
NTSTATUS CaptureSenderContext(PIRP irp)
{
    auto* context = static_cast<PSECURITY_CLIENT_CONTEXT>(
        ExAllocatePoolWithTag(NonPagedPool, sizeof(SECURITY_CLIENT_CONTEXT), QTD_POOL_TAG));
    if (!context)
        return STATUS_INSUFFICIENT_RESOURCES;
    SECURITY_QUALITY_OF_SERVICE qos;
    qos.Length = sizeof(qos);
    qos.ImpersonationLevel = SecurityImpersonation;
    qos.ContextTrackingMode = SECURITY_STATIC_TRACKING;
    qos.EffectiveOnly = FALSE;
    NTSTATUS status = SeCreateClientSecurity(PsGetCurrentThread(), &qos, FALSE, context);
    if (!NT_SUCCESS(status)) {
        ExFreePoolWithTag(context, QTD_POOL_TAG);
        return status;
    }
    irp->Tail.Overlay.DriverContext[0] = context;
    return STATUS_SUCCESS;
}

PSECURITY_CLIENT_CONTEXT TakeSenderContext(PIRP irp)
{
    auto* context = static_cast<PSECURITY_CLIENT_CONTEXT>(irp->Tail.Overlay.DriverContext[0]);
    irp->Tail.Overlay.DriverContext[0] = nullptr;
    return context;
}

// Makes the request's context the device's ClientContext: the first one becomes it,
// later ones replace its contents after the old token is released.
void AdoptSenderContext(DiskDeviceExtension* ext, PSECURITY_CLIENT_CONTEXT context)
{
    if (!ext->ClientContext) {
        ext->ClientContext = context;
        return;
    }
    SeDeleteClientSecurity(ext->ClientContext);
    RtlCopyMemory(ext->ClientContext, context, sizeof(*context));
    ExFreePoolWithTag(context, QTD_POOL_TAG);
}

NTSTATUS CheckAttachRequest(DiskDeviceExtension* ext, PIRP irp)
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    if (ReadBooleanAcquire(&ext->ImageAttached))
        return STATUS_INVALID_DEVICE_REQUEST;
    if (stack->Parameters.DeviceIoControl.InputBufferLength < sizeof(MountRecord))
        return STATUS_INVALID_PARAMETER;
    if (!HasTerminatedFileName(RecordOf(irp)))
        return STATUS_INVALID_PARAMETER;
    return CaptureSenderContext(irp);
}

NTSTATUS OpenImageFile(PUNICODE_STRING name, BOOLEAN readOnly, PIRP irp, PHANDLE handle)
{
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, name, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
    return ZwCreateFile(handle, readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE,
                        &attributes, &irp->IoStatus, nullptr, FILE_ATTRIBUTE_NORMAL,
                        readOnly ? FILE_SHARE_READ : 0, FILE_OPEN, kImageOpenOptions, nullptr, 0);
}

void HandleAttach(PDEVICE_OBJECT device, PIRP irp)
{
    DiskDeviceExtension* ext = ExtensionOf(device);
    PSECURITY_CLIENT_CONTEXT context = TakeSenderContext(irp);
    NTSTATUS status;
    if (ext->ImageAttached) {
        if (context)
            FreeClientContext(context);
        status = STATUS_INVALID_DEVICE_REQUEST;
    } else {
        AdoptSenderContext(ext, context);
        SeImpersonateClient(ext->ClientContext, nullptr);
        status = AttachImage(device, irp);
        PsRevertToSelf();
    }
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = 0;
}

} // namespace

NTSTATUS DispatchDeviceControl(PDEVICE_OBJECT device, PIRP irp)
{
    DiskDeviceExtension* ext = ExtensionOf(device);
    ULONG code = IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl.IoControlCode;
    if (code != kMountCode && !ReadBooleanAcquire(&ext->ImageAttached))
        return CompleteRequestNow(irp, STATUS_NO_MEDIA_IN_DEVICE);
    if (code == kMountCode) {
        NTSTATUS status = CheckAttachRequest(ext, irp);
        if (!NT_SUCCESS(status))
            return CompleteRequestNow(irp, status);
    }
    return QueueRequest(device, irp);
}

void HandleControlRequest(PDEVICE_OBJECT device, PIRP irp)
{
    ULONG code = IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl.IoControlCode;
    if (code == kMountCode) {
        HandleAttach(device, irp);
    } else if (code == kUnmountCode) {
        irp->IoStatus.Status = DetachImage(device, irp);
        irp->IoStatus.Information = 0;
    } else {
        HandleDiskControl(device, irp);
    }
}

NTSTATUS AttachImage(PDEVICE_OBJECT device, PIRP irp)
{
    DiskDeviceExtension* ext = ExtensionOf(device);
    const MountRecord* record = RecordOf(irp);
    BOOLEAN readOnly = device->DeviceType == FILE_DEVICE_CD_ROM ? TRUE : record->ReadOnly != 0;

    USHORT nameLength = static_cast<USHORT>(strnlen(record->FileName, sizeof(record->FileName)));
    ANSI_STRING imagePath;
    imagePath.Buffer =
        static_cast<PCHAR>(ExAllocatePoolWithTag(NonPagedPool, nameLength ? nameLength : 1, QTD_POOL_TAG));
    if (!imagePath.Buffer)
        return STATUS_INSUFFICIENT_RESOURCES;
    RtlCopyMemory(imagePath.Buffer, record->FileName, nameLength);
    imagePath.Length = imagePath.MaximumLength = nameLength;

    UNICODE_STRING unicodeName;
    NTSTATUS status = RtlAnsiStringToUnicodeString(&unicodeName, &imagePath, TRUE);
    if (!NT_SUCCESS(status)) {
        ExFreePoolWithTag(imagePath.Buffer, QTD_POOL_TAG);
        return status;
    }
    HANDLE image;
    status = OpenImageFile(&unicodeName, readOnly, irp, &image);
    RtlFreeUnicodeString(&unicodeName);
    if (!NT_SUCCESS(status)) {
        ExFreePoolWithTag(imagePath.Buffer, QTD_POOL_TAG);
        return status;
    }
    FILE_ALIGNMENT_INFORMATION alignment;
    status = ZwQueryInformationFile(image, &irp->IoStatus, &alignment, sizeof(alignment),
                                    FileAlignmentInformation);
    if (!NT_SUCCESS(status)) {
        ExFreePoolWithTag(imagePath.Buffer, QTD_POOL_TAG);
        ZwClose(image);
        return status;
    }

    ext->DriveKind = record->DriveKind;
    ext->PartitionType = record->PartitionType;
    ext->DiskLength = record->DiskLength;
    ext->ImageOffset = record->ImageOffset;
    ext->ReadOnly = readOnly;
    ext->ImagePath = imagePath;
    ext->ImageHandle = image;
    device->AlignmentRequirement = alignment.AlignmentRequirement;
    if (readOnly)
        device->Characteristics |= FILE_READ_ONLY_DEVICE;
    else
        device->Characteristics &= ~FILE_READ_ONLY_DEVICE;
    WriteBooleanRelease(&ext->ImageAttached, TRUE);
    return STATUS_SUCCESS;
}

void CloseImage(DiskDeviceExtension* ext)
{
    ExFreePoolWithTag(ext->ImagePath.Buffer, QTD_POOL_TAG);
    ext->ImagePath.Buffer = nullptr;
    ext->ImagePath.Length = ext->ImagePath.MaximumLength = 0;
    ZwClose(ext->ImageHandle);
    ext->ImageHandle = nullptr;
    WriteBooleanRelease(&ext->ImageAttached, FALSE);
}

NTSTATUS DetachImage(PDEVICE_OBJECT device, PIRP irp)
{
    UNREFERENCED_PARAMETER(irp);
    DiskDeviceExtension* ext = ExtensionOf(device);
    if (!ext->ImageAttached)
        return STATUS_NO_MEDIA_IN_DEVICE;
    CloseImage(ext);
    return STATUS_SUCCESS;
}
