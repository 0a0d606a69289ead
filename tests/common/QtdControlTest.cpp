// The device names of each drive kind, and the record's byte layout as the driver reads it.
#include "common/QtdControl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

TEST(QtdControl, DeviceNamesOfEachKind)
{
    struct Case {
        WORD kind;
        unsigned number;
        const char* name;
    } cases[] = {
        {Fixed, 0, "\\Device\\Tessaly\\Fixed0"},   {Removable, 1, "\\Device\\Tessaly\\Removable1"},
        {Floppy, 4, "\\Device\\Tessaly\\Floppy4"}, {CdDvd, 2, "\\Device\\Tessaly\\CdDvd2"},
        {Ram, 3, "\\Device\\Tessaly\\Ram3"},
    };
    for (const Case& c : cases) {
        char name[64];
        snprintf(name, sizeof(name), QtdDevicePattern(c.kind), c.number);
        EXPECT_STREQ(c.name, name);
    }
    EXPECT_EQ(nullptr, QtdDevicePattern(0));
    EXPECT_EQ(nullptr, QtdDevicePattern(6));
}

TEST(QtdControl, RecordBytesAreLittleEndianAtTheirOffsets)
{
    MountRecord record;
    memset(&record, 0, sizeof(record));
    record.ImageOffset = 0x0102030405060708LL;
    record.DiskLength = 0x1112131415161718LL;
    record.ReadOnly = 1;
    record.DriveKind = CdDvd;
    record.PartitionType = 0x0B;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&record);
    EXPECT_EQ(0x08, bytes[264]);
    EXPECT_EQ(0x01, bytes[271]);
    EXPECT_EQ(0x18, bytes[272]);
    EXPECT_EQ(1, bytes[280]);
    EXPECT_EQ(0, bytes[281]);
    EXPECT_EQ(4, bytes[282]);
    EXPECT_EQ(0, bytes[283]);
    EXPECT_EQ(0x0B, bytes[284]);
}

}  // namespace
