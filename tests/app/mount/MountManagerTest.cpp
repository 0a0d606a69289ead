// Mount and unmount sequences against the session host's real DOS device names:
// device numbering from the links, letters already in use, the maximum-reached message
// when no device answers, the refusals that leave nothing behind, and letters left
// pointing at driver devices that do not exist.
#include "app/mount/MountManager.h"
#include "platform/host/HostClient.h"
#include "tests/support/Prompts.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

bool Defined(const char* drive)
{
    char target[256];
    return QueryDosDeviceA(drive, target, sizeof(target)) != 0;
}

class MountManagerTest : public ::testing::Test {
protected:
    testing_support::PrivateRuntime runtime_;
    void Link(const char* drive, const char* device)
    {
        ASSERT_TRUE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, drive, device)) << drive;
    }
    std::string FloppyImage()
    {
        std::string path = temp_.File("floppy.img");
        testing_support::MakeZeroFile(path, 1474560);
        return "Z:" + path;
    }

    testing_support::TempDir temp_;
    ErrorMessage error_;
    testing_support::RecordingPrompt prompt_;
    testing_support::RecordingChooser chooser_;
    MountManager manager_{error_, prompt_, chooser_};
    MountRecord record_;
};

TEST_F(MountManagerTest, FreeDevicesFollowTheLinksOfEachKind)
{
    EXPECT_EQ("\\Device\\Tessaly\\Fixed0", manager_.FindFreeDevice(Fixed));
    Link("Y:", "\\Device\\Tessaly\\Fixed0");
    Link("E:", "\\Device\\Tessaly\\Fixed1");
    Link("G:", "\\Device\\Tessaly\\CdDvd2");
    EXPECT_EQ("\\Device\\Tessaly\\Fixed2", manager_.FindFreeDevice(Fixed));
    EXPECT_EQ("\\Device\\Tessaly\\Fixed2", manager_.FindFreeDevice(Removable))
        << "any other kind is Fixed";
    EXPECT_EQ("\\Device\\Tessaly\\Floppy0", manager_.FindFreeDevice(Floppy));
    EXPECT_EQ("\\Device\\Tessaly\\CdDvd0", manager_.FindFreeDevice(CdDvd));
    ASSERT_TRUE(DefineDosDeviceA(DDD_REMOVE_DEFINITION, "E:", nullptr));
    EXPECT_EQ("\\Device\\Tessaly\\Fixed1", manager_.FindFreeDevice(Fixed))
        << "a freed number is reused";
    Link("E:", "\\Device\\Tessaly\\Fixed1");
    Link("H:", "\\Device\\Tessaly\\Fixed2");
    Link("I:", "\\Device\\Tessaly\\Fixed3");
    Link("J:", "\\Device\\Tessaly\\Fixed4");
    EXPECT_EQ("\\Device\\Tessaly\\Fixed5", manager_.FindFreeDevice(Fixed)) << "all five in use";
}

// A letter with any definition is in use, also one whose target cannot be opened now
// (a device that is gone, or one locked by an unmount in progress): mounting on it would
// stack a second definition on someone else's.
TEST_F(MountManagerTest, ALetterWithADefinitionIsInUse)
{
    Link("K:", "\\Device\\Tessaly\\Fixed3");
    std::string image = FloppyImage();
    for (const char* drive : {"C:", "K:"}) {
        prompt_.Clear();
        EXPECT_EQ(MOUNT_DRIVE_IN_USE, manager_.MountImage(drive, image.c_str(), &record_, FALSE))
            << drive;
        ASSERT_EQ(2u, prompt_.Shown().size()) << "the size note, then the refusal";
        EXPECT_EQ(std::string(drive) + " is already being used.", prompt_.Texts()[1]);
    }
    char targets[256];
    EXPECT_EQ(strlen("\\Device\\Tessaly\\Fixed3") + 2,
              QueryDosDeviceA("K:", targets, sizeof(targets)))
        << "K: keeps its one definition";
}

TEST_F(MountManagerTest, NoAnsweringDeviceGivesTheMaximumMessageAndLeavesNoLetter)
{
    std::string image = FloppyImage();
    EXPECT_EQ(MOUNT_OPEN_FAILED, manager_.MountImage("K:", image.c_str(), &record_, FALSE));
    ASSERT_FALSE(prompt_.Shown().empty());
    EXPECT_EQ("The maximum number of mounted drives for this drive type has been reached.\n"
              "Please unmount an existing drive of this type to continue.",
              prompt_.Texts().back());
    EXPECT_FALSE(Defined("K:")) << "the new definition is removed again";
    EXPECT_EQ(0u, error_.code);
}

TEST_F(MountManagerTest, BadDriveNamesAndFailedAnalysesChangeNothing)
{
    for (const char* drive : {"E", "1:", "[:", "EE:", "", "E:\\"}) {
        prompt_.Clear();
        EXPECT_EQ(MOUNT_BAD_DRIVE_NAME, manager_.MountImage(drive, "Z:\\none.img", &record_, FALSE))
            << drive;
        ASSERT_EQ(1u, prompt_.Shown().size());
        EXPECT_EQ(std::string(drive) +
                      " is not a drive name.\nA drive name is a letter from A to Z "
                      "followed by a colon.",
                  prompt_.Texts()[0]);
    }
    prompt_.Clear();
    std::string missing = "Z:" + temp_.File("missing.img");
    EXPECT_EQ(MOUNT_ANALYSIS_FAILED, manager_.MountImage("L:", missing.c_str(), &record_, FALSE));
    EXPECT_EQ(1u, prompt_.Shown().size()) << "the analysis told the user";
    EXPECT_FALSE(Defined("L:"));
}

TEST_F(MountManagerTest, UnmountingAnUnknownLetterFailsToOpen)
{
    EXPECT_EQ(UNMOUNT_OPEN_FAILED, manager_.UnmountDrive("Q:"));
    ASSERT_EQ(1u, prompt_.Shown().size());
    EXPECT_EQ(
        "Failed to open Q:.\n\nThe system cannot find the file specified. (error: 0x00000002)",
        prompt_.Texts()[0]);
}

TEST_F(MountManagerTest, LeftoverDrivesAreOnlyThoseOfTheDriver)
{
    Link("X:", "\\Device\\Tessaly\\CdDvd2");
    ASSERT_TRUE(DefineDosDeviceA(0, "R:", "C:\\images"));
    manager_.UnmountLeftoverDrives();
    EXPECT_TRUE(prompt_.Shown().empty()) << prompt_.All();
    EXPECT_FALSE(Defined("X:")) << "a letter to a driver device that does not exist is released";
    EXPECT_TRUE(Defined("R:")) << "only the driver's letters are tried";
}

}  // namespace
