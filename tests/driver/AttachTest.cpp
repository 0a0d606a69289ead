// Attach and detach: the record checks (also of the disk's place in the file), the
// statuses of the open, forced read-only CdDvd devices, share modes against other
// openers, pool and capture failures that leave the device untouched, and each attach
// opening its file under its own sender.
#include "tests/driver/DriverHarness.h"

#include "driver/DiskDevice.h"
#include "platform/ntoskrnl/FaultInjection.h"
#include "platform/ntoskrnl/Pool.h"
#include "platform/ntoskrnl/Security.h"
#include "tests/support/TestSupport.h"

#include <ntdddisk.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace driver_test;
using platform::kernel::Fault;
using testing_support::TempDir;

constexpr ULONG kDdk = platform::kernel::PoolTag("Ddk ");
constexpr LONGLONG kDiskSize = 1 << 20;

class AttachTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(driver_.LoadStatus(), STATUS_SUCCESS);
        image_ = dir_.File("disk.img");
        testing_support::MakeZeroFile(image_, kDiskSize);
    }
    void TearDown() override
    {
        platform::kernel::ClearFaults();
        EXPECT_EQ(driver_.Unload(), STATUS_SUCCESS);
        EXPECT_EQ(platform::kernel::PoolBlocksWithTag(kDdk), 0u);
        EXPECT_EQ(platform::kernel::PoolBlocksOutstanding(), 0u);
        EXPECT_EQ(platform::kernel::LiveTokens(), 0u);
    }
    static std::u16string Fixed(unsigned n) { return DeviceName(QTD_FIXED_DEVICE_PATTERN, n); }
    static std::u16string CdDvdDevice(unsigned n)
    {
        return DeviceName(QTD_CDDVD_DEVICE_PATTERN, n);
    }
    HANDLE OpenImage(DWORD access, DWORD share)
    {
        return CreateFileA(image_.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    // The device is empty: reads fail with no media.
    static void ExpectEmpty(DeviceOpen& open)
    {
        AlignedBuffer buffer(512);
        EXPECT_EQ(open.Read(buffer.Data(), 512, 0).status, STATUS_NO_MEDIA_IN_DEVICE);
        EXPECT_FALSE(ExtensionOf(open.Device())->ImageAttached);
    }

    TempDir dir_;
    LoadedDriver driver_;
    std::string image_;
};

TEST_F(AttachTest, AttachTwiceAndAgainAfterDetach)
{
    DeviceOpen open(Fixed(0));
    MountRecord record = MakeRecord(image_, kDiskSize, ::Fixed);
    Reply first = open.Mount(record);
    EXPECT_EQ(first.returned, STATUS_PENDING);
    EXPECT_EQ(first.status, STATUS_SUCCESS);
    EXPECT_EQ(first.information, 0u);
    EXPECT_EQ(first.boost, IO_DISK_INCREMENT);
    Reply second = open.Mount(record);
    EXPECT_EQ(second.status, STATUS_INVALID_DEVICE_REQUEST);
    EXPECT_EQ(second.boost, IO_NO_INCREMENT);
    EXPECT_EQ(open.Unmount().status, STATUS_SUCCESS);
    EXPECT_EQ(open.Unmount().status, STATUS_NO_MEDIA_IN_DEVICE);
    ExpectEmpty(open);
    EXPECT_EQ(open.Mount(record).status, STATUS_SUCCESS);
    EXPECT_EQ(open.Unmount().status, STATUS_SUCCESS);
}

TEST_F(AttachTest, AttachOutlivesTheOpen)
{
    {
        DeviceOpen open(Fixed(1));
        ASSERT_EQ(open.Mount(MakeRecord(image_, kDiskSize, ::Fixed)).status, STATUS_SUCCESS);
    }
    DeviceOpen again(Fixed(1));
    EXPECT_TRUE(ExtensionOf(again.Device())->ImageAttached);
    EXPECT_EQ(again.Unmount().status, STATUS_SUCCESS);
}

TEST_F(AttachTest, RecordFieldsReachTheDevice)
{
    DeviceOpen open(Fixed(2));
    MountRecord record = MakeRecord(image_, 512 * 1000, CdDvd, false, 4096, 0x0B);
    ASSERT_EQ(open.Mount(record).status, STATUS_SUCCESS);
    DiskDeviceExtension* ext = ExtensionOf(open.Device());
    EXPECT_EQ(ext->DriveKind, CdDvd);
    EXPECT_EQ(ext->PartitionType, 0x0B);
    EXPECT_EQ(ext->DiskLength, 512 * 1000);
    EXPECT_EQ(ext->ImageOffset, 4096);
    EXPECT_FALSE(ext->ReadOnly);
    EXPECT_EQ(std::string(ext->ImagePath.Buffer, ext->ImagePath.Length), record.FileName);
    EXPECT_EQ(ext->ImagePath.Length, ext->ImagePath.MaximumLength);
    EXPECT_EQ(open.Device()->AlignmentRequirement, FILE_512_BYTE_ALIGNMENT);
    EXPECT_FALSE(open.Device()->Characteristics & FILE_READ_ONLY_DEVICE);
    EXPECT_EQ(open.Unmount().status, STATUS_SUCCESS);
    ASSERT_EQ(open.Mount(MakeRecord(image_, kDiskSize, ::Fixed, true)).status, STATUS_SUCCESS);
    EXPECT_TRUE(open.Device()->Characteristics & FILE_READ_ONLY_DEVICE);
    EXPECT_EQ(open.Unmount().status, STATUS_SUCCESS);
    EXPECT_TRUE(open.Device()->Characteristics & FILE_READ_ONLY_DEVICE) << "stays as left";
}

struct BadRecord {
    const char* what;
    ULONG inputLength;
    bool unterminated;
};

TEST_F(AttachTest, MalformedRecordsAreRefusedAtOnce)
{
    const BadRecord cases[] = {
        {"empty input", 0, false},
        {"one byte short", sizeof(MountRecord) - 1, false},
        {"no terminator in FileName", sizeof(MountRecord), true},
    };
    DeviceOpen open(Fixed(0));
    for (const BadRecord& bad : cases) {
        SCOPED_TRACE(bad.what);
        MountRecord record = MakeRecord(image_, kDiskSize, ::Fixed);
        if (bad.unterminated)
            memset(record.FileName, 'A', sizeof(record.FileName));
        Reply reply = open.Control(IOCTL_QTD_MOUNT, &record, bad.inputLength, 0);
        EXPECT_EQ(reply.returned, STATUS_INVALID_PARAMETER);
        EXPECT_EQ(reply.status, STATUS_INVALID_PARAMETER);
        EXPECT_EQ(reply.information, 0u);
        EXPECT_EQ(reply.completions, 1);
        ExpectEmpty(open);
    }
    EXPECT_EQ(platform::kernel::PoolBlocksWithTag(kDdk), 15u) << "only the device names";
    // A longer input is accepted; the bytes after the record are ignored.
    std::vector<uint8_t> longer(sizeof(MountRecord) + 64, 0xEE);
    MountRecord record = MakeRecord(image_, kDiskSize, ::Fixed);
    memcpy(longer.data(), &record, sizeof(record));
    EXPECT_EQ(
        open.Control(IOCTL_QTD_MOUNT, longer.data(), static_cast<ULONG>(longer.size()), 0).status,
        STATUS_SUCCESS);
    EXPECT_EQ(open.Unmount().status, STATUS_SUCCESS);
}

struct DiskPlacement {
    const char* what;
    LONGLONG imageOffset;
    LONGLONG diskLength;
};

// Offsets -1 and -2 mean "end of file" and "current position" to the file calls, so a
// disk placed there could have writes land outside it.
const DiskPlacement kRefusedPlacements[] = {
    {"offset -1", -1, kDiskSize},
    {"offset -2", -2, kDiskSize},
    {"most negative offset", LLONG_MIN, kDiskSize},
    {"negative length", 0, -512},
    {"length -1", 4096, -1},
    {"end past the largest offset", 512, LLONG_MAX},
    {"both at the largest", LLONG_MAX, LLONG_MAX},
};

TEST_F(AttachTest, RecordsPlacingTheDiskAtImpossibleOffsetsAreRefusedAtOnce)
{
    DeviceOpen open(Fixed(0));
    for (const DiskPlacement& placement : kRefusedPlacements) {
        SCOPED_TRACE(placement.what);
        size_t blocks = platform::kernel::PoolBlocksOutstanding();
        Reply reply = open.Mount(
            MakeRecord(image_, placement.diskLength, ::Fixed, false, placement.imageOffset));
        EXPECT_EQ(reply.returned, STATUS_INVALID_PARAMETER) << "refused before queueing";
        EXPECT_EQ(reply.status, STATUS_INVALID_PARAMETER);
        EXPECT_EQ(reply.information, 0u);
        EXPECT_EQ(reply.completions, 1);
        ExpectEmpty(open);
        EXPECT_EQ(platform::kernel::PoolBlocksOutstanding(), blocks) << "nothing allocated";
        EXPECT_EQ(ExtensionOf(open.Device())->ClientContext, nullptr) << "no context captured";
        HANDLE exclusive = OpenImage(GENERIC_READ | GENERIC_WRITE, 0);
        EXPECT_NE(exclusive, INVALID_HANDLE_VALUE) << "the image was opened";
        CloseHandle(exclusive);
        if (HasFailure())
            open.Unmount();  // a record that did attach must not spoil the next case
    }
    EXPECT_EQ(open.Mount(MakeRecord(image_, kDiskSize, ::Fixed)).status, STATUS_SUCCESS)
        << "the refusals left the device free";
    EXPECT_EQ(open.Unmount().status, STATUS_SUCCESS);
}

// The edges that stay accepted: a disk ending at the largest offset, and a zero-length
// disk, which attaches and then refuses every write.
TEST_F(AttachTest, DisksUpToTheLargestOffsetAndEmptyDisksAttach)
{
    const DiskPlacement accepted[] = {
        {"end at the largest offset", 4096, LLONG_MAX - 4096},
        {"zero length", 0, 0},
    };
    DeviceOpen open(Fixed(0));
    AlignedBuffer buffer(512);
    for (const DiskPlacement& placement : accepted) {
        SCOPED_TRACE(placement.what);
        MountRecord record =
            MakeRecord(image_, placement.diskLength, ::Fixed, false, placement.imageOffset);
        ASSERT_EQ(open.Mount(record).status, STATUS_SUCCESS);
        Reply reply =
            open.Control(IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, sizeof(GET_LENGTH_INFORMATION));
        ASSERT_EQ(reply.status, STATUS_SUCCESS);
        GET_LENGTH_INFORMATION length;
        memcpy(&length, reply.output.data(), sizeof(length));
        EXPECT_EQ(length.Length.QuadPart, placement.diskLength);
        EXPECT_EQ(open.Write(buffer.Data(), 512, 0).status,
                  placement.diskLength ? STATUS_SUCCESS : STATUS_INVALID_PARAMETER);
        EXPECT_EQ(open.Unmount().status, STATUS_SUCCESS);
    }
}

TEST_F(AttachTest, OpenFailuresGiveTheOpenStatus)
{
    mkdir(dir_.File("folder").c_str(), 0755);
    struct {
        const char* what;
        std::string path;
        NTSTATUS status;
    } cases[] = {
        {"missing file", dir_.File("missing.img"), STATUS_OBJECT_NAME_NOT_FOUND},
        {"missing folder", dir_.File("nowhere/disk.img"), STATUS_OBJECT_PATH_NOT_FOUND},
        {"a folder", dir_.File("folder"), STATUS_FILE_IS_A_DIRECTORY},
    };
    DeviceOpen open(Fixed(3));
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.what);
        Reply reply = open.Mount(MakeRecord(failure.path, kDiskSize, ::Fixed));
        EXPECT_EQ(reply.status, failure.status);
        EXPECT_EQ(reply.information, 0u);
        EXPECT_EQ(reply.boost, IO_NO_INCREMENT);
        ExpectEmpty(open);
    }
    MountRecord bad;
    memset(&bad, 0, sizeof(bad));
    strcpy(bad.FileName, "\\??\\Q:\\no-such-drive.img");
    EXPECT_EQ(open.Mount(bad).status, STATUS_OBJECT_PATH_NOT_FOUND);
    memset(bad.FileName, 0, sizeof(bad.FileName));
    EXPECT_EQ(open.Mount(bad).status, STATUS_OBJECT_NAME_INVALID) << "an empty name";
    ExpectEmpty(open);
    EXPECT_EQ(open.Mount(MakeRecord(image_, kDiskSize, ::Fixed)).status, STATUS_SUCCESS)
        << "a failed attach leaves the device ready for the next";
    EXPECT_EQ(open.Unmount().status, STATUS_SUCCESS);
}

TEST_F(AttachTest, NameIsMatchedWithoutCase)
{
    DeviceOpen open(Fixed(0));
    MountRecord record = MakeRecord(image_, kDiskSize, ::Fixed);
    for (char* c = strrchr(record.FileName, '\\'); *c; ++c)
        *c = static_cast<char>(toupper(*c));
    EXPECT_EQ(open.Mount(record).status, STATUS_SUCCESS);
    EXPECT_EQ(open.Unmount().status, STATUS_SUCCESS);
}

TEST_F(AttachTest, CdDvdIsAlwaysReadOnly)
{
    DeviceOpen open(CdDvdDevice(0));
    ASSERT_EQ(open.Mount(MakeRecord(image_, kDiskSize, CdDvd, false)).status, STATUS_SUCCESS);
    EXPECT_TRUE(ExtensionOf(open.Device())->ReadOnly);
    EXPECT_TRUE(open.Device()->Characteristics & FILE_READ_ONLY_DEVICE);
    EXPECT_EQ(open.Control(IOCTL_DISK_IS_WRITABLE).status, STATUS_MEDIA_WRITE_PROTECTED);
    AlignedBuffer buffer(2048);
    EXPECT_EQ(open.Write(buffer.Data(), 2048, 0).status, STATUS_ACCESS_DENIED)
        << "the file is open for reading only";
    HANDLE reader = OpenImage(GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);
    EXPECT_EQ(open.Unmount().status, STATUS_SUCCESS);
}

TEST_F(AttachTest, ReadWriteAttachSharesNothing)
{
    DeviceOpen open(Fixed(0));
    ASSERT_EQ(open.Mount(MakeRecord(image_, kDiskSize, ::Fixed)).status, STATUS_SUCCESS);
    HANDLE other = OpenImage(GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    DeviceOpen second(Fixed(1));
    EXPECT_EQ(second.Mount(MakeRecord(image_, kDiskSize, ::Fixed, true)).status,
              STATUS_SHARING_VIOLATION);
    EXPECT_EQ(open.Unmount().status, STATUS_SUCCESS);
    other = OpenImage(GENERIC_READ | GENERIC_WRITE, 0);
    EXPECT_NE(other, INVALID_HANDLE_VALUE) << "detach closed the file";
    CloseHandle(other);
}

TEST_F(AttachTest, ReadOnlyAttachAdmitsReadersAndASecondReadOnlyAttach)
{
    DeviceOpen first(Fixed(0));
    DeviceOpen second(Fixed(4));
    ASSERT_EQ(first.Mount(MakeRecord(image_, kDiskSize, ::Fixed, true)).status, STATUS_SUCCESS);
    HANDLE reader = OpenImage(GENERIC_READ, FILE_SHARE_READ);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);
    HANDLE writer = OpenImage(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(second.Mount(MakeRecord(image_, kDiskSize, ::Fixed, true)).status, STATUS_SUCCESS);
    DeviceOpen third(Fixed(2));
    EXPECT_EQ(third.Mount(MakeRecord(image_, kDiskSize, ::Fixed, false)).status,
              STATUS_SHARING_VIOLATION);
    EXPECT_EQ(first.Unmount().status, STATUS_SUCCESS);
    EXPECT_EQ(second.Unmount().status, STATUS_SUCCESS);
}

TEST_F(AttachTest, FileOpenForWritingElsewhereFailsTheAttach)
{
    HANDLE writer = OpenImage(GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    DeviceOpen open(Fixed(0));
    for (bool readOnly : {false, true}) {
        Reply reply = open.Mount(MakeRecord(image_, kDiskSize, ::Fixed, readOnly));
        EXPECT_EQ(reply.status, STATUS_SHARING_VIOLATION);
        ExpectEmpty(open);
    }
    CloseHandle(writer);
    EXPECT_EQ(open.Mount(MakeRecord(image_, kDiskSize, ::Fixed)).status, STATUS_SUCCESS);
    EXPECT_EQ(open.Unmount().status, STATUS_SUCCESS);
}

struct ResourceFailure {
    const char* what;
    Fault fault;
    unsigned skip;
    NTSTATUS status;
};

// The attach's allocations in order: the sender's context record (dispatch), the Unicode
// name for the open and, once the file is open, the image path copy (worker).
const ResourceFailure kResourceFailures[] = {
    {"context record", Fault::PoolAllocation, 0, STATUS_INSUFFICIENT_RESOURCES},
    {"unicode name", Fault::PoolAllocation, 1, STATUS_NO_MEMORY},
    {"image path, after the open", Fault::PoolAllocation, 2, STATUS_INSUFFICIENT_RESOURCES},
    {"context capture", Fault::CaptureSecurity, 0, STATUS_NO_MEMORY},
    {"alignment query", Fault::QueryFile, 0, STATUS_INVALID_DEVICE_REQUEST},
};

TEST_F(AttachTest, ResourceFailuresLeaveTheDeviceUntouched)
{
    DeviceOpen open(Fixed(0));
    // A first attach and detach, so the device's ClientContext exists and is reused.
    ASSERT_EQ(open.Mount(MakeRecord(image_, kDiskSize, ::Fixed)).status, STATUS_SUCCESS);
    ASSERT_EQ(open.Unmount().status, STATUS_SUCCESS);
    for (const ResourceFailure& failure : kResourceFailures) {
        SCOPED_TRACE(failure.what);
        size_t blocks = platform::kernel::PoolBlocksOutstanding();
        size_t tokens = platform::kernel::LiveTokens();
        platform::kernel::InjectFault(failure.fault, failure.skip);
        Reply reply = open.Mount(MakeRecord(image_, 4096, Floppy, true, 512, 7));
        platform::kernel::ClearFaults();
        EXPECT_EQ(reply.status, failure.status);
        EXPECT_EQ(reply.completions, 1);
        ExpectEmpty(open);
        EXPECT_EQ(ExtensionOf(open.Device())->DriveKind, ::Fixed) << "no field was set";
        EXPECT_EQ(platform::kernel::PoolBlocksOutstanding(), blocks);
        EXPECT_EQ(platform::kernel::LiveTokens(), tokens)
            << "the sender's context replaced the device's, nothing more and nothing less";
        HANDLE exclusive = OpenImage(GENERIC_READ | GENERIC_WRITE, 0);
        EXPECT_NE(exclusive, INVALID_HANDLE_VALUE) << "the failed attach left the file open";
        CloseHandle(exclusive);
    }
    EXPECT_EQ(open.Mount(MakeRecord(image_, kDiskSize, ::Fixed)).status, STATUS_SUCCESS);
    EXPECT_EQ(open.Unmount().status, STATUS_SUCCESS);
}

TEST_F(AttachTest, BackToBackAttachesFromOneSender)
{
    DeviceOpen open(Fixed(0));
    MountRecord record = MakeRecord(image_, kDiskSize, ::Fixed);
    for (int round = 0; round < 20; ++round) {
        auto first = open.StartControl(IOCTL_QTD_MOUNT, &record, sizeof(record), 0);
        auto second = open.StartControl(IOCTL_QTD_MOUNT, &record, sizeof(record), 0);
        EXPECT_EQ(first->Wait().status, STATUS_SUCCESS);
        EXPECT_EQ(second->Wait().status, STATUS_INVALID_DEVICE_REQUEST);
        EXPECT_EQ(open.Unmount().status, STATUS_SUCCESS);
    }
}

// A sender without rights to the file and one with them attach back to back: each
// open happens under its own sender, so the first fails and the second succeeds.
TEST_F(AttachTest, EachAttachOpensUnderItsOwnSender)
{
    if (!platform::kernel::CanSwitchIdentity())
        GTEST_SKIP() << "the process cannot switch its threads' file-system identity";
    chmod(image_.c_str(), 0600);
    PACCESS_TOKEN nobody = platform::kernel::CreateUserToken(65534, 65534);
    DeviceOpen open(Fixed(0));
    MountRecord record = MakeRecord(image_, kDiskSize, ::Fixed);
    for (int round = 0; round < 20; ++round) {
        std::unique_ptr<PendingRequest> unprivileged;
        std::thread sender([&] {
            PsImpersonateClient(PsGetCurrentThread(), nobody, FALSE, FALSE, SecurityImpersonation);
            unprivileged = open.StartControl(IOCTL_QTD_MOUNT, &record, sizeof(record), 0);
            PsRevertToSelf();
        });
        sender.join();
        auto privileged = open.StartControl(IOCTL_QTD_MOUNT, &record, sizeof(record), 0);
        EXPECT_EQ(unprivileged->Wait().status, STATUS_ACCESS_DENIED);
        EXPECT_EQ(privileged->Wait().status, STATUS_SUCCESS);
        EXPECT_EQ(open.Unmount().status, STATUS_SUCCESS);
    }
    PsDereferenceImpersonationToken(nobody);
}

}  // namespace
