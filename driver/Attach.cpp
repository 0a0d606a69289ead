// Each attach request carries its own captured security context (in the request's
// driver context) from the sender's thread to the worker, so two attaches queued back
// to back each open their file under their own sender. The worker keeps the context of
// the last attach in ClientContext. A record with a negative ImageOffset or DiskLength,
// or whose disk would end beyond the largest file offset, is refused before anything is
// captured. The worker opens the image first and allocates its path copy last, so a
// failed attach has only the file to close and leaves the device as it was.
#include "driver/Attach.h"

#include "driver/DiskControl.h"
#include "driver/RequestQueue.h"

namespace {

constexpr ULONG kImageOpenOptions = FILE_NON_DIRECTORY_FILE | FILE_RANDOM_ACCESS |
                                    FILE_NO_INTERMEDIATE_BUFFERING | FILE_SYNCHRONOUS_IO_NONALERT;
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

USHORT FileNameLength(const MountRecord* record)
{
    return static_cast<USHORT>(strnlen(record->FileName, sizeof(record->FileName)));
}

// The disk must lie at file offsets that exist and are plain offsets: the file calls
// read -1 and -2 as "end of file" and "current position", so a negative ImageOffset
// could move writes outside the disk.
bool PlacesDiskInFile(const MountRecord* record)
{
    LONGLONG end;
    return record->ImageOffset >= 0 && record->DiskLength >= 0 &&
           !__builtin_add_overflow(record->ImageOffset, record->DiskLength, &end);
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
    const MountRecord* record = RecordOf(irp);
    if (!HasTerminatedFileName(record) || !PlacesDiskInFile(record))
        return STATUS_INVALID_PARAMETER;
    return CaptureSenderContext(irp);
}

// Opens the file the record names, under the calling thread's identity; the Unicode
// name lives only for the open.
NTSTATUS OpenImageFile(const MountRecord* record, BOOLEAN readOnly, PIRP irp, PHANDLE handle)
{
    ANSI_STRING narrowName;
    narrowName.Buffer = const_cast<PCHAR>(record->FileName);
    narrowName.Length = narrowName.MaximumLength = FileNameLength(record);
    UNICODE_STRING name;
    NTSTATUS status = RtlAnsiStringToUnicodeString(&name, &narrowName, TRUE);
    if (!NT_SUCCESS(status))
        return status;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
    status = ZwCreateFile(handle, readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE,
                          &attributes, &irp->IoStatus, nullptr, FILE_ATTRIBUTE_NORMAL,
                          readOnly ? FILE_SHARE_READ : 0, FILE_OPEN, kImageOpenOptions, nullptr, 0);
    RtlFreeUnicodeString(&name);
    return status;
}

// A counted copy of FileName without its terminator, in nonpaged pool.
NTSTATUS CopyImagePath(const MountRecord* record, PANSI_STRING path)
{
    USHORT length = FileNameLength(record);
    path->Buffer =
        static_cast<PCHAR>(ExAllocatePoolWithTag(NonPagedPool, length ? length : 1, QTD_POOL_TAG));
    if (!path->Buffer)
        return STATUS_INSUFFICIENT_RESOURCES;
    RtlCopyMemory(path->Buffer, record->FileName, length);
    path->Length = path->MaximumLength = length;
    return STATUS_SUCCESS;
}

void SetAttachFields(PDEVICE_OBJECT device, const MountRecord* record, BOOLEAN readOnly,
                     HANDLE image, const ANSI_STRING& path, ULONG alignment)
{
    DiskDeviceExtension* ext = ExtensionOf(device);
    ext->DriveKind = record->DriveKind;
    ext->PartitionType = record->PartitionType;
    ext->DiskLength = record->DiskLength;
    ext->ImageOffset = record->ImageOffset;
    ext->ReadOnly = readOnly;
    ext->ImagePath = path;
    ext->ImageHandle = image;
    device->AlignmentRequirement = alignment;
    if (readOnly)
        device->Characteristics |= FILE_READ_ONLY_DEVICE;
    else
        device->Characteristics &= ~FILE_READ_ONLY_DEVICE;
    WriteBooleanRelease(&ext->ImageAttached, TRUE);
}

// Everything of an attach after the open. On failure nothing of the device has
// changed and the caller still owns the open file.
NTSTATUS AttachOpenImage(PDEVICE_OBJECT device, PIRP irp, BOOLEAN readOnly, HANDLE image)
{
    const MountRecord* record = RecordOf(irp);
    FILE_ALIGNMENT_INFORMATION alignment;
    NTSTATUS status = ZwQueryInformationFile(image, &irp->IoStatus, &alignment, sizeof(alignment),
                                             FileAlignmentInformation);
    if (!NT_SUCCESS(status))
        return status;
    ANSI_STRING path;
    status = CopyImagePath(record, &path);
    if (!NT_SUCCESS(status))
        return status;
    SetAttachFields(device, record, readOnly, image, path, alignment.AlignmentRequirement);
    return STATUS_SUCCESS;
}

// The sender's context is released exactly once: here when the device already holds an
// image, otherwise when a later attach or the unload replaces the ClientContext that
// now holds it.
void HandleAttach(PDEVICE_OBJECT device, PIRP irp)
{
    DiskDeviceExtension* ext = ExtensionOf(device);
    PSECURITY_CLIENT_CONTEXT context = TakeSenderContext(irp);
    if (ext->ImageAttached) {
        FreeClientContext(context);
        return SetRequestStatus(irp, STATUS_INVALID_DEVICE_REQUEST);
    }
    AdoptSenderContext(ext, context);
    SeImpersonateClient(ext->ClientContext, nullptr);
    NTSTATUS status = AttachImage(device, irp);
    PsRevertToSelf();
    SetRequestStatus(irp, status);
}

}  // namespace

NTSTATUS DispatchDeviceControl(PDEVICE_OBJECT device, PIRP irp)
{
    DiskDeviceExtension* ext = ExtensionOf(device);
    ULONG code = IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl.IoControlCode;
    if (code != kMountCode && !ReadBooleanAcquire(&ext->ImageAttached))
        return CompleteWith(irp, STATUS_NO_MEDIA_IN_DEVICE);
    if (code == kMountCode) {
        NTSTATUS status = CheckAttachRequest(ext, irp);
        if (!NT_SUCCESS(status))
            return CompleteWith(irp, status);
    }
    return QueueRequest(device, irp);
}

void HandleControlRequest(PDEVICE_OBJECT device, PIRP irp)
{
    ULONG code = IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl.IoControlCode;
    if (code == kMountCode) {
        HandleAttach(device, irp);
    } else if (code == kUnmountCode) {
        SetRequestStatus(irp, DetachImage(device, irp));
    } else {
        HandleDiskControl(device, irp);
    }
}

NTSTATUS AttachImage(PDEVICE_OBJECT device, PIRP irp)
{
    const MountRecord* record = RecordOf(irp);
    BOOLEAN readOnly = device->DeviceType == FILE_DEVICE_CD_ROM ? TRUE : record->ReadOnly != 0;
    HANDLE image;
    NTSTATUS status = OpenImageFile(record, readOnly, irp, &image);
    if (!NT_SUCCESS(status))
        return status;
    status = AttachOpenImage(device, irp, readOnly, image);
    if (!NT_SUCCESS(status))
        ZwClose(image);
    return status;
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

void ReleaseClientContext(DiskDeviceExtension* ext)
{
    if (!ext->ClientContext)
        return;
    FreeClientContext(ext->ClientContext);
    ext->ClientContext = nullptr;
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
