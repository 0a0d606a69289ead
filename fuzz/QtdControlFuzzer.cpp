// Fuzzes the driver's control requests: any code (the known ones most often), any output
// length, any input bytes, on an attached and on an empty device. Each request must be
// completed exactly once, and a reply that is not an error may not claim more bytes than
// the caller's output buffer holds. The input buffer is allocated at exactly its size,
// so AddressSanitizer catches any read beyond it.
#include "driver/DeviceSet.h"
#include "driver/DiskDevice.h"
#include "platform/ntdll/DosPath.h"
#include "platform/ntoskrnl/IoManager.h"

#include <mountdev.h>
#include <ntddcdrm.h>
#include <ntdddisk.h>
#include <ntddscsi.h>
#include <ntddstor.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

const ULONG kKnownCodes[] = {
    static_cast<ULONG>(IOCTL_QTD_MOUNT),
    static_cast<ULONG>(IOCTL_QTD_UNMOUNT),
    IOCTL_DISK_GET_DRIVE_GEOMETRY,
    IOCTL_CDROM_GET_DRIVE_GEOMETRY,
    IOCTL_DISK_GET_MEDIA_TYPES,
    IOCTL_STORAGE_GET_MEDIA_TYPES,
    IOCTL_DISK_GET_PARTITION_INFO,
    IOCTL_DISK_GET_PARTITION_INFO_EX,
    IOCTL_DISK_GET_DRIVE_LAYOUT_EX,
    IOCTL_DISK_GET_LENGTH_INFO,
    IOCTL_DISK_IS_WRITABLE,
    IOCTL_DISK_SET_PARTITION_INFO,
    IOCTL_DISK_FORMAT_TRACKS,
    IOCTL_DISK_VERIFY,
    IOCTL_DISK_CHECK_VERIFY,
    IOCTL_CDROM_CHECK_VERIFY,
    IOCTL_STORAGE_CHECK_VERIFY,
    IOCTL_STORAGE_CHECK_VERIFY2,
    IOCTL_DISK_MEDIA_REMOVAL,
    IOCTL_STORAGE_MEDIA_REMOVAL,
    IOCTL_DISK_EJECT_MEDIA,
    IOCTL_STORAGE_EJECT_MEDIA,
    IOCTL_CDROM_READ_TOC,
    IOCTL_CDROM_GET_LAST_SESSION,
    IOCTL_STORAGE_GET_HOTPLUG_INFO,
    IOCTL_STORAGE_GET_DEVICE_NUMBER,
    IOCTL_SCSI_GET_CAPABILITIES,
    IOCTL_MOUNTDEV_QUERY_DEVICE_NAME,
};

struct Setup {
    DRIVER_OBJECT driver{};
    PFILE_OBJECT attached = nullptr;
    PFILE_OBJECT empty = nullptr;
    MountRecord record{};
};

Setup* Start()
{
    auto* setup = new Setup();
    for (PDRIVER_DISPATCH& dispatch : setup->driver.MajorFunction)
        dispatch = platform::kernel::InvalidDeviceRequest;
    UNICODE_STRING registry;
    RtlInitUnicodeString(&registry, u"\\Registry\\Fuzz");
    if (!NT_SUCCESS(DriverEntry(&setup->driver, &registry)))
        abort();
    char image[] = "/tmp/qtd-fuzz-image.XXXXXX";
    int fd = mkstemp(image);
    if (fd < 0 || ftruncate(fd, 1 << 20) != 0)
        abort();
    close(fd);
    static std::string imagePath = image;
    atexit([] { unlink(imagePath.c_str()); });
    std::string dos;
    if (!platform::UnixPathToDos(image, &dos))
        abort();
    snprintf(setup->record.FileName, sizeof(setup->record.FileName), "\\??\\%s", dos.c_str());
    setup->record.DiskLength = 1 << 20;
    setup->record.DriveKind = Fixed;
    if (!NT_SUCCESS(
            platform::kernel::OpenDeviceObject(u"\\Device\\Tessaly\\Fixed0", &setup->attached)) ||
        !NT_SUCCESS(
            platform::kernel::OpenDeviceObject(u"\\Device\\Tessaly\\CdDvd1", &setup->empty)))
        abort();
    return setup;
}

NTSTATUS Signal(PDEVICE_OBJECT, PIRP, PVOID context)
{
    KeSetEvent(static_cast<PKEVENT>(context), IO_NO_INCREMENT, FALSE);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

NTSTATUS Send(PFILE_OBJECT file, ULONG code, const uint8_t* input, ULONG inputLength,
              ULONG outputLength)
{
    PDEVICE_OBJECT device = file->DeviceObject;
    PIRP irp = IoAllocateIrp(device->StackSize, FALSE);
    PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
    stack->MajorFunction = IRP_MJ_DEVICE_CONTROL;
    stack->FileObject = file;
    stack->Parameters.DeviceIoControl.IoControlCode = code;
    stack->Parameters.DeviceIoControl.InputBufferLength = inputLength;
    stack->Parameters.DeviceIoControl.OutputBufferLength = outputLength;
    ULONG systemLength = inputLength > outputLength ? inputLength : outputLength;
    if (systemLength) {
        void* system = malloc(systemLength);
        memset(system, 0, systemLength);
        if (inputLength)
            memcpy(system, input, inputLength);
        irp->AssociatedIrp.SystemBuffer = system;
    }
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    IoSetCompletionRoutine(irp, Signal, &done, TRUE, TRUE, TRUE);
    IoCallDriver(device, irp);
    KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
    NTSTATUS status = irp->IoStatus.Status;
    if (platform::kernel::IrpCompletionCount(irp) != 1)
        abort();
    if (!NT_ERROR(status) && irp->IoStatus.Information > outputLength)
        abort();  // the reply would overrun the caller's buffer
    free(irp->AssociatedIrp.SystemBuffer);
    IoFreeIrp(irp);
    return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup* setup = Start();
    if (size < 4)
        return 0;
    bool onAttached = data[0] & 1;
    ULONG code = data[1] < 224
                     ? kKnownCodes[data[1] % (sizeof(kKnownCodes) / sizeof(kKnownCodes[0]))]
                     : static_cast<ULONG>(data[1]) << 16 | data[2] << 2;
    ULONG outputLength = data[3] * 4u;
    PFILE_OBJECT file = onAttached ? setup->attached : setup->empty;
    if (onAttached && !ExtensionOf(file->DeviceObject)->ImageAttached)
        Send(file, IOCTL_QTD_MOUNT, reinterpret_cast<const uint8_t*>(&setup->record),
             sizeof(setup->record), 0);
    if (code == static_cast<ULONG>(IOCTL_QTD_MOUNT) && size - 4 >= sizeof(MountRecord)) {
        // Keep the record's file name to the fuzzing image or to nothing that exists.
        MountRecord record;
        memcpy(&record, data + 4, sizeof(record));
        if (record.FileName[0])
            memcpy(record.FileName, setup->record.FileName, sizeof(record.FileName));
        Send(file, code, reinterpret_cast<const uint8_t*>(&record), sizeof(record), outputLength);
        return 0;
    }
    ULONG inputLength = static_cast<ULONG>(size - 4);
    uint8_t* input = static_cast<uint8_t*>(malloc(inputLength ? inputLength : 1));
    memcpy(input, data + 4, inputLength);
    Send(file, code, input, inputLength, outputLength);
    free(input);
    return 0;
}
