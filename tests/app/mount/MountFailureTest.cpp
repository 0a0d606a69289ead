// The mount and unmount sequences failing at each step, with the driver running in the
// session host: the definition refused, the driver refusing the attach (an image taken
// or removed by another program after the analysis, or a failing request), and each
// step of the unmount failing, with the message, the result and what is left behind.
#include "app/mount/DriverService.h"
#include "app/mount/MountManager.h"
#include "platform/kernel32/FaultSwitches.h"
#include "tests/support/Prompts.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

// What the program passes to InstallDriver in this session: whether it runs as under
// WOW64, which the host's width decides, so the driver registered is the one it loads.
BOOL SessionIsWow64()
{
    BOOL isNT = FALSE, isWow64 = FALSE;
    DWORD major = 0, minor = 0;
    DetectSystem(&isNT, &isWow64, &major, &minor);
    return isWow64;
}

using platform::faults::Fault;

std::string Target(const char* drive)
{
    char target[256];
    return QueryDosDeviceA(drive, target, sizeof(target)) ? target : "";
}

// True while the driver holds the image open: it opens an image it may write without
// sharing, so an exclusive open fails then.
bool HeldByTheDriver(const std::string& image)
{
    HANDLE file = CreateFileA(image.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(file);
    return false;
}

// Records what each message box shows and whether the drive letter was defined at that
// moment; can act, as another program would, when the first message shows.
class WatchingPrompt : public testing_support::RecordingPrompt {
public:
    int MessageBox(const char* text, UINT type) override
    {
        letterDefined.push_back(!Target(drive).empty());
        if (Shown().empty() && onFirstMessage)
            onFirstMessage();
        return RecordingPrompt::MessageBox(text, type);
    }
    const char* drive = "E:";
    std::vector<bool> letterDefined;
    std::function<void()> onFirstMessage;
};

class MountFailureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(INSTALL_OK, service_.InstallDriver(SessionIsWow64())) << prompt_.All();
    }
    void TearDown() override
    {
        platform::faults::ClearFaults();
        EXPECT_EQ(REMOVE_OK, service_.RemoveDriver()) << prompt_.All();
    }
    // A zero floppy image without a boot sector: the analysis shows its size note after
    // closing the file, before the drive letter is defined.
    std::string FloppyImage(const std::string& name)
    {
        std::string path = temp_.File(name);
        testing_support::MakeZeroFile(path, 1474560);
        return path;
    }
    int Mount(const char* drive, const std::string& image)
    {
        return manager_.MountImage(drive, testing_support::WindowsPath(image).c_str(), &record_,
                                   FALSE);
    }

    testing_support::PrivateRuntime runtime_;
    testing_support::TempDir temp_;
    ErrorMessage error_;
    WatchingPrompt prompt_;
    testing_support::RecordingChooser chooser_;
    DriverService service_{error_, prompt_};
    MountManager manager_{error_, prompt_, chooser_};
    MountRecord record_;
};

const char kDeviceError[] =
    "A device attached to the system is not functioning. (error: 0x0000001F)";

// A failed definition changes nothing; a failed attach removes the new definition before
// the message shows and leaves the device empty for the next mount.
TEST_F(MountFailureTest, MountFailsAtTheDefinitionOrTheAttach)
{
    struct Case {
        const char* name;
        Fault fault;  // Fault::Count: none, the driver itself refuses
        std::function<void(const std::string& image, HANDLE* holder)> meanwhile;
        int result;
        std::string message;
    } cases[] = {
        {"definition refused", Fault::DefineDosDevice, nullptr, MOUNT_DEFINE_FAILED,
         "Failed to create E:.\n\nAccess is denied. (error: 0x00000005)"},
        {"attach request fails", Fault::DriveControl, nullptr, MOUNT_ATTACH_FAILED,
         std::string("Failed to install device information for E:.\n\n") + kDeviceError},
        {"image taken by another program", Fault::Count,
         [](const std::string& image, HANDLE* holder) {
             *holder =
                 CreateFileA(image.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
             ASSERT_NE(INVALID_HANDLE_VALUE, *holder);
         },
         MOUNT_ATTACH_FAILED,
         "Failed to install device information for E:.\n\nThe process cannot access the file "
         "because "
         "it is being used by another process. (error: 0x00000020)"},
        {"image removed by another program", Fault::Count,
         [](const std::string& image, HANDLE*) { ASSERT_EQ(0, remove(image.c_str())); },
         MOUNT_ATTACH_FAILED,
         "Failed to install device information for E:.\n\nThe system cannot find the file "
         "specified. (error: 0x00000002)"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string image = FloppyImage("image" + std::to_string(number++) + ".img");
        HANDLE holder = INVALID_HANDLE_VALUE;
        prompt_.Clear();
        prompt_.letterDefined.clear();
        prompt_.onFirstMessage = [&] {
            if (c.meanwhile)
                c.meanwhile(image, &holder);
        };
        platform::faults::InjectFault(c.fault);
        EXPECT_EQ(c.result, Mount("E:", image));
        platform::faults::ClearFaults();
        prompt_.onFirstMessage = nullptr;
        if (holder != INVALID_HANDLE_VALUE)
            CloseHandle(holder);

        ASSERT_EQ(2u, prompt_.Texts().size())
            << "the size note, then the failure: " << prompt_.All();
        EXPECT_EQ(c.message, prompt_.Texts()[1]);
        EXPECT_EQ((std::vector<bool>{false, false}), prompt_.letterDefined)
            << "no letter is defined when the failure shows";
        EXPECT_EQ("", Target("E:"));

        // The device stayed empty: the next floppy mount takes it.
        std::string next = FloppyImage("next.img");
        ASSERT_EQ(MOUNT_OK, Mount("E:", next)) << prompt_.All();
        EXPECT_EQ("\\Device\\Tessaly\\Floppy0", Target("E:"));
        ASSERT_EQ(UNMOUNT_OK, manager_.UnmountDrive("E:")) << prompt_.All();
    }
}

// Each step of the unmount failing in turn: lock, detach, dismount and unlock (the four
// device controls on the drive, in that order) and the removal of the letter. What the
// failure leaves is what the step reached; a later unmount releases the drive.
TEST_F(MountFailureTest, UnmountFailsAtEachStep)
{
    struct Case {
        const char* name;
        Fault fault;
        unsigned skip;
        int result;
        std::string message;
        bool stillAttached;
    } cases[] = {
        {"lock", Fault::DriveControl, 0, UNMOUNT_LOCK_FAILED,
         std::string("Failed to lock F:.\n\n") + kDeviceError, true},
        {"detach", Fault::DriveControl, 1, UNMOUNT_DETACH_FAILED,
         std::string("Failed to uninstall device information for F:.\n\n") + kDeviceError, true},
        {"dismount", Fault::DriveControl, 2, UNMOUNT_DISMOUNT_FAILED,
         std::string("Failed to dismount F:.\n\n") + kDeviceError, false},
        {"unlock", Fault::DriveControl, 3, UNMOUNT_UNLOCK_FAILED,
         std::string("Failed to unlock F:.\n\n") + kDeviceError, false},
        {"removal of the letter", Fault::DefineDosDevice, 0, UNMOUNT_REMOVE_FAILED,
         "Failed to remove F:.\n\nAccess is denied. (error: 0x00000005)", false},
    };
    prompt_.drive = "F:";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string image = FloppyImage("floppy.img");
        ASSERT_EQ(MOUNT_OK, Mount("F:", image)) << prompt_.All();
        ASSERT_TRUE(HeldByTheDriver(image));
        prompt_.Clear();
        prompt_.letterDefined.clear();

        platform::faults::InjectFault(c.fault, c.skip);
        EXPECT_EQ(c.result, manager_.UnmountDrive("F:"));
        platform::faults::ClearFaults();
        ASSERT_EQ(1u, prompt_.Texts().size()) << prompt_.All();
        EXPECT_EQ(c.message, prompt_.Texts()[0]);
        EXPECT_EQ(platform::faults::FaultError(c.fault), error_.code);
        EXPECT_EQ("\\Device\\Tessaly\\Floppy0", Target("F:")) << "the letter stays";
        EXPECT_EQ(c.stillAttached, HeldByTheDriver(image));

        // The lock ended with the handle, so the next unmount goes through; over an
        // empty device it only releases the letter.
        prompt_.Clear();
        EXPECT_EQ(UNMOUNT_OK, manager_.UnmountDrive("F:")) << prompt_.All();
        EXPECT_EQ("", Target("F:"));
        EXPECT_FALSE(HeldByTheDriver(image));
    }
}

}  // namespace
