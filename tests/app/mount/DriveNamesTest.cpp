// The drive names and device names every part of the program shares: which names are
// drive names, the device names of each kind and their numbers read back (a device of
// another kind never counts), and the walk over the session's real drive letters.
#include "app/mount/DriveNames.h"
#include "tests/support/Prompts.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(DriveNames, OnlyALetterAndAColonIsADriveName)
{
    const struct {
        const char* name;
        bool isDrive;
    } cases[] = {
        {"E:", true},   {"e:", true},    {"A:", true},  {"z:", true},
        {"E", false},   {"1:", false},   {"[:", false}, {"@:", false},
        {"EE:", false}, {"E:\\", false}, {"", false},   {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.isDrive, IsDriveName(c.name)) << (c.name ? c.name : "(null)");
}

TEST(DriveNames, TheRefusalIsShownOnceAndOnlyForABadName)
{
    ErrorMessage error;
    testing_support::RecordingPrompt prompt;
    OperationPrompt report(error, prompt);
    EXPECT_TRUE(CheckDriveName("k:", report));
    EXPECT_TRUE(prompt.Shown().empty());
    EXPECT_FALSE(CheckDriveName(nullptr, report));
    ASSERT_EQ(1u, prompt.Texts().size());
    EXPECT_EQ(" is not a drive name.\nA drive name is a letter from A to Z followed by a colon.",
              prompt.Texts()[0]);
    EXPECT_EQ(0u, error.code);
}

TEST(DriveNames, DrivePathIsTheWin32DeviceForm)
{
    EXPECT_EQ("\\\\.\\E:", DrivePath("E:"));
}

// Each kind the program mounts has five devices of its own; any other kind is served by
// a fixed disk, as the mount takes it.
TEST(DriveNames, DeviceNamesOfEachKindAndTheirNumbers)
{
    const struct {
        WORD kind;
        const char* name2;
    } cases[] = {
        {Fixed, "\\Device\\Tessaly\\Fixed2"}, {Floppy, "\\Device\\Tessaly\\Floppy2"},
        {CdDvd, "\\Device\\Tessaly\\CdDvd2"}, {Removable, "\\Device\\Tessaly\\Fixed2"},
        {Ram, "\\Device\\Tessaly\\Fixed2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.name2, DeviceName(c.kind, 2)) << c.kind;
        for (unsigned number = 0; number < QTD_DEVICES_PER_KIND; ++number)
            EXPECT_EQ(static_cast<int>(number), DeviceNumber(c.kind, DeviceName(c.kind, number)))
                << c.kind << " " << number;
        EXPECT_TRUE(IsDriverDevice(DeviceName(c.kind, 0)));
    }
    EXPECT_EQ(-1, DeviceNumber(Fixed, "\\Device\\Tessaly\\Floppy1"));
    EXPECT_EQ(-1, DeviceNumber(Floppy, "\\Device\\Tessaly\\CdDvd1"));
    EXPECT_EQ(-1, DeviceNumber(CdDvd, "\\Device\\HarddiskVolume1"));
    EXPECT_FALSE(IsDriverDevice("\\Device\\TessalyX\\Fixed0"));
    EXPECT_FALSE(IsDriverDevice("\\??\\C:\\images"));
}

TEST(DriveNames, DriverDrivesAreTheLettersOnTheDriversDevicesInLetterOrder)
{
    testing_support::PrivateRuntime runtime;
    ASSERT_TRUE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "X:", "\\Device\\Tessaly\\CdDvd2"));
    ASSERT_TRUE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "F:", "\\Device\\Tessaly\\Fixed0"));
    ASSERT_TRUE(DefineDosDeviceA(0, "R:", "C:\\images"));
    std::vector<DriverDrive> drives = {{"stale", "entry"}};
    ASSERT_TRUE(ListDriverDrives(&drives));
    ASSERT_EQ(2u, drives.size());
    EXPECT_EQ("F:", drives[0].drive);
    EXPECT_EQ("\\Device\\Tessaly\\Fixed0", drives[0].device);
    EXPECT_EQ("X:", drives[1].drive);
    EXPECT_EQ("\\Device\\Tessaly\\CdDvd2", drives[1].device);
    std::string target;
    ASSERT_TRUE(DriveTarget("R:", &target));
    EXPECT_EQ("\\??\\C:\\images", target.substr(0, target.find('\0')));
}

}  // namespace
