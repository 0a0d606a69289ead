// Driver start-up and unload: the fifteen devices with their names, types and
// characteristics, creation failures, workers that cannot be referenced, empty
// devices, and unload (images detached, nothing left in pool, requests racing it).
#include "tests/driver/DriverHarness.h"

#include "driver/DiskDevice.h"
#include "platform/ntoskrnl/FaultInjection.h"
#include "platform/ntoskrnl/ObjectNamespace.h"
#include "platform/ntoskrnl/Pool.h"
#include "platform/ntoskrnl/Security.h"
#include "tests/support/TestSupport.h"

#include <gmock/gmock.h>

#include <ntdddisk.h>
#include <ntddstor.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace driver_test;
using platform::kernel::Fault;
using testing_support::TempDir;

constexpr ULONG kDdk = platform::kernel::PoolTag("Ddk ");

struct ExpectedDevice {
    const char16_t* name;
    DEVICE_TYPE type;
    ULONG characteristics;
    ULONG number;
    BOOLEAN readOnly;
};

const ExpectedDevice kDeviceSet[] = {
    {u"Fixed0", FILE_DEVICE_DISK, 0, 0, FALSE},
    {u"Fixed1", FILE_DEVICE_DISK, 0, 1, FALSE},
    {u"Fixed2", FILE_DEVICE_DISK, 0, 2, FALSE},
    {u"Fixed3", FILE_DEVICE_DISK, 0, 3, FALSE},
    {u"Fixed4", FILE_DEVICE_DISK, 0, 4, FALSE},
    {u"Floppy0", FILE_DEVICE_DISK, FILE_REMOVABLE_MEDIA | FILE_FLOPPY_DISKETTE, 0, FALSE},
    {u"Floppy1", FILE_DEVICE_DISK, FILE_REMOVABLE_MEDIA | FILE_FLOPPY_DISKETTE, 1, FALSE},
    {u"Floppy2", FILE_DEVICE_DISK, FILE_REMOVABLE_MEDIA | FILE_FLOPPY_DISKETTE, 2, FALSE},
    {u"Floppy3", FILE_DEVICE_DISK, FILE_REMOVABLE_MEDIA | FILE_FLOPPY_DISKETTE, 3, FALSE},
    {u"Floppy4", FILE_DEVICE_DISK, FILE_REMOVABLE_MEDIA | FILE_FLOPPY_DISKETTE, 4, FALSE},
    {u"CdDvd0", FILE_DEVICE_CD_ROM, FILE_READ_ONLY_DEVICE, 0, TRUE},
    {u"CdDvd1", FILE_DEVICE_CD_ROM, FILE_READ_ONLY_DEVICE, 1, TRUE},
    {u"CdDvd2", FILE_DEVICE_CD_ROM, FILE_READ_ONLY_DEVICE, 2, TRUE},
    {u"CdDvd3", FILE_DEVICE_CD_ROM, FILE_READ_ONLY_DEVICE, 3, TRUE},
    {u"CdDvd4", FILE_DEVICE_CD_ROM, FILE_READ_ONLY_DEVICE, 4, TRUE},
};

std::u16string FullName(const char16_t* name)
{
    return std::u16string(u"\\Device\\Tessaly\\") + name;
}

std::vector<std::u16string> CreationOrder(PDRIVER_OBJECT driver)
{
    // The I/O manager links each new device at the head of the driver's list.
    std::vector<std::u16string> names;
    for (PDEVICE_OBJECT device = driver->DeviceObject; device; device = device->NextDevice)
        names.insert(names.begin(), platform::kernel::ToU16(&ExtensionOf(device)->DeviceName));
    return names;
}

class DeviceSetTest : public testing::Test {
protected:
    void TearDown() override
    {
        platform::kernel::ClearFaults();
        EXPECT_EQ(platform::kernel::PoolBlocksWithTag(kDdk), 0u) << "pool blocks left";
        EXPECT_FALSE(platform::kernel::NameExists(QTD_DEVICE_DIRECTORY_W));
        EXPECT_EQ(platform::kernel::LiveTokens(), 0u);
    }
};

TEST_F(DeviceSetTest, CreatesFifteenDevicesInOrder)
{
    LoadedDriver driver;
    ASSERT_EQ(driver.LoadStatus(), STATUS_SUCCESS);
    std::vector<std::u16string> expectedOrder;
    for (const ExpectedDevice& expected : kDeviceSet)
        expectedOrder.push_back(FullName(expected.name));
    EXPECT_EQ(CreationOrder(driver.Driver()), expectedOrder);
    EXPECT_EQ(platform::kernel::ListDirectory(QTD_DEVICE_DIRECTORY_W).size(), 15u);

    for (const ExpectedDevice& expected : kDeviceSet) {
        SCOPED_TRACE(platform::kernel::ToUtf8(expected.name));
        DeviceOpen open(FullName(expected.name));
        ASSERT_EQ(open.OpenStatus(), STATUS_SUCCESS);
        PDEVICE_OBJECT device = open.Device();
        DiskDeviceExtension* ext = ExtensionOf(device);
        EXPECT_EQ(device->DeviceType, expected.type);
        EXPECT_EQ(device->Characteristics, expected.characteristics);
        EXPECT_TRUE(device->Flags & DO_DIRECT_IO);
        EXPECT_FALSE(device->Flags & DO_DEVICE_INITIALIZING);
        EXPECT_FALSE(device->Flags & DO_EXCLUSIVE);
        EXPECT_EQ(ext->DeviceNumber, expected.number);
        EXPECT_EQ(ext->ReadOnly, expected.readOnly);
        EXPECT_FALSE(ext->ImageAttached);
        EXPECT_EQ(ext->DeviceName.Length, ext->DeviceName.MaximumLength);
        EXPECT_EQ(platform::kernel::ToU16(&ext->DeviceName), FullName(expected.name));
    }
}

TEST_F(DeviceSetTest, WorkersRunAtRealTimePriority)
{
    LoadedDriver driver;
    ASSERT_EQ(driver.LoadStatus(), STATUS_SUCCESS);
    for (PDEVICE_OBJECT device = driver.Driver()->DeviceObject; device;
         device = device->NextDevice) {
        auto* thread = static_cast<PKTHREAD>(ExtensionOf(device)->WorkerThread);
        for (int tries = 0; tries < 1000 && KeQueryPriorityThread(thread) != LOW_REALTIME_PRIORITY;
             ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(KeQueryPriorityThread(thread), LOW_REALTIME_PRIORITY);
    }
}

struct CreationFailure {
    const char* what;
    Fault fault;
    unsigned skip;
    NTSTATUS loadStatus;
    size_t devices;
};

const CreationFailure kCreationFailures[] = {
    {"third floppy device", Fault::CreateDevice, 7, STATUS_SUCCESS, 7},
    {"first device", Fault::CreateDevice, 0, STATUS_INSUFFICIENT_RESOURCES, 0},
    {"last device", Fault::CreateDevice, 14, STATUS_SUCCESS, 14},
    {"name copy of the second device", Fault::PoolAllocation, 1, STATUS_SUCCESS, 1},
    {"worker of the fourth device", Fault::CreateThread, 3, STATUS_SUCCESS, 3},
    {"worker reference of the third device", Fault::ReferenceObject, 2, STATUS_SUCCESS, 2},
    {"worker reference of the first device", Fault::ReferenceObject, 0, STATUS_INVALID_HANDLE, 0},
};

TEST_F(DeviceSetTest, FirstCreationFailureEndsTheSet)
{
    for (const CreationFailure& failure : kCreationFailures) {
        SCOPED_TRACE(failure.what);
        platform::kernel::InjectFault(failure.fault, failure.skip);
        LoadedDriver driver;
        platform::kernel::ClearFaults();
        ASSERT_EQ(driver.LoadStatus(), failure.loadStatus);
        auto entries = platform::kernel::ListDirectory(QTD_DEVICE_DIRECTORY_W);
        EXPECT_EQ(entries.size(), failure.devices);
        if (failure.devices == 0) {
            EXPECT_FALSE(platform::kernel::NameExists(QTD_DEVICE_DIRECTORY_W));
            continue;
        }
        std::vector<std::u16string> expectedOrder;
        for (size_t i = 0; i < failure.devices; ++i)
            expectedOrder.push_back(FullName(kDeviceSet[i].name));
        EXPECT_EQ(CreationOrder(driver.Driver()), expectedOrder);
        // The surviving devices work.
        DeviceOpen open(expectedOrder.back());
        EXPECT_EQ(open.OpenStatus(), STATUS_SUCCESS);
        EXPECT_EQ(open.Unmount().status, STATUS_NO_MEDIA_IN_DEVICE);
    }
}

TEST_F(DeviceSetTest, ExistingDirectoryFailsTheStart)
{
    UNICODE_STRING name;
    RtlInitUnicodeString(&name, QTD_DEVICE_DIRECTORY_W);
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &name, 0, nullptr, nullptr);
    HANDLE squatter;
    ASSERT_EQ(ZwCreateDirectoryObject(&squatter, DIRECTORY_ALL_ACCESS, &attributes),
              STATUS_SUCCESS);
    {
        LoadedDriver driver;
        EXPECT_EQ(driver.LoadStatus(), STATUS_OBJECT_NAME_COLLISION);
    }
    ZwClose(squatter);
}

TEST_F(DeviceSetTest, EmptyDeviceOpensAndCloses)
{
    LoadedDriver driver;
    ASSERT_EQ(driver.LoadStatus(), STATUS_SUCCESS);
    for (const ExpectedDevice& expected : kDeviceSet) {
        DeviceOpen open(FullName(expected.name));
        EXPECT_EQ(open.OpenStatus(), STATUS_SUCCESS);
        EXPECT_EQ(open.Close(), STATUS_SUCCESS);
    }
}

TEST_F(DeviceSetTest, EmptyDeviceAnswersNoMediaToAllButAttach)
{
    const ULONG codes[] = {static_cast<ULONG>(IOCTL_QTD_UNMOUNT),
                           IOCTL_DISK_GET_DRIVE_GEOMETRY,
                           IOCTL_DISK_GET_LENGTH_INFO,
                           IOCTL_DISK_IS_WRITABLE,
                           IOCTL_DISK_GET_PARTITION_INFO,
                           IOCTL_DISK_GET_DRIVE_LAYOUT_EX,
                           IOCTL_STORAGE_GET_DEVICE_NUMBER,
                           IOCTL_STORAGE_CHECK_VERIFY,
                           IOCTL_DISK_EJECT_MEDIA,
                           0x12345678,
                           0};
    LoadedDriver driver;
    ASSERT_EQ(driver.LoadStatus(), STATUS_SUCCESS);
    for (const char16_t* name : {u"Fixed0", u"Floppy2", u"CdDvd4"}) {
        DeviceOpen open(FullName(name));
        for (ULONG code : codes) {
            SCOPED_TRACE(code);
            Reply reply = open.Control(code, nullptr, 0, 64);
            EXPECT_EQ(reply.returned, STATUS_NO_MEDIA_IN_DEVICE);
            EXPECT_EQ(reply.status, STATUS_NO_MEDIA_IN_DEVICE);
            EXPECT_EQ(reply.information, 0u);
            EXPECT_EQ(reply.completions, 1);
            EXPECT_EQ(reply.boost, IO_NO_INCREMENT);
        }
        AlignedBuffer buffer(4096);
        for (Reply reply : {open.Read(buffer.Data(), 4096, 0), open.Write(buffer.Data(), 512, 0),
                            open.Read(buffer.Data(), 0, 0)}) {
            EXPECT_EQ(reply.returned, STATUS_NO_MEDIA_IN_DEVICE);
            EXPECT_EQ(reply.status, STATUS_NO_MEDIA_IN_DEVICE);
            EXPECT_EQ(reply.information, 0u);
            EXPECT_EQ(reply.completions, 1);
        }
    }
}

TEST_F(DeviceSetTest, UnhandledMajorFunctionsAreInvalidRequests)
{
    LoadedDriver driver;
    ASSERT_EQ(driver.LoadStatus(), STATUS_SUCCESS);
    DeviceOpen open(FullName(u"Fixed0"));
    Reply reply = open.StartTransfer(IRP_MJ_FLUSH_BUFFERS, nullptr, 0, 0)->Wait();
    EXPECT_EQ(reply.status, STATUS_INVALID_DEVICE_REQUEST);
    EXPECT_EQ(reply.completions, 1);
}

TEST_F(DeviceSetTest, UnloadDetachesImagesAndFreesEverything)
{
    TempDir dir;
    const char16_t* devices[] = {u"Fixed0", u"Floppy1", u"CdDvd2"};
    {
        LoadedDriver driver;
        ASSERT_EQ(driver.LoadStatus(), STATUS_SUCCESS);
        for (const char16_t* name : devices) {
            std::string file = dir.File(platform::kernel::ToUtf8(name) + ".img");
            testing_support::MakeZeroFile(file, 1 << 20);
            DeviceOpen open(FullName(name));
            ASSERT_EQ(open.Mount(MakeRecord(file, 1 << 20, Fixed)).status, STATUS_SUCCESS);
        }
        EXPECT_GT(platform::kernel::PoolBlocksWithTag(kDdk), 15u);
        EXPECT_EQ(driver.Unload(), STATUS_SUCCESS);
    }
    for (const char16_t* name : devices) {
        std::string file = dir.File(platform::kernel::ToUtf8(name) + ".img");
        HANDLE exclusive = CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(exclusive, INVALID_HANDLE_VALUE) << file << " is still open after unload";
        CloseHandle(exclusive);
    }
}

// Senders keep opening devices and sending requests while the driver unloads: opens
// are refused once the unload is pending, and the unload waits for the open ones.
TEST_F(DeviceSetTest, RequestsRacingAnUnload)
{
    TempDir dir;
    testing_support::MakeZeroFile(dir.File("disk.img"), 1 << 20);
    LoadedDriver driver;
    ASSERT_EQ(driver.LoadStatus(), STATUS_SUCCESS);
    {
        DeviceOpen open(FullName(u"Fixed1"));
        ASSERT_EQ(open.Mount(MakeRecord(dir.File("disk.img"), 1 << 20, Fixed)).status,
                  STATUS_SUCCESS);
    }
    std::atomic<int> completed{0};
    std::atomic<bool> refused{false};
    std::vector<std::thread> senders;
    for (int sender = 0; sender < 4; ++sender) {
        senders.emplace_back([&, sender] {
            AlignedBuffer buffer(4096);
            while (!refused.load()) {
                DeviceOpen open(FullName(sender % 2 ? u"Fixed1" : u"Floppy0"));
                if (open.OpenStatus() != STATUS_SUCCESS) {
                    // Refused while the unload runs, or not found once it is over.
                    EXPECT_THAT(open.OpenStatus(), testing::AnyOf(STATUS_DELETE_PENDING,
                                                                  STATUS_OBJECT_NAME_NOT_FOUND));
                    refused.store(true);
                    break;
                }
                for (Reply reply : {open.Read(buffer.Data(), 4096, 0),
                                    open.Control(IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, 8),
                                    open.Control(0xDEAD, nullptr, 0, 0)}) {
                    EXPECT_EQ(reply.completions, 1);
                    ++completed;
                }
            }
        });
    }
    while (completed.load() < 40)
        std::this_thread::yield();
    EXPECT_EQ(driver.Unload(), STATUS_SUCCESS);
    refused.store(true);
    for (std::thread& sender : senders)
        sender.join();
    EXPECT_FALSE(platform::kernel::NameExists(FullName(u"Fixed1")));
}

}  // namespace
