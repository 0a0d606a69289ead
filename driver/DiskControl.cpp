// One function per control code, chosen by one switch. Replies are cleared before their
// fields are set; a buffer that is too short receives nothing and the answer names the
// size needed.
#include "driver/DiskControl.h"

#include <mountdev.h>
#include <ntddcdrm.h>
#include <ntddscsi.h>
#include <ntddstor.h>

namespace {

struct FloppyRow {
    LONGLONG nominalSize;
    LONGLONG cylinders;
    MEDIA_TYPE mediaType;
    DWORD tracksPerCylinder;
    DWORD sectorsPerTrack;
};

const FloppyRow kFloppyRows[] = {
    {368640, 40, F5_360_512, 2, 9},     {737280, 80, F3_720_512, 2, 9},
    {819200, 80, F3_720_512, 2, 10},    {1228800, 80, F5_1Pt2_512, 2, 15},
    {1474560, 80, F3_1Pt44_512, 2, 18}, {1720320, 80, F3_1Pt44_512, 2, 21},
};
constexpr LONGLONG kFloppyTolerance = 10239;
constexpr ULONG kLayoutReplySize = 768;  // fixed part and room for five entries
constexpr ULONG kTocReplySize = sizeof(CDROM_TOC);
static_assert(kLayoutReplySize == FIELD_OFFSET(DRIVE_LAYOUT_INFORMATION_EX, PartitionEntry) +
                                      5 * sizeof(PARTITION_INFORMATION_EX),
              "drive layout reply size");

// The request's reply buffer cleared over size bytes, or nullptr (with the answer set)
// when the caller's buffer is shorter.
PVOID ReplyBuffer(PIRP irp, ULONG size, NTSTATUS tooSmall = STATUS_BUFFER_TOO_SMALL)
{
    ULONG available =
        IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl.OutputBufferLength;
    if (available < size) {
        SetRequestStatus(irp, tooSmall, size);
        return nullptr;
    }
    RtlZeroMemory(irp->AssociatedIrp.SystemBuffer, size);
    SetRequestStatus(irp, STATUS_SUCCESS, size);
    return irp->AssociatedIrp.SystemBuffer;
}

void ReplyGeometry(PDEVICE_OBJECT device, PIRP irp)
{
    if (auto* geometry = static_cast<PDISK_GEOMETRY>(ReplyBuffer(irp, sizeof(DISK_GEOMETRY))))
        ComputeGeometry(device, geometry);
}

void FillPartitionEx(const DiskDeviceExtension* ext, PPARTITION_INFORMATION_EX partition)
{
    partition->PartitionStyle = PARTITION_STYLE_MBR;
    partition->StartingOffset.QuadPart = 0;
    partition->PartitionLength.QuadPart = ext->DiskLength;
    partition->PartitionNumber = 1;
    partition->RewritePartition = FALSE;
    partition->Mbr.PartitionType = ext->PartitionType;
    partition->Mbr.BootIndicator = FALSE;
    partition->Mbr.RecognizedPartition = TRUE;
    partition->Mbr.HiddenSectors = 0;
}

void ReplyPartitionInfo(const DiskDeviceExtension* ext, PIRP irp)
{
    auto* partition =
        static_cast<PPARTITION_INFORMATION>(ReplyBuffer(irp, sizeof(PARTITION_INFORMATION)));
    if (!partition)
        return;
    partition->StartingOffset.QuadPart = 0;
    partition->PartitionLength.QuadPart = ext->DiskLength;
    partition->HiddenSectors = 0;
    partition->PartitionNumber = 1;
    partition->PartitionType = ext->PartitionType;
    partition->BootIndicator = FALSE;
    partition->RecognizedPartition = TRUE;
    partition->RewritePartition = FALSE;
}

void ReplyPartitionInfoEx(const DiskDeviceExtension* ext, PIRP irp)
{
    if (auto* partition = static_cast<PPARTITION_INFORMATION_EX>(
            ReplyBuffer(irp, sizeof(PARTITION_INFORMATION_EX))))
        FillPartitionEx(ext, partition);
}

void ReplyDriveLayout(const DiskDeviceExtension* ext, PIRP irp)
{
    auto* layout = static_cast<PDRIVE_LAYOUT_INFORMATION_EX>(ReplyBuffer(irp, kLayoutReplySize));
    if (!layout)
        return;
    layout->PartitionStyle = PARTITION_STYLE_MBR;
    layout->PartitionCount = 4;
    layout->Mbr.Signature = 0;
    FillPartitionEx(ext, &layout->PartitionEntry[0]);
}

void ReplyLength(const DiskDeviceExtension* ext, PIRP irp)
{
    if (auto* length =
            static_cast<PGET_LENGTH_INFORMATION>(ReplyBuffer(irp, sizeof(GET_LENGTH_INFORMATION))))
        length->Length.QuadPart = ext->DiskLength;
}

void ReplyUnlessWriteProtected(const DiskDeviceExtension* ext, PIRP irp)
{
    SetRequestStatus(irp, ext->ReadOnly ? STATUS_MEDIA_WRITE_PROTECTED : STATUS_SUCCESS);
}

void SetPartitionInfo(DiskDeviceExtension* ext, PIRP irp)
{
    if (ext->ReadOnly)
        return SetRequestStatus(irp, STATUS_MEDIA_WRITE_PROTECTED);
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    if (stack->Parameters.DeviceIoControl.InputBufferLength < sizeof(SET_PARTITION_INFORMATION))
        return SetRequestStatus(irp, STATUS_BUFFER_TOO_SMALL, sizeof(SET_PARTITION_INFORMATION));
    ext->PartitionType =
        static_cast<PSET_PARTITION_INFORMATION>(irp->AssociatedIrp.SystemBuffer)->PartitionType;
    SetRequestStatus(irp, STATUS_SUCCESS);
}

void ReplyTableOfContents(PIRP irp)
{
    auto* toc = static_cast<PCDROM_TOC>(ReplyBuffer(irp, kTocReplySize));
    if (!toc)
        return;
    toc->FirstTrack = 1;
    toc->LastTrack = 1;
    toc->TrackData[0].Control = 4;  // data track
}

void ReplyHotplugInfo(PIRP irp)
{
    auto* info = static_cast<PSTORAGE_HOTPLUG_INFO>(ReplyBuffer(irp, sizeof(STORAGE_HOTPLUG_INFO)));
    if (!info)
        return;
    info->Size = sizeof(STORAGE_HOTPLUG_INFO);
    info->MediaRemovable = TRUE;
    info->MediaHotplug = FALSE;
    info->DeviceHotplug = TRUE;
    info->WriteCacheEnableOverride = FALSE;
}

void ReplyDeviceNumber(PDEVICE_OBJECT device, const DiskDeviceExtension* ext, PIRP irp)
{
    auto* number = static_cast<PSTORAGE_DEVICE_NUMBER>(
        ReplyBuffer(irp, sizeof(STORAGE_DEVICE_NUMBER), STATUS_INSUFFICIENT_RESOURCES));
    if (!number)
        return;
    number->DeviceType = device->DeviceType;
    number->DeviceNumber = ext->DeviceNumber;
    number->PartitionNumber = 0xFFFFFFFF;
}

void ReplyScsiCapabilities(PIRP irp)
{
    ReplyBuffer(irp, sizeof(IO_SCSI_CAPABILITIES));
}

// The mount-device protocol: a short buffer gets STATUS_BUFFER_OVERFLOW with the name's
// length when the header fits, and the caller asks again with the full size.
void ReplyDeviceName(const DiskDeviceExtension* ext, PIRP irp)
{
    ULONG available =
        IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl.OutputBufferLength;
    ULONG needed = FIELD_OFFSET(MOUNTDEV_NAME, Name) + ext->DeviceName.Length;
    auto* name = static_cast<PMOUNTDEV_NAME>(irp->AssociatedIrp.SystemBuffer);
    if (available < needed) {
        ULONG_PTR information = 0;
        if (available >= sizeof(MOUNTDEV_NAME)) {
            RtlZeroMemory(name, sizeof(MOUNTDEV_NAME));
            name->NameLength = ext->DeviceName.Length;
            information = sizeof(MOUNTDEV_NAME);
        }
        return SetRequestStatus(irp, STATUS_BUFFER_OVERFLOW, information);
    }
    RtlZeroMemory(name, needed);
    name->NameLength = ext->DeviceName.Length;
    RtlCopyMemory(name->Name, ext->DeviceName.Buffer, ext->DeviceName.Length);
    SetRequestStatus(irp, STATUS_SUCCESS, needed);
}

}  // namespace

void ComputeGeometry(PDEVICE_OBJECT device, PDISK_GEOMETRY geometry)
{
    const DiskDeviceExtension* ext = ExtensionOf(device);
    geometry->BytesPerSector = device->DeviceType == FILE_DEVICE_CD_ROM ? 2048 : 512;
    LONGLONG sectors = ext->DiskLength / geometry->BytesPerSector;
    geometry->MediaType = FixedMedia;
    geometry->TracksPerCylinder = 255;
    geometry->SectorsPerTrack = 63;
    geometry->Cylinders.QuadPart = sectors / (255 * 63);
    switch (ext->DriveKind) {
    case Floppy:
        geometry->MediaType = RemovableMedia;
        for (const FloppyRow& row : kFloppyRows) {
            LONGLONG distance = ext->DiskLength - row.nominalSize;
            if (distance >= -kFloppyTolerance && distance <= kFloppyTolerance) {
                geometry->Cylinders.QuadPart = row.cylinders;
                geometry->MediaType = row.mediaType;
                geometry->TracksPerCylinder = row.tracksPerCylinder;
                geometry->SectorsPerTrack = row.sectorsPerTrack;
                break;
            }
        }
        break;
    case Removable: geometry->MediaType = RemovableMedia; break;
    case CdDvd:
        geometry->MediaType = RemovableMedia;
        geometry->TracksPerCylinder = 64;
        geometry->SectorsPerTrack = 32;
        geometry->Cylinders.QuadPart = sectors / (64 * 32);
        break;
    default: break;
    }
}

void HandleDiskControl(PDEVICE_OBJECT device, PIRP irp)
{
    DiskDeviceExtension* ext = ExtensionOf(device);
    switch (IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl.IoControlCode) {
    case IOCTL_DISK_GET_DRIVE_GEOMETRY:
    case IOCTL_CDROM_GET_DRIVE_GEOMETRY:
    case IOCTL_DISK_GET_MEDIA_TYPES:
    case IOCTL_STORAGE_GET_MEDIA_TYPES: return ReplyGeometry(device, irp);
    case IOCTL_DISK_GET_PARTITION_INFO: return ReplyPartitionInfo(ext, irp);
    case IOCTL_DISK_GET_PARTITION_INFO_EX: return ReplyPartitionInfoEx(ext, irp);
    case IOCTL_DISK_GET_DRIVE_LAYOUT_EX: return ReplyDriveLayout(ext, irp);
    case IOCTL_DISK_GET_LENGTH_INFO: return ReplyLength(ext, irp);
    case IOCTL_DISK_IS_WRITABLE:
    case IOCTL_DISK_FORMAT_TRACKS: return ReplyUnlessWriteProtected(ext, irp);
    case IOCTL_DISK_SET_PARTITION_INFO: return SetPartitionInfo(ext, irp);
    case IOCTL_DISK_VERIFY:
    case IOCTL_DISK_CHECK_VERIFY:
    case IOCTL_CDROM_CHECK_VERIFY:
    case IOCTL_STORAGE_CHECK_VERIFY:
    case IOCTL_STORAGE_CHECK_VERIFY2:
    case IOCTL_DISK_MEDIA_REMOVAL:
    case IOCTL_STORAGE_MEDIA_REMOVAL:
    case IOCTL_CDROM_GET_LAST_SESSION: return SetRequestStatus(irp, STATUS_SUCCESS);
    case IOCTL_DISK_EJECT_MEDIA:
    case IOCTL_STORAGE_EJECT_MEDIA: return SetRequestStatus(irp, STATUS_INVALID_DEVICE_REQUEST);
    case IOCTL_CDROM_READ_TOC: return ReplyTableOfContents(irp);
    case IOCTL_STORAGE_GET_HOTPLUG_INFO: return ReplyHotplugInfo(irp);
    case IOCTL_STORAGE_GET_DEVICE_NUMBER: return ReplyDeviceNumber(device, ext, irp);
    case IOCTL_SCSI_GET_CAPABILITIES: return ReplyScsiCapabilities(irp);
    case IOCTL_MOUNTDEV_QUERY_DEVICE_NAME: return ReplyDeviceName(ext, irp);
    default: return SetRequestStatus(irp, STATUS_NOT_SUPPORTED);
    }
}
