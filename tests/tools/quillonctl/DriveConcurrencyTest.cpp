// quillonctl's drive commands meeting other processes: a mount of a letter that another
// process is unmounting, a mount whose device was taken between its choice and its
// attach, two mounts of one kind at once, letters left pointing at empty devices, and
// stop while a program holds a drive open. Each command is its own process; the test
// process plays the other program through the drive letters and the volume lock.
#include "common/QtdControl.h"
#include "platform/ntdll/Prefix.h"
#include "tests/support/TestSupport.h"

#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace {

using testing_support::ProcessResult;

const char kFixed0[] = "\\Device\\Tessaly\\Fixed0";
const char kFixed1[] = "\\Device\\Tessaly\\Fixed1";

ProcessResult Ctl(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), QUILLONCTL_PATH);
    return testing_support::RunProgram(arguments);
}

// Every definition of a drive name, newest first; empty when it has none.
std::vector<std::string> Targets(const char* drive)
{
    char buffer[1024];
    DWORD length = QueryDosDeviceA(drive, buffer, sizeof(buffer));
    std::vector<std::string> targets;
    for (DWORD at = 0; at < length && buffer[at]; at += static_cast<DWORD>(strlen(buffer + at)) + 1)
        targets.push_back(buffer + at);
    return targets;
}

HANDLE OpenDrive(const char* drive)
{
    std::string path = std::string("\\\\.\\") + drive;
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_NO_BUFFERING, nullptr);
}

bool Control(HANDLE handle, DWORD code)
{
    DWORD returned = 0;
    return DeviceIoControl(handle, code, nullptr, 0, nullptr, 0, &returned, nullptr) != FALSE;
}

// The first sector of a drive as read through it, empty when it cannot be read.
std::string FirstSector(HANDLE drive)
{
    void* buffer = nullptr;
    if (posix_memalign(&buffer, 4096, 512) != 0)
        return std::string();
    DWORD done = 0;
    SetFilePointer(drive, 0, nullptr, FILE_BEGIN);
    std::string sector;
    if (ReadFile(drive, buffer, 512, &done, nullptr) && done == 512)
        sector.assign(static_cast<char*>(buffer), 512);
    free(buffer);
    return sector;
}

class DriveConcurrency : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testing_support::HaveProgram("mkfs.fat"))
            GTEST_SKIP() << "mkfs.fat is not installed";
    }
    void TearDown() override { Ctl({"stop"}); }

    // An 8 MiB FAT file system made by mkfs.fat, which mounts as a fixed disk; its volume
    // serial number tells one image's boot sector from another's.
    std::string FixedDisk(const std::string& name)
    {
        std::string path = temp_.File(name);
        char serial[16];
        snprintf(serial, sizeof(serial), "%08X", 0x51000000u + serial_++);
        EXPECT_TRUE(testing_support::Shell("mkfs.fat -C -i " + std::string(serial) + " '" + path +
                                           "' 8192"));
        return path;
    }
    std::string BootSector(const std::string& path)
    {
        return testing_support::FileContents(path).substr(0, 512);
    }

    testing_support::PrivateRuntime runtime_;
    testing_support::TempDir temp_;
    unsigned serial_ = 0;
};

// The other process's unmount holds the volume locked: opening the drive is refused, but
// the letter is not free, and a mount of it must not stack a second definition on it.
TEST_F(DriveConcurrency, AMountOfALetterBeingUnmountedIsRefused)
{
    std::string first = FixedDisk("first.img"), second = FixedDisk("second.img");
    ProcessResult result = Ctl({"mount", "E:", first});
    ASSERT_EQ(0, result.status) << result.err;
    HANDLE unmounting = OpenDrive("E:");
    ASSERT_NE(INVALID_HANDLE_VALUE, unmounting);
    ASSERT_TRUE(Control(unmounting, FSCTL_LOCK_VOLUME)) << GetLastError();

    result = Ctl({"mount", "E:", second});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("E: is already being used.\n", result.err);
    EXPECT_EQ(std::vector<std::string>{kFixed0}, Targets("E:")) << "no second definition stacked";

    ASSERT_TRUE(Control(unmounting, FSCTL_UNLOCK_VOLUME));
    CloseHandle(unmounting);
    result = Ctl({"unmount", "E:"});
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_TRUE(Targets("E:").empty());
    EXPECT_EQ("", Ctl({"list"}).out);
    result = Ctl({"mount", "F:", second});
    ASSERT_EQ(0, result.status) << "the refused image is attached nowhere: " << result.err;
    HANDLE drive = OpenDrive("F:");
    EXPECT_EQ(BootSector(second), FirstSector(drive));
    CloseHandle(drive);
}

// Another mount attached an image to the lowest free device after this mount chose it
// (simulated by a device that holds an image while no letter points at it): the attach
// finds the device taken, and the mount goes on to the next free one.
TEST_F(DriveConcurrency, AMountWhoseDeviceWasTakenMeanwhileTakesTheNextOne)
{
    std::string other = FixedDisk("other.img"), disk = FixedDisk("disk.img");
    ProcessResult result = Ctl({"mount", "T:", other});
    ASSERT_EQ(0, result.status) << result.err;
    ASSERT_TRUE(DefineDosDeviceA(DDD_REMOVE_DEFINITION, "T:", nullptr));

    result = Ctl({"mount", "E:", disk});
    ASSERT_EQ(0, result.status) << result.err;
    EXPECT_EQ("", result.err);
    EXPECT_EQ(std::vector<std::string>{kFixed1}, Targets("E:"));
    HANDLE drive = OpenDrive("E:");
    EXPECT_EQ(BootSector(disk), FirstSector(drive)) << "the drive serves its own image";
    CloseHandle(drive);

    ASSERT_TRUE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "T:", kFixed0));
    EXPECT_EQ(0, Ctl({"unmount", "T:"}).status);
    EXPECT_EQ(0, Ctl({"unmount", "E:"}).status);
}

// With every device of the kind holding an image that no letter shows, the mount tries
// each once and then gives the maximum-reached message, leaving its letter undefined.
TEST_F(DriveConcurrency, AMountFindingEveryDeviceTakenGivesUp)
{
    for (int i = 0; i < QTD_DEVICES_PER_KIND; ++i) {
        ProcessResult result =
            Ctl({"mount", "T:", FixedDisk("taken" + std::to_string(i) + ".img")});
        ASSERT_EQ(0, result.status) << result.err;
        ASSERT_TRUE(DefineDosDeviceA(DDD_REMOVE_DEFINITION, "T:", nullptr));
    }
    ProcessResult result = Ctl({"mount", "E:", FixedDisk("disk.img")});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("The maximum number of mounted drives for this drive type has been reached.\n"
              "Please unmount an existing drive of this type to continue.\n",
              result.err);
    EXPECT_TRUE(Targets("E:").empty());
    for (int i = 0; i < QTD_DEVICES_PER_KIND; ++i) {
        std::string device = "\\Device\\Tessaly\\Fixed" + std::to_string(i);
        ASSERT_TRUE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "T:", device.c_str()));
        EXPECT_EQ(0, Ctl({"unmount", "T:"}).status) << device;
    }
}

// Two mounts of one kind at once both choose the lowest free device now and then; the
// one whose attach comes second then takes the next device. The service is started
// beforehand: two first mounts at once race over installing it, which is not the race
// looked at here.
TEST_F(DriveConcurrency, TwoMountsOfOneKindAtOnceBothSucceed)
{
    std::string disks[2] = {FixedDisk("one.img"), FixedDisk("two.img")};
    const char* drives[2] = {"E:", "F:"};
    ASSERT_EQ(0, Ctl({"mount", drives[0], disks[0]}).status);
    ASSERT_EQ(0, Ctl({"unmount", drives[0]}).status);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        ProcessResult results[2];
        std::thread second([&] { results[1] = Ctl({"mount", drives[1], disks[1]}); });
        results[0] = Ctl({"mount", drives[0], disks[0]});
        second.join();
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(0, results[i].status) << drives[i] << ": " << results[i].err;
        std::vector<std::string> e = Targets("E:"), f = Targets("F:");
        ASSERT_EQ(1u, e.size());
        ASSERT_EQ(1u, f.size());
        EXPECT_NE(e[0], f[0]) << "one device each";
        for (int i = 0; i < 2; ++i) {
            HANDLE drive = OpenDrive(drives[i]);
            EXPECT_EQ(BootSector(disks[i]), FirstSector(drive)) << drives[i];
            CloseHandle(drive);
        }
        for (const char* drive : drives)
            ASSERT_EQ(0, Ctl({"unmount", drive}).status) << drive;
    }
}

// A letter that points at an empty device holds nothing to lose: unmount removes it and
// frees its device. Such letters are left by a client killed right after it defined its
// letter (made here directly), by an unmount cut short after the detach, and by a mount
// killed before it removed a letter to the sixth device, which does not exist.
TEST_F(DriveConcurrency, ALetterPointingAtAnEmptyDeviceIsUnmounted)
{
    std::string disk = FixedDisk("disk.img");
    ProcessResult result = Ctl({"mount", "E:", disk});
    ASSERT_EQ(0, result.status) << result.err;
    ASSERT_TRUE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "K:", kFixed1));
    ASSERT_TRUE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "L:", "\\Device\\Tessaly\\Fixed5"));
    HANDLE interrupted = OpenDrive("E:");
    ASSERT_NE(INVALID_HANDLE_VALUE, interrupted);
    ASSERT_TRUE(Control(interrupted, FSCTL_LOCK_VOLUME));
    ASSERT_TRUE(Control(interrupted, IOCTL_QTD_UNMOUNT));
    CloseHandle(interrupted);
    // The empty device shows as an empty disk file; the missing one shows none.
    std::string drives = platform::RuntimeDirectory() + "/drives/";
    EXPECT_EQ("E:\t\\Device\\Tessaly\\Fixed0\t" + drives + "E\nK:\t\\Device\\Tessaly\\Fixed1\t" +
                  drives + "K\nL:\t\\Device\\Tessaly\\Fixed5\n",
              Ctl({"list"}).out);

    struct Case {
        const char* drive;
        const char* how;
    };
    for (const Case& c :
         {Case{"K:", "defined by a killed client"}, Case{"E:", "detached by a cut-short unmount"},
          Case{"L:", "a device that does not exist"}}) {
        SCOPED_TRACE(c.how);
        result = Ctl({"unmount", c.drive});
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ("", result.err);
        EXPECT_TRUE(Targets(c.drive).empty());
    }
    EXPECT_EQ("", Ctl({"list"}).out);
    result = Ctl({"mount", "K:", disk});
    ASSERT_EQ(0, result.status) << result.err;
    EXPECT_EQ(std::vector<std::string>{kFixed0}, Targets("K:")) << "the devices are free again";
}

// stop while a program holds a drive open: that drive cannot be unmounted, so the
// service keeps running and serving it, stop says which drive kept it, and a later stop
// finishes the job.
TEST_F(DriveConcurrency, StopKeepsTheServiceWhileADriveCannotBeUnmounted)
{
    std::string held = FixedDisk("held.img"), free = FixedDisk("free.img");
    ASSERT_EQ(0, Ctl({"mount", "G:", held}).status);
    ASSERT_EQ(0, Ctl({"mount", "H:", free}).status);
    HANDLE holder = OpenDrive("G:");
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);

    ProcessResult result = Ctl({"stop"});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("Failed to lock G:.\n\nAccess is denied. (error: 0x00000005)\n\n"
              "The driver service was not stopped because G: could not be unmounted.\n",
              result.err);
    EXPECT_EQ("G:\t\\Device\\Tessaly\\Fixed0\t" + platform::RuntimeDirectory() + "/drives/G\n",
              Ctl({"list"}).out)
        << "H: is unmounted";
    EXPECT_EQ(BootSector(held), FirstSector(holder)) << "the service still serves G:";
    result = Ctl({"mount", "H:", free});
    EXPECT_EQ(0, result.status) << "the service is still installed: " << result.err;

    CloseHandle(holder);
    result = Ctl({"stop"});
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ("", Ctl({"list"}).out);
}

}  // namespace
