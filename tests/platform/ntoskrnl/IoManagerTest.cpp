// Request packets through a small driver made in the test: the built requests copy
// buffered replies back and signal their event, completion routines run and can keep
// the packet, a second completion stops the process, unset major functions are refused.
#include "platform/ntoskrnl/IoManager.h"

#include <ntddk.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr ULONG kEchoCode = CTL_CODE(0x8000, 0x900, METHOD_BUFFERED, FILE_ANY_ACCESS);

// Echo device: a control request's input comes back reversed; a read fills the buffer
// with its length's low byte.
NTSTATUS EchoDispatch(PDEVICE_OBJECT device, PIRP irp)
{
    (void)device;
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    if (stack->MajorFunction == IRP_MJ_DEVICE_CONTROL) {
        auto* bytes = static_cast<char*>(irp->AssociatedIrp.SystemBuffer);
        ULONG length = stack->Parameters.DeviceIoControl.InputBufferLength;
        for (ULONG i = 0; i < length / 2; ++i)
            std::swap(bytes[i], bytes[length - 1 - i]);
        irp->IoStatus.Information = length;
    } else {
        PVOID target = MmGetSystemAddressForMdlSafe(irp->MdlAddress, NormalPagePriority);
        memset(target, static_cast<int>(stack->Parameters.Read.Length & 0xFF),
               stack->Parameters.Read.Length);
        irp->IoStatus.Information = stack->Parameters.Read.Length;
    }
    irp->IoStatus.Status = STATUS_SUCCESS;
    IoCompleteRequest(irp, IO_DISK_INCREMENT);
    return STATUS_SUCCESS;
}

class IoManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (PDRIVER_DISPATCH& dispatch : driver_.MajorFunction)
            dispatch = platform::kernel::InvalidDeviceRequest;
        driver_.MajorFunction[IRP_MJ_CREATE] =
            driver_.MajorFunction[IRP_MJ_CLOSE] = [](PDEVICE_OBJECT, PIRP irp) {
                irp->IoStatus.Status = STATUS_SUCCESS;
                IoCompleteRequest(irp, IO_NO_INCREMENT);
                return STATUS_SUCCESS;
            };
        driver_.MajorFunction[IRP_MJ_DEVICE_CONTROL] = EchoDispatch;
        driver_.MajorFunction[IRP_MJ_READ] = EchoDispatch;
        UNICODE_STRING name;
        RtlInitUnicodeString(&name, u"\\Device\\Echo");
        ASSERT_EQ(IoCreateDevice(&driver_, 0, &name, FILE_DEVICE_DISK, 0, TRUE, &device_),
                  STATUS_SUCCESS);
        device_->Flags |= DO_DIRECT_IO;
    }
    void TearDown() override { IoDeleteDevice(device_); }

    DRIVER_OBJECT driver_{};
    PDEVICE_OBJECT device_ = nullptr;
};

TEST_F(IoManagerTest, BuiltControlRequestCopiesTheReplyBack)
{
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    IO_STATUS_BLOCK status{};
    char input[] = "abcdef";
    char output[8] = {};
    PIRP irp = IoBuildDeviceIoControlRequest(kEchoCode, device_, input, 6, output, sizeof(output),
                                             FALSE, &done, &status);
    ASSERT_NE(irp, nullptr);
    EXPECT_EQ(IoCallDriver(device_, irp), STATUS_SUCCESS);
    EXPECT_EQ(KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
    EXPECT_EQ(status.Status, STATUS_SUCCESS);
    EXPECT_EQ(status.Information, 6u);
    EXPECT_STREQ(output, "fedcba");
}

TEST_F(IoManagerTest, BuiltReadDescribesTheBufferWithAnMdl)
{
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    IO_STATUS_BLOCK status{};
    unsigned char buffer[300] = {};
    LARGE_INTEGER offset;
    offset.QuadPart = 0;
    PIRP irp =
        IoBuildSynchronousFsdRequest(IRP_MJ_READ, device_, buffer, 300, &offset, &done, &status);
    ASSERT_NE(irp, nullptr);
    IoCallDriver(device_, irp);
    KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
    EXPECT_EQ(status.Information, 300u);
    EXPECT_EQ(buffer[0], 300 & 0xFF);
    EXPECT_EQ(buffer[299], 300 & 0xFF);
}

NTSTATUS Keep(PDEVICE_OBJECT, PIRP, PVOID context)
{
    ++*static_cast<int*>(context);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

TEST_F(IoManagerTest, CompletionRoutineKeepsThePacket)
{
    PIRP irp = IoAllocateIrp(device_->StackSize, FALSE);
    PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
    stack->MajorFunction = IRP_MJ_FLUSH_BUFFERS;
    int calls = 0;
    IoSetCompletionRoutine(irp, Keep, &calls, TRUE, TRUE, TRUE);
    EXPECT_EQ(IoCallDriver(device_, irp), STATUS_INVALID_DEVICE_REQUEST);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(irp->IoStatus.Status, STATUS_INVALID_DEVICE_REQUEST);
    EXPECT_EQ(platform::kernel::IrpCompletionCount(irp), 1);
    EXPECT_EQ(platform::kernel::IrpCompletionBoost(irp), IO_NO_INCREMENT);
    IoFreeIrp(irp);
}

TEST_F(IoManagerTest, SecondCompletionStops)
{
    PIRP irp = IoAllocateIrp(1, FALSE);
    irp->IoStatus.Status = STATUS_SUCCESS;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    EXPECT_DEATH(IoCompleteRequest(irp, IO_NO_INCREMENT), "MULTIPLE_IRP_COMPLETE_REQUESTS");
    IoFreeIrp(irp);
}

TEST_F(IoManagerTest, ExclusiveDeviceAdmitsOneOpen)
{
    PFILE_OBJECT first, second;
    ASSERT_EQ(platform::kernel::OpenDeviceObject(u"\\device\\ECHO", &first), STATUS_SUCCESS);
    EXPECT_EQ(platform::kernel::OpenDeviceObject(u"\\Device\\Echo", &second), STATUS_ACCESS_DENIED);
    EXPECT_EQ(platform::kernel::OpenDeviceObject(u"\\Device\\Nothing", &second),
              STATUS_OBJECT_NAME_NOT_FOUND);
    EXPECT_EQ(platform::kernel::OpenDeviceObject(u"\\Device", &second),
              STATUS_OBJECT_TYPE_MISMATCH);
    EXPECT_EQ(platform::kernel::CloseDeviceFile(first), STATUS_SUCCESS);
    ASSERT_EQ(platform::kernel::OpenDeviceObject(u"\\Device\\Echo", &second), STATUS_SUCCESS);
    EXPECT_EQ(platform::kernel::CloseDeviceFile(second), STATUS_SUCCESS);
}

}  // namespace
