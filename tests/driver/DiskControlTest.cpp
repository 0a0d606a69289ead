// The standard control requests of an attached device: the geometry table with its
// floppy windows, every reply's exact bytes, every buffer-too-small answer, the device
// number's odd status and the mount-device name protocol.
#include "tests/driver/DriverHarness.h"

#include "platform/ntoskrnl/Pool.h"
#include "tests/support/TestSupport.h"

#include <mountdev.h>
#include <ntddcdrm.h>
#include <ntdddisk.h>
#include <ntddscsi.h>
#include <ntddstor.h>

#include <gtest/gtest.h>

namespace {

using namespace driver_test;
using testing_support::TempDir;

static_assert(IOCTL_DISK_GET_DRIVE_GEOMETRY == 0x70000);
static_assert(IOCTL_CDROM_GET_DRIVE_GEOMETRY == 0x2404C);
static_assert(IOCTL_DISK_GET_MEDIA_TYPES == 0x70C00);
static_assert(IOCTL_STORAGE_GET_MEDIA_TYPES == 0x2D0C00);
static_assert(IOCTL_DISK_GET_PARTITION_INFO == 0x74004);
static_assert(IOCTL_DISK_GET_PARTITION_INFO_EX == 0x70048);
static_assert(IOCTL_DISK_GET_DRIVE_LAYOUT_EX == 0x70050);
static_assert(IOCTL_DISK_GET_LENGTH_INFO == 0x7405C);
static_assert(IOCTL_DISK_IS_WRITABLE == 0x70024);
static_assert(IOCTL_DISK_SET_PARTITION_INFO == 0x7C008);
static_assert(IOCTL_DISK_FORMAT_TRACKS == 0x7C018);
static_assert(IOCTL_DISK_VERIFY == 0x70014);
static_assert(IOCTL_DISK_CHECK_VERIFY == 0x74800);
static_assert(IOCTL_CDROM_CHECK_VERIFY == 0x24800);
static_assert(IOCTL_STORAGE_CHECK_VERIFY == 0x2D4800);
static_assert(IOCTL_STORAGE_CHECK_VERIFY2 == 0x2D0800);
static_assert(IOCTL_DISK_MEDIA_REMOVAL == 0x74804);
static_assert(IOCTL_STORAGE_MEDIA_REMOVAL == 0x2D4804);
static_assert(IOCTL_DISK_EJECT_MEDIA == 0x74808);
static_assert(IOCTL_STORAGE_EJECT_MEDIA == 0x2D4808);
static_assert(IOCTL_CDROM_READ_TOC == 0x24000);
static_assert(IOCTL_CDROM_GET_LAST_SESSION == 0x24038);
static_assert(IOCTL_STORAGE_GET_HOTPLUG_INFO == 0x2D0C14);
static_assert(IOCTL_STORAGE_GET_DEVICE_NUMBER == 0x2D1080);
static_assert(IOCTL_SCSI_GET_CAPABILITIES == 0x41010);
static_assert(IOCTL_MOUNTDEV_QUERY_DEVICE_NAME == 0x4D0008);

class DiskControlTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(driver_.LoadStatus(), STATUS_SUCCESS);
        image_ = dir_.File("disk.img");
        testing_support::MakeZeroFile(image_, 1 << 20);
    }
    void TearDown() override
    {
        EXPECT_EQ(driver_.Unload(), STATUS_SUCCESS);
        EXPECT_EQ(platform::kernel::PoolBlocksOutstanding(), 0u);
    }
    // Opens the device and attaches the image with the record's values.
    std::unique_ptr<DeviceOpen> Attached(const char* pattern, unsigned number, LONGLONG length,
                                         WORD kind, bool readOnly = false, UCHAR type = 0x06)
    {
        auto open = std::make_unique<DeviceOpen>(DeviceName(pattern, number));
        EXPECT_EQ(open->Mount(MakeRecord(image_, length, kind, readOnly, 0, type)).status,
                  STATUS_SUCCESS);
        return open;
    }

    TempDir dir_;
    LoadedDriver driver_;
    std::string image_;
};

struct GeometryCase {
    const char* pattern;
    WORD kind;
    LONGLONG length;
    LONGLONG cylinders;
    MEDIA_TYPE media;
    DWORD tracks;
    DWORD sectors;
    DWORD bytesPerSector;
};

const GeometryCase kGeometry[] = {
    {QTD_FLOPPY_DEVICE_PATTERN, Floppy, 1474560, 80, F3_1Pt44_512, 2, 18, 512},
    {QTD_FLOPPY_DEVICE_PATTERN, Floppy, 1474560 + 10239, 80, F3_1Pt44_512, 2, 18, 512},
    {QTD_FLOPPY_DEVICE_PATTERN, Floppy, 1474560 - 10239, 80, F3_1Pt44_512, 2, 18, 512},
    {QTD_FLOPPY_DEVICE_PATTERN, Floppy, 1474560 + 10240, (1474560 + 10240) / 512 / 16065,
     RemovableMedia, 255, 63, 512},
    {QTD_FLOPPY_DEVICE_PATTERN, Floppy, 368640, 40, F5_360_512, 2, 9, 512},
    {QTD_FLOPPY_DEVICE_PATTERN, Floppy, 358401, 40, F5_360_512, 2, 9, 512},
    {QTD_FLOPPY_DEVICE_PATTERN, Floppy, 358400, 0, RemovableMedia, 255, 63, 512},
    {QTD_FLOPPY_DEVICE_PATTERN, Floppy, 737280, 80, F3_720_512, 2, 9, 512},
    {QTD_FLOPPY_DEVICE_PATTERN, Floppy, 819200, 80, F3_720_512, 2, 10, 512},
    {QTD_FLOPPY_DEVICE_PATTERN, Floppy, 1228800, 80, F5_1Pt2_512, 2, 15, 512},
    {QTD_FLOPPY_DEVICE_PATTERN, Floppy, 1730559, 80, F3_1Pt44_512, 2, 21, 512},
    {QTD_FLOPPY_DEVICE_PATTERN, Floppy, 1730560, 0, RemovableMedia, 255, 63, 512},
    {QTD_FIXED_DEVICE_PATTERN, Fixed, 1073741824, 130, FixedMedia, 255, 63, 512},
    {QTD_FIXED_DEVICE_PATTERN, Ram, 1073741824, 130, FixedMedia, 255, 63, 512},
    {QTD_FIXED_DEVICE_PATTERN, 9, 1073741824, 130, FixedMedia, 255, 63, 512},
    {QTD_FIXED_DEVICE_PATTERN, Removable, 1073741824, 130, RemovableMedia, 255, 63, 512},
    {QTD_CDDVD_DEVICE_PATTERN, CdDvd, 681574400, 162, RemovableMedia, 64, 32, 2048},
    {QTD_FIXED_DEVICE_PATTERN, CdDvd, 681574400, 650, RemovableMedia, 64, 32, 512},
    {QTD_CDDVD_DEVICE_PATTERN, Fixed, 681574400, 681574400 / 2048 / 16065, FixedMedia, 255, 63,
     2048},
};

TEST_F(DiskControlTest, GeometryTable)
{
    for (const GeometryCase& row : kGeometry) {
        SCOPED_TRACE(testing::Message()
                     << row.pattern << " kind " << row.kind << " length " << row.length);
        auto open = Attached(row.pattern, 0, row.length, row.kind, true);
        for (ULONG code : {IOCTL_DISK_GET_DRIVE_GEOMETRY, IOCTL_CDROM_GET_DRIVE_GEOMETRY,
                           IOCTL_DISK_GET_MEDIA_TYPES, IOCTL_STORAGE_GET_MEDIA_TYPES}) {
            Reply reply = open->Control(code, nullptr, 0, 64);
            ASSERT_EQ(reply.status, STATUS_SUCCESS);
            EXPECT_EQ(reply.information, sizeof(DISK_GEOMETRY));
            EXPECT_EQ(reply.boost, IO_DISK_INCREMENT);
            DISK_GEOMETRY expected;
            memset(&expected, 0, sizeof(expected));
            expected.Cylinders.QuadPart = row.cylinders;
            expected.MediaType = row.media;
            expected.TracksPerCylinder = row.tracks;
            expected.SectorsPerTrack = row.sectors;
            expected.BytesPerSector = row.bytesPerSector;
            EXPECT_EQ(memcmp(reply.output.data(), &expected, sizeof(expected)), 0);
            EXPECT_EQ(reply.output[sizeof(DISK_GEOMETRY)], 0xA5) << "wrote beyond the reply";
        }
        EXPECT_EQ(open->Unmount().status, STATUS_SUCCESS);
    }
}

template <typename T> std::vector<uint8_t> Bytes(const T& value, size_t size = sizeof(T))
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    return std::vector<uint8_t>(bytes, bytes + size);
}

TEST_F(DiskControlTest, RepliesAreExact)
{
    constexpr LONGLONG kLength = 1 << 20;
    auto open = Attached(QTD_FIXED_DEVICE_PATTERN, 3, kLength, Fixed, false, 0x0B);

    PARTITION_INFORMATION partition;
    memset(&partition, 0, sizeof(partition));
    partition.PartitionLength.QuadPart = kLength;
    partition.PartitionNumber = 1;
    partition.PartitionType = 0x0B;
    partition.RecognizedPartition = TRUE;
    Reply reply = open->Control(IOCTL_DISK_GET_PARTITION_INFO, nullptr, 0, sizeof(partition));
    EXPECT_EQ(reply.status, STATUS_SUCCESS);
    EXPECT_EQ(reply.information, 32u);
    EXPECT_EQ(reply.output, Bytes(partition));

    PARTITION_INFORMATION_EX partitionEx;
    memset(&partitionEx, 0, sizeof(partitionEx));
    partitionEx.PartitionStyle = PARTITION_STYLE_MBR;
    partitionEx.PartitionLength.QuadPart = kLength;
    partitionEx.PartitionNumber = 1;
    partitionEx.Mbr.PartitionType = 0x0B;
    partitionEx.Mbr.RecognizedPartition = TRUE;
    reply = open->Control(IOCTL_DISK_GET_PARTITION_INFO_EX, nullptr, 0, sizeof(partitionEx));
    EXPECT_EQ(reply.information, 144u);
    EXPECT_EQ(reply.output, Bytes(partitionEx));

    std::vector<uint8_t> layout(768, 0);
    auto* header = reinterpret_cast<DRIVE_LAYOUT_INFORMATION_EX*>(layout.data());
    header->PartitionStyle = PARTITION_STYLE_MBR;
    header->PartitionCount = 4;
    header->PartitionEntry[0] = partitionEx;
    reply = open->Control(IOCTL_DISK_GET_DRIVE_LAYOUT_EX, nullptr, 0, 1024);
    EXPECT_EQ(reply.information, 768u);
    reply.output.resize(768);
    EXPECT_EQ(reply.output, layout);

    reply = open->Control(IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, 8);
    EXPECT_EQ(reply.information, 8u);
    GET_LENGTH_INFORMATION length{};
    length.Length.QuadPart = kLength;
    EXPECT_EQ(reply.output, Bytes(length));

    std::vector<uint8_t> toc(804, 0);
    toc[2] = 1;  // FirstTrack
    toc[3] = 1;  // LastTrack
    reinterpret_cast<CDROM_TOC*>(toc.data())->TrackData[0].Control = 4;
    reply = open->Control(IOCTL_CDROM_READ_TOC, nullptr, 0, 804);
    EXPECT_EQ(reply.information, 804u);
    EXPECT_EQ(reply.output, toc);

    STORAGE_HOTPLUG_INFO hotplug{8, TRUE, FALSE, TRUE, FALSE};
    reply = open->Control(IOCTL_STORAGE_GET_HOTPLUG_INFO, nullptr, 0, 8);
    EXPECT_EQ(reply.information, 8u);
    EXPECT_EQ(reply.output, Bytes(hotplug));

    reply = open->Control(IOCTL_SCSI_GET_CAPABILITIES, nullptr, 0, 24);
    EXPECT_EQ(reply.information, 24u);
    EXPECT_EQ(reply.output, std::vector<uint8_t>(24, 0));
    EXPECT_EQ(open->Unmount().status, STATUS_SUCCESS);
}

TEST_F(DiskControlTest, DeviceNumbersRepeatAcrossKinds)
{
    struct {
        const char* pattern;
        DWORD type;
    } devices[] = {{QTD_FIXED_DEVICE_PATTERN, FILE_DEVICE_DISK},
                   {QTD_FLOPPY_DEVICE_PATTERN, FILE_DEVICE_DISK},
                   {QTD_CDDVD_DEVICE_PATTERN, FILE_DEVICE_CD_ROM}};
    for (const auto& device : devices) {
        for (unsigned number : {0u, 4u}) {
            auto open = Attached(device.pattern, number, 1 << 20, Fixed, true);
            Reply reply = open->Control(IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, 12);
            EXPECT_EQ(reply.status, STATUS_SUCCESS);
            EXPECT_EQ(reply.information, 12u);
            STORAGE_DEVICE_NUMBER expected{device.type, number, 0xFFFFFFFF};
            EXPECT_EQ(reply.output, Bytes(expected));
            EXPECT_EQ(open->Unmount().status, STATUS_SUCCESS);
        }
    }
}

struct SizedCode {
    ULONG code;
    ULONG size;
    NTSTATUS tooSmall;
};

TEST_F(DiskControlTest, EveryBufferTooSmallAnswer)
{
    const SizedCode codes[] = {
        {IOCTL_DISK_GET_DRIVE_GEOMETRY, 24, STATUS_BUFFER_TOO_SMALL},
        {IOCTL_CDROM_GET_DRIVE_GEOMETRY, 24, STATUS_BUFFER_TOO_SMALL},
        {IOCTL_DISK_GET_MEDIA_TYPES, 24, STATUS_BUFFER_TOO_SMALL},
        {IOCTL_STORAGE_GET_MEDIA_TYPES, 24, STATUS_BUFFER_TOO_SMALL},
        {IOCTL_DISK_GET_PARTITION_INFO, 32, STATUS_BUFFER_TOO_SMALL},
        {IOCTL_DISK_GET_PARTITION_INFO_EX, 144, STATUS_BUFFER_TOO_SMALL},
        {IOCTL_DISK_GET_DRIVE_LAYOUT_EX, 768, STATUS_BUFFER_TOO_SMALL},
        {IOCTL_DISK_GET_LENGTH_INFO, 8, STATUS_BUFFER_TOO_SMALL},
        {IOCTL_CDROM_READ_TOC, 804, STATUS_BUFFER_TOO_SMALL},
        {IOCTL_STORAGE_GET_HOTPLUG_INFO, 8, STATUS_BUFFER_TOO_SMALL},
        {IOCTL_SCSI_GET_CAPABILITIES, 24, STATUS_BUFFER_TOO_SMALL},
        {IOCTL_STORAGE_GET_DEVICE_NUMBER, 12, STATUS_INSUFFICIENT_RESOURCES},
    };
    auto open = Attached(QTD_FIXED_DEVICE_PATTERN, 0, 1 << 20, Fixed);
    for (const SizedCode& sized : codes) {
        for (ULONG length : {0u, 1u, sized.size / 2, sized.size - 1}) {
            SCOPED_TRACE(testing::Message()
                         << std::hex << sized.code << std::dec << " with " << length);
            Reply reply = open->Control(sized.code, nullptr, 0, length);
            EXPECT_EQ(reply.status, sized.tooSmall);
            EXPECT_EQ(reply.information, sized.size);
            EXPECT_EQ(reply.output, std::vector<uint8_t>(length, 0xA5))
                << "a short buffer was written";
            EXPECT_EQ(reply.completions, 1);
        }
    }
    Reply eight = open->Control(IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, 8);
    EXPECT_EQ(eight.status, STATUS_INSUFFICIENT_RESOURCES);
    EXPECT_EQ(eight.information, 12u);
    EXPECT_EQ(open->Unmount().status, STATUS_SUCCESS);
}

TEST_F(DiskControlTest, MountDeviceNameProtocol)
{
    auto open = Attached(QTD_CDDVD_DEVICE_PATTERN, 3, 1 << 20, CdDvd);
    std::u16string name = u"\\Device\\Tessaly\\CdDvd3";
    USHORT nameLength = static_cast<USHORT>(name.size() * 2);

    Reply tiny = open->Control(IOCTL_MOUNTDEV_QUERY_DEVICE_NAME, nullptr, 0, 3);
    EXPECT_EQ(tiny.status, STATUS_BUFFER_OVERFLOW);
    EXPECT_EQ(tiny.information, 0u);
    EXPECT_EQ(tiny.output, std::vector<uint8_t>(3, 0xA5));

    Reply header = open->Control(IOCTL_MOUNTDEV_QUERY_DEVICE_NAME, nullptr, 0, 4);
    EXPECT_EQ(header.status, STATUS_BUFFER_OVERFLOW);
    EXPECT_EQ(header.information, 4u);
    MOUNTDEV_NAME expectedHeader{nameLength, {0}};
    EXPECT_EQ(header.output, Bytes(expectedHeader));

    Reply almost = open->Control(IOCTL_MOUNTDEV_QUERY_DEVICE_NAME, nullptr, 0, 2 + nameLength - 1);
    EXPECT_EQ(almost.status, STATUS_BUFFER_OVERFLOW);
    EXPECT_EQ(almost.information, 4u);

    Reply full = open->Control(IOCTL_MOUNTDEV_QUERY_DEVICE_NAME, nullptr, 0, 2 + nameLength);
    EXPECT_EQ(full.status, STATUS_SUCCESS);
    EXPECT_EQ(full.information, 2u + nameLength);
    USHORT reportedLength;
    memcpy(&reportedLength, full.output.data(), 2);
    EXPECT_EQ(reportedLength, nameLength);
    EXPECT_EQ(
        std::u16string(reinterpret_cast<const char16_t*>(full.output.data() + 2), name.size()),
        name);
    EXPECT_EQ(open->Unmount().status, STATUS_SUCCESS);
}

TEST_F(DiskControlTest, WriteProtectionAndPartitionType)
{
    for (bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly);
        auto open = Attached(QTD_FIXED_DEVICE_PATTERN, 1, 1 << 20, Fixed, readOnly, 0x06);
        NTSTATUS protectedOrNot = readOnly ? STATUS_MEDIA_WRITE_PROTECTED : STATUS_SUCCESS;
        EXPECT_EQ(open->Control(IOCTL_DISK_IS_WRITABLE).status, protectedOrNot);
        EXPECT_EQ(open->Control(IOCTL_DISK_FORMAT_TRACKS).status, protectedOrNot);
        UCHAR newType = 0x07;
        Reply set = open->Control(IOCTL_DISK_SET_PARTITION_INFO, &newType, 1, 0);
        EXPECT_EQ(set.status, protectedOrNot);
        EXPECT_EQ(set.information, 0u);
        if (!readOnly) {
            Reply empty = open->Control(IOCTL_DISK_SET_PARTITION_INFO, nullptr, 0, 0);
            EXPECT_EQ(empty.status, STATUS_BUFFER_TOO_SMALL);
            EXPECT_EQ(empty.information, 1u);
        }
        Reply info = open->Control(IOCTL_DISK_GET_PARTITION_INFO, nullptr, 0, 32);
        EXPECT_EQ(reinterpret_cast<PARTITION_INFORMATION*>(info.output.data())->PartitionType,
                  readOnly ? 0x06 : 0x07);
        EXPECT_EQ(open->Unmount().status, STATUS_SUCCESS);
    }
    // The type set lives in the device only: the next attach takes the record's again.
    auto open = Attached(QTD_FIXED_DEVICE_PATTERN, 1, 1 << 20, Fixed, false, 0x0C);
    Reply info = open->Control(IOCTL_DISK_GET_PARTITION_INFO, nullptr, 0, 32);
    EXPECT_EQ(reinterpret_cast<PARTITION_INFORMATION*>(info.output.data())->PartitionType, 0x0C);
    EXPECT_EQ(open->Unmount().status, STATUS_SUCCESS);
}

TEST_F(DiskControlTest, StatusOnlyCodes)
{
    const struct {
        ULONG code;
        NTSTATUS status;
    } codes[] = {
        {IOCTL_DISK_VERIFY, STATUS_SUCCESS},
        {IOCTL_DISK_CHECK_VERIFY, STATUS_SUCCESS},
        {IOCTL_CDROM_CHECK_VERIFY, STATUS_SUCCESS},
        {IOCTL_STORAGE_CHECK_VERIFY, STATUS_SUCCESS},
        {IOCTL_STORAGE_CHECK_VERIFY2, STATUS_SUCCESS},
        {IOCTL_DISK_MEDIA_REMOVAL, STATUS_SUCCESS},
        {IOCTL_STORAGE_MEDIA_REMOVAL, STATUS_SUCCESS},
        {IOCTL_CDROM_GET_LAST_SESSION, STATUS_SUCCESS},
        {IOCTL_DISK_EJECT_MEDIA, STATUS_INVALID_DEVICE_REQUEST},
        {IOCTL_STORAGE_EJECT_MEDIA, STATUS_INVALID_DEVICE_REQUEST},
        {0x00090018, STATUS_NOT_SUPPORTED},  // a file-system control code
        {0x12345678, STATUS_NOT_SUPPORTED},
        {0, STATUS_NOT_SUPPORTED},
    };
    auto open = Attached(QTD_CDDVD_DEVICE_PATTERN, 2, 1 << 20, CdDvd);
    EXPECT_EQ(open->Control(IOCTL_DISK_IS_WRITABLE).status, STATUS_MEDIA_WRITE_PROTECTED);
    for (const auto& entry : codes) {
        SCOPED_TRACE(entry.code);
        Reply reply = open->Control(entry.code, nullptr, 0, 16);
        EXPECT_EQ(reply.returned, STATUS_PENDING);
        EXPECT_EQ(reply.status, entry.status);
        EXPECT_EQ(reply.information, 0u);
        EXPECT_EQ(reply.boost, NT_SUCCESS(entry.status) ? IO_DISK_INCREMENT : IO_NO_INCREMENT);
    }
    EXPECT_EQ(open->Unmount().status, STATUS_SUCCESS);
}

}  // namespace
