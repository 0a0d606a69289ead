// Reads and writes through the worker: the bad-sector marker rule, zero-length
// transfers, the write bounds with a partition offset, reads past the file's end, a
// misaligned image offset, mapping and bounce-buffer failures, boosts, and arrival
// order across concurrent senders.
#include "tests/driver/DriverHarness.h"

#include "platform/ntoskrnl/FaultInjection.h"
#include "platform/ntoskrnl/Pool.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace driver_test;
using platform::kernel::Fault;
using testing_support::TempDir;

constexpr ULONG kDdk = platform::kernel::PoolTag("Ddk ");
const char kMarker[] = "BAD SECTOR DUMMY BLOCK";  // with its zero byte: 23 bytes

class RequestQueueTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(driver_.LoadStatus(), STATUS_SUCCESS); }
    void TearDown() override
    {
        platform::kernel::ClearFaults();
        EXPECT_EQ(driver_.Unload(), STATUS_SUCCESS);
        EXPECT_EQ(platform::kernel::PoolBlocksWithTag(kDdk), 0u);
    }
    // An image of the given size whose every byte is its offset's low byte.
    std::string PatternImage(const char* name, size_t size)
    {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + i / 512);
        std::string path = dir_.File(name);
        testing_support::WriteTestFile(path, bytes);
        return path;
    }
    void PutMarker(const std::string& path, size_t offset, char after)
    {
        std::vector<uint8_t> bytes = testing_support::ReadWholeFile(path);
        memcpy(bytes.data() + offset, kMarker, sizeof(kMarker));
        bytes[offset + sizeof(kMarker)] = static_cast<uint8_t>(after);
        testing_support::WriteTestFile(path, bytes);
    }
    static std::u16string Fixed0() { return DeviceName(QTD_FIXED_DEVICE_PATTERN, 0); }

    TempDir dir_;
    LoadedDriver driver_;
};

struct MarkerCase {
    const char* what;
    const char* pattern;  // device
    size_t markerOffset;
    char byteAfterMarker;
    bool corruptsMarker;  // the marker's zero byte replaced
    NTSTATUS status;
};

const MarkerCase kMarkerCases[] = {
    {"third block of a 4096-byte read", QTD_FIXED_DEVICE_PATTERN, 1024, 'x', false,
     STATUS_UNRECOGNIZED_MEDIA},
    {"first block", QTD_FIXED_DEVICE_PATTERN, 0, 0, false, STATUS_UNRECOGNIZED_MEDIA},
    {"last block", QTD_FIXED_DEVICE_PATTERN, 3584, 0, false, STATUS_UNRECOGNIZED_MEDIA},
    {"not at a 512-byte step", QTD_FIXED_DEVICE_PATTERN, 1024 + 100, 0, false, STATUS_SUCCESS},
    {"at a 256-byte step", QTD_FIXED_DEVICE_PATTERN, 256, 0, false, STATUS_SUCCESS},
    {"without its zero byte", QTD_FIXED_DEVICE_PATTERN, 1024, 0, true, STATUS_SUCCESS},
    {"CdDvd, 512-byte step inside a 2048-byte sector", QTD_CDDVD_DEVICE_PATTERN, 512, 0, false,
     STATUS_UNRECOGNIZED_MEDIA},
    {"CdDvd, 2048-byte step", QTD_CDDVD_DEVICE_PATTERN, 2048, 0, false, STATUS_UNRECOGNIZED_MEDIA},
    {"floppy, off the step", QTD_FLOPPY_DEVICE_PATTERN, 513, 0, false, STATUS_SUCCESS},
};

TEST_F(RequestQueueTest, BadSectorMarkerRule)
{
    for (const MarkerCase& marker : kMarkerCases) {
        SCOPED_TRACE(marker.what);
        std::string path = PatternImage("marked.img", 65536);
        PutMarker(path, 8192 + marker.markerOffset, marker.byteAfterMarker);
        std::vector<uint8_t> expected = testing_support::ReadWholeFile(path);
        if (marker.corruptsMarker) {
            expected[8192 + marker.markerOffset + sizeof(kMarker) - 1] = 'Z';
            testing_support::WriteTestFile(path, expected);
        }
        DeviceOpen open(DeviceName(marker.pattern, 1));
        ASSERT_EQ(open.Mount(MakeRecord(path, 65536, Fixed, true)).status, STATUS_SUCCESS);
        AlignedBuffer buffer(4096);
        Reply reply = open.Read(buffer.Data(), 4096, 8192);
        EXPECT_EQ(reply.status, marker.status);
        if (marker.status == STATUS_SUCCESS) {
            EXPECT_EQ(reply.information, 4096u);
            EXPECT_EQ(memcmp(buffer.Data(), expected.data() + 8192, 4096), 0);
            EXPECT_EQ(reply.boost, IO_DISK_INCREMENT);
        } else {
            EXPECT_EQ(reply.information, 0u);
            EXPECT_EQ(std::count(buffer.Data(), buffer.Data() + 4096, 0), 4096)
                << "the caller's buffer received data";
            EXPECT_EQ(reply.boost, IO_NO_INCREMENT);
        }
        // The next request is carried out normally.
        Reply next = open.Read(buffer.Data(), 512, 0);
        EXPECT_EQ(next.status, STATUS_SUCCESS);
        EXPECT_EQ(memcmp(buffer.Data(), expected.data(), 512), 0);
        EXPECT_EQ(open.Unmount().status, STATUS_SUCCESS);
    }
}

TEST_F(RequestQueueTest, ZeroLengthTransfersSucceedAtOnceAnywhere)
{
    std::string path = PatternImage("disk.img", 8192);
    DeviceOpen open(Fixed0());
    ASSERT_EQ(open.Mount(MakeRecord(path, 8192, Fixed)).status, STATUS_SUCCESS);
    AlignedBuffer buffer(512);
    for (LONGLONG offset : {0LL, 8192LL, 1LL << 40, 3LL}) {
        for (UCHAR major : {UCHAR(IRP_MJ_READ), UCHAR(IRP_MJ_WRITE)}) {
            Reply reply = open.StartTransfer(major, buffer.Data(), 0, offset)->Wait();
            EXPECT_EQ(reply.returned, STATUS_SUCCESS) << "completed without queueing";
            EXPECT_EQ(reply.status, STATUS_SUCCESS);
            EXPECT_EQ(reply.information, 0u);
            EXPECT_EQ(reply.completions, 1);
            EXPECT_EQ(reply.boost, IO_NO_INCREMENT);
        }
    }
    EXPECT_EQ(testing_support::ReadWholeFile(path).size(), 8192u);
    EXPECT_EQ(open.Unmount().status, STATUS_SUCCESS);
}

TEST_F(RequestQueueTest, WritesStayWithinThePartition)
{
    constexpr LONGLONG kOffset = 65536, kLength = 262144, kFile = kOffset + kLength + 65536;
    std::string path = PatternImage("partitioned.img", kFile);
    const std::vector<uint8_t> original = testing_support::ReadWholeFile(path);
    DeviceOpen open(Fixed0());
    ASSERT_EQ(open.Mount(MakeRecord(path, kLength, Fixed, false, kOffset, 0x07)).status,
              STATUS_SUCCESS);
    AlignedBuffer data(1024);
    memset(data.Data(), 0xC3, 1024);
    struct {
        LONGLONG offset;
        ULONG length;
        NTSTATUS status;
    } writes[] = {
        {kLength - 512, 512, STATUS_SUCCESS},             // the last sector
        {kLength - 1024, 1024, STATUS_SUCCESS},           // ends exactly at DiskLength
        {kLength - 512, 1024, STATUS_INVALID_PARAMETER},  // ends beyond it
        {kLength, 512, STATUS_INVALID_PARAMETER},
        {-512, 512, STATUS_INVALID_PARAMETER},  // before the disk
        {0x7FFFFFFFFFFFFE00LL, 512, STATUS_INVALID_PARAMETER},
    };
    std::vector<uint8_t> expected = original;
    for (const auto& write : writes) {
        SCOPED_TRACE(write.offset);
        Reply reply = open.Write(data.Data(), write.length, write.offset);
        EXPECT_EQ(reply.status, write.status);
        if (write.status == STATUS_SUCCESS) {
            EXPECT_EQ(reply.information, write.length);
            memset(expected.data() + kOffset + write.offset, 0xC3, write.length);
        } else {
            EXPECT_EQ(reply.information, 0u);
        }
        EXPECT_EQ(testing_support::ReadWholeFile(path), expected);
    }
    EXPECT_EQ(open.Unmount().status, STATUS_SUCCESS);
}

TEST_F(RequestQueueTest, ReadsAreNotBoundedByTheDiskLength)
{
    std::string path = PatternImage("short.img", 8192);
    const std::vector<uint8_t> original = testing_support::ReadWholeFile(path);
    DeviceOpen open(Fixed0());
    ASSERT_EQ(open.Mount(MakeRecord(path, 4096, Fixed)).status, STATUS_SUCCESS);
    AlignedBuffer buffer(4096);
    Reply beyondDisk = open.Read(buffer.Data(), 4096, 4096);
    EXPECT_EQ(beyondDisk.status, STATUS_SUCCESS) << "the file's bytes beyond DiskLength";
    EXPECT_EQ(memcmp(buffer.Data(), original.data() + 4096, 4096), 0);
    Reply atEnd = open.Read(buffer.Data(), 512, 8192);
    EXPECT_EQ(atEnd.status, STATUS_END_OF_FILE);
    EXPECT_EQ(atEnd.information, 0u);
    EXPECT_EQ(open.Unmount().status, STATUS_SUCCESS);

    ASSERT_EQ(open.Mount(MakeRecord(path, 1 << 20, Fixed)).status, STATUS_SUCCESS);
    Reply crossing = open.Read(buffer.Data(), 4096, 6144);
    EXPECT_EQ(crossing.status, STATUS_SUCCESS);
    EXPECT_EQ(crossing.information, 2048u);
    EXPECT_EQ(memcmp(buffer.Data(), original.data() + 6144, 2048), 0);
    memset(buffer.Data(), 0x5A, 512);
    EXPECT_EQ(open.Write(buffer.Data(), 512, 65536).status, STATUS_SUCCESS);
    EXPECT_EQ(testing_support::ReadWholeFile(path).size(), 65536u + 512)
        << "the write lengthened the file";
    EXPECT_EQ(open.Unmount().status, STATUS_SUCCESS);
}

TEST_F(RequestQueueTest, MisalignedImageOffsetFailsEveryTransfer)
{
    std::string path = PatternImage("odd.img", 65536);
    DeviceOpen open(Fixed0());
    ASSERT_EQ(open.Mount(MakeRecord(path, 32768, Fixed, false, 100)).status, STATUS_SUCCESS);
    AlignedBuffer buffer(512);
    EXPECT_EQ(open.Read(buffer.Data(), 512, 0).status, STATUS_INVALID_PARAMETER);
    EXPECT_EQ(open.Write(buffer.Data(), 512, 512).status, STATUS_INVALID_PARAMETER);
    EXPECT_EQ(open.Unmount().status, STATUS_SUCCESS);
}

TEST_F(RequestQueueTest, ReadOnlyAttachRefusesWritesAtTheFile)
{
    std::string path = PatternImage("ro.img", 8192);
    DeviceOpen open(Fixed0());
    ASSERT_EQ(open.Mount(MakeRecord(path, 8192, Fixed, true)).status, STATUS_SUCCESS);
    AlignedBuffer buffer(512);
    Reply reply = open.Write(buffer.Data(), 512, 0);
    EXPECT_EQ(reply.status, STATUS_ACCESS_DENIED);
    EXPECT_EQ(reply.boost, IO_NO_INCREMENT);
    EXPECT_EQ(open.Unmount().status, STATUS_SUCCESS);
}

TEST_F(RequestQueueTest, ResourceFailuresFailOnlyTheirRequest)
{
    std::string path = PatternImage("disk.img", 8192);
    DeviceOpen open(Fixed0());
    ASSERT_EQ(open.Mount(MakeRecord(path, 8192, Fixed)).status, STATUS_SUCCESS);
    AlignedBuffer buffer(1024);
    struct {
        const char* what;
        Fault fault;
        UCHAR major;
    } cases[] = {
        {"read mapping", Fault::MapMdl, IRP_MJ_READ},
        {"write mapping", Fault::MapMdl, IRP_MJ_WRITE},
        {"bounce buffer", Fault::PoolAllocation, IRP_MJ_READ},
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.what);
        const std::vector<uint8_t> before = testing_support::ReadWholeFile(path);
        memset(buffer.Data(), 0xEE, 1024);
        platform::kernel::InjectFault(failure.fault);
        Reply reply = open.StartTransfer(failure.major, buffer.Data(), 1024, 0)->Wait();
        platform::kernel::ClearFaults();
        EXPECT_EQ(reply.status, STATUS_INSUFFICIENT_RESOURCES);
        EXPECT_EQ(reply.information, 0u);
        EXPECT_EQ(testing_support::ReadWholeFile(path), before);
        EXPECT_EQ(open.Read(buffer.Data(), 1024, 0).status, STATUS_SUCCESS);
        EXPECT_EQ(memcmp(buffer.Data(), before.data(), 1024), 0);
    }
    EXPECT_EQ(open.Unmount().status, STATUS_SUCCESS);
}

// Several senders queue writes and reads on one device at once: each sender's requests
// complete in the order it sent them, and each read sees the sender's last write.
TEST_F(RequestQueueTest, ArrivalOrderAcrossConcurrentSenders)
{
    constexpr int kSenders = 4, kRounds = 50;
    std::string path = PatternImage("shared.img", kSenders * 4096);
    DeviceOpen open(Fixed0());
    ASSERT_EQ(open.Mount(MakeRecord(path, kSenders * 4096, Fixed)).status, STATUS_SUCCESS);
    std::vector<std::thread> senders;
    for (int sender = 0; sender < kSenders; ++sender) {
        senders.emplace_back([&, sender] {
            AlignedBuffer out(512 * kRounds), in(512 * kRounds);
            std::vector<std::unique_ptr<PendingRequest>> pending;
            for (int round = 0; round < kRounds; ++round) {
                uint8_t* slot = out.Data() + 512 * round;
                memset(slot, sender * kRounds + round + 1, 512);
                LONGLONG offset = sender * 4096;
                pending.push_back(open.StartTransfer(IRP_MJ_WRITE, slot, 512, offset));
                pending.push_back(
                    open.StartTransfer(IRP_MJ_READ, in.Data() + 512 * round, 512, offset));
            }
            for (auto& request : pending) {
                Reply reply = request->Wait();
                EXPECT_EQ(reply.status, STATUS_SUCCESS);
                EXPECT_EQ(reply.completions, 1);
            }
            for (int round = 0; round < kRounds; ++round)
                EXPECT_EQ(in.Data()[512 * round], sender * kRounds + round + 1)
                    << "a read overtook its write or a later one";
        });
    }
    for (std::thread& sender : senders)
        sender.join();
    EXPECT_EQ(open.Unmount().status, STATUS_SUCCESS);
}

}  // namespace
