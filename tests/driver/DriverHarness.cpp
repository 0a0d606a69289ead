// Request packets built the way the I/O manager builds them for a handle: buffered
// control requests with one system buffer, transfers with a memory descriptor list.
#include "tests/driver/DriverHarness.h"

#include "platform/ntdll/DosPath.h"
#include "platform/ntoskrnl/DriverLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace driver_test {
namespace {

NTSTATUS KeepRequest(PDEVICE_OBJECT device, PIRP irp, PVOID context)
{
    (void)device;
    (void)irp;
    KeSetEvent(static_cast<PKEVENT>(context), IO_NO_INCREMENT, FALSE);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

}  // namespace

const char* DriverFile()
{
    return QTD_DRIVER_FILE;
}

PendingRequest::~PendingRequest()
{
    if (irp_ && !collected_)
        Wait();
}

void PendingRequest::Send(PDEVICE_OBJECT device)
{
    KeInitializeEvent(&done_, NotificationEvent, FALSE);
    IoSetCompletionRoutine(irp_, KeepRequest, &done_, TRUE, TRUE, TRUE);
    returned_ = IoCallDriver(device, irp_);
}

Reply PendingRequest::Wait()
{
    LARGE_INTEGER timeout;
    timeout.QuadPart = -30LL * 10000000;  // 30 s
    NTSTATUS waited = KeWaitForSingleObject(&done_, Executive, KernelMode, FALSE, &timeout);
    EXPECT_EQ(waited, STATUS_SUCCESS) << "request never completed";
    if (waited != STATUS_SUCCESS)
        abort();
    Reply reply;
    reply.returned = returned_;
    reply.status = irp_->IoStatus.Status;
    reply.information = irp_->IoStatus.Information;
    reply.completions = platform::kernel::IrpCompletionCount(irp_);
    reply.boost = platform::kernel::IrpCompletionBoost(irp_);
    if (irp_->AssociatedIrp.SystemBuffer && outputLength_) {
        auto* bytes = static_cast<uint8_t*>(irp_->AssociatedIrp.SystemBuffer);
        reply.output.assign(bytes, bytes + outputLength_);
    }
    free(irp_->AssociatedIrp.SystemBuffer);
    if (irp_->MdlAddress)
        IoFreeMdl(irp_->MdlAddress);
    IoFreeIrp(irp_);
    irp_ = nullptr;
    collected_ = true;
    return reply;
}

DeviceOpen::DeviceOpen(const std::u16string& name)
{
    openStatus_ = platform::kernel::OpenDeviceObject(name, &file_);
}

DeviceOpen::~DeviceOpen()
{
    Close();
}

NTSTATUS DeviceOpen::Close()
{
    if (!file_)
        return STATUS_INVALID_HANDLE;
    NTSTATUS status = platform::kernel::CloseDeviceFile(file_);
    file_ = nullptr;
    return status;
}

std::unique_ptr<PendingRequest> DeviceOpen::StartControl(ULONG code, const void* input,
                                                         ULONG inputLength, ULONG outputLength)
{
    std::unique_ptr<PendingRequest> request(new PendingRequest());
    PIRP irp = IoAllocateIrp(Device()->StackSize, FALSE);
    PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
    stack->MajorFunction = IRP_MJ_DEVICE_CONTROL;
    stack->FileObject = file_;
    stack->Parameters.DeviceIoControl.IoControlCode = code;
    stack->Parameters.DeviceIoControl.InputBufferLength = inputLength;
    stack->Parameters.DeviceIoControl.OutputBufferLength = outputLength;
    size_t systemLength = std::max(inputLength, outputLength);
    if (systemLength) {
        // Filled with a pattern, so a reply that leaves bytes uncleared shows.
        void* system = malloc(systemLength);
        memset(system, 0xA5, systemLength);
        if (input)
            memcpy(system, input, inputLength);
        irp->AssociatedIrp.SystemBuffer = system;
    }
    request->irp_ = irp;
    request->outputLength_ = outputLength;
    request->Send(Device());
    return request;
}

std::unique_ptr<PendingRequest> DeviceOpen::StartTransfer(UCHAR major, void* buffer, ULONG length,
                                                          LONGLONG offset)
{
    std::unique_ptr<PendingRequest> request(new PendingRequest());
    PIRP irp = IoAllocateIrp(Device()->StackSize, FALSE);
    PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
    stack->MajorFunction = major;
    stack->FileObject = file_;
    stack->Parameters.Read.Length = length;
    stack->Parameters.Read.ByteOffset.QuadPart = offset;
    if (length) {
        PMDL mdl = IoAllocateMdl(buffer, length, FALSE, FALSE, irp);
        MmProbeAndLockPages(mdl, UserMode, major == IRP_MJ_READ ? IoWriteAccess : IoReadAccess);
    }
    request->irp_ = irp;
    request->Send(Device());
    return request;
}

Reply DeviceOpen::Control(ULONG code, const void* input, ULONG inputLength, ULONG outputLength)
{
    return StartControl(code, input, inputLength, outputLength)->Wait();
}

Reply DeviceOpen::Read(void* buffer, ULONG length, LONGLONG offset)
{
    return StartTransfer(IRP_MJ_READ, buffer, length, offset)->Wait();
}

Reply DeviceOpen::Write(const void* buffer, ULONG length, LONGLONG offset)
{
    return StartTransfer(IRP_MJ_WRITE, const_cast<void*>(buffer), length, offset)->Wait();
}

Reply DeviceOpen::Mount(const MountRecord& record)
{
    return Control(IOCTL_QTD_MOUNT, &record, sizeof(record), 0);
}

Reply DeviceOpen::Unmount()
{
    return Control(IOCTL_QTD_UNMOUNT);
}

LoadedDriver::LoadedDriver()
{
    status_ = platform::kernel::LoadDriver(
        DriverFile(), u"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\Tessaly",
        &driver_);
}

LoadedDriver::~LoadedDriver()
{
    Unload();
}

NTSTATUS LoadedDriver::Unload()
{
    if (!driver_)
        return STATUS_INVALID_HANDLE;
    NTSTATUS status = platform::kernel::UnloadDriver(driver_);
    driver_ = nullptr;
    return status;
}

AlignedBuffer::AlignedBuffer(size_t size) : size_(size)
{
    data_ = static_cast<uint8_t*>(aligned_alloc(4096, (size + 4095) & ~size_t(4095)));
    memset(data_, 0, size);
}

AlignedBuffer::~AlignedBuffer()
{
    free(data_);
}

std::u16string DeviceName(const char* pattern, unsigned number)
{
    char narrow[64];
    snprintf(narrow, sizeof(narrow), pattern, number);
    return std::u16string(narrow, narrow + strlen(narrow));
}

std::string NtPathOf(const std::string& unixPath)
{
    std::string dos;
    if (!platform::UnixPathToDos(unixPath, &dos))
        ADD_FAILURE() << "no drive holds " << unixPath;
    return "\\??\\" + dos;
}

MountRecord MakeRecord(const std::string& unixPath, LONGLONG diskLength, WORD driveKind,
                       bool readOnly, LONGLONG imageOffset, UCHAR partitionType)
{
    MountRecord record;
    memset(&record, 0, sizeof(record));
    std::string path = NtPathOf(unixPath);
    snprintf(record.FileName, sizeof(record.FileName), "%s", path.c_str());
    record.DiskLength = diskLength;
    record.DriveKind = driveKind;
    record.ReadOnly = readOnly ? 1 : 0;
    record.ImageOffset = imageOffset;
    record.PartitionType = partitionType;
    return record;
}

}  // namespace driver_test
