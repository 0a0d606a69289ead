// Mounting for real: the driver service installed and started in the session host, an
// image mounted under a drive letter, read and written through the drive, unmounted
// and the service removed, all through the program's own operations.
#include "app/mount/DriverService.h"
#include "app/mount/MountManager.h"
#include "platform/host/HostClient.h"
#include "platform/ntdll/DosPath.h"
#include "tests/support/Prompts.h"
#include "tests/support/TestSupport.h"

#include <ntdddisk.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

// A sector-aligned buffer for the unbuffered drive handles.
struct SectorBuffer {
    explicit SectorBuffer(size_t size) : size(size)
    {
        if (posix_memalign(&data, 4096, size) != 0)
            abort();
        memset(data, 0, size);
    }
    ~SectorBuffer() { free(data); }
    uint8_t* Bytes() { return static_cast<uint8_t*>(data); }
    void* data = nullptr;
    size_t size;
};

HANDLE OpenDrive(const char* drive)
{
    std::string path = std::string("\\\\.\\") + drive;
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_NO_BUFFERING, nullptr);
}

class MountEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(INSTALL_OK, service_.InstallDriver(SessionIsWow64())) << Shown();
    }
    void TearDown() override { EXPECT_EQ(REMOVE_OK, service_.RemoveDriver()) << Shown(); }
    std::string Shown() const { return prompt_.All(); }
    // A 2 MiB image with a pattern: byte i holds (i / 512) % 251.
    std::string PatternImage(const char* name, uint64_t size = 2 << 20)
    {
        std::string path = temp_.File(name);
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>((i / 512) % 251);
        testing_support::WriteTestFile(path, bytes);
        return path;
    }

    testing_support::PrivateRuntime runtime_;
    testing_support::TempDir temp_;
    ErrorMessage error_;
    testing_support::RecordingPrompt prompt_;
    testing_support::RecordingChooser chooser_;
    DriverService service_{error_, prompt_};
    MountManager manager_{error_, prompt_, chooser_};
    MountRecord record_;
};

TEST_F(MountEndToEnd, MountReadWriteUnmount)
{
    std::string image = PatternImage("disk.img");
    ASSERT_EQ(MOUNT_OK, manager_.MountImage("E:", testing_support::WindowsPath(image).c_str(),
                                            &record_, FALSE))
        << Shown();
    char target[128];
    ASSERT_NE(0u, QueryDosDeviceA("E:", target, sizeof(target)));
    EXPECT_STREQ("\\Device\\Tessaly\\Fixed0", target);

    HANDLE drive = OpenDrive("E:");
    ASSERT_NE(INVALID_HANDLE_VALUE, drive) << GetLastError();
    GET_LENGTH_INFORMATION length{};
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(drive, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length,
                                sizeof(length), &returned, nullptr))
        << GetLastError();
    EXPECT_EQ(static_cast<LONGLONG>(2 << 20), length.Length.QuadPart);

    SectorBuffer buffer(4096);
    SetFilePointer(drive, 8192, nullptr, FILE_BEGIN);
    DWORD done = 0;
    ASSERT_TRUE(ReadFile(drive, buffer.data, 4096, &done, nullptr)) << GetLastError();
    EXPECT_EQ(4096u, done);
    EXPECT_EQ(16, buffer.Bytes()[0]);
    EXPECT_EQ(23, buffer.Bytes()[4095]);

    memset(buffer.data, 0xAB, 1024);
    SetFilePointer(drive, 512 * 3, nullptr, FILE_BEGIN);
    ASSERT_TRUE(WriteFile(drive, buffer.data, 1024, &done, nullptr)) << GetLastError();
    CloseHandle(drive);

    ASSERT_EQ(UNMOUNT_OK, manager_.UnmountDrive("E:")) << Shown();
    EXPECT_EQ(0u, QueryDosDeviceA("E:", target, sizeof(target)));
    std::vector<uint8_t> after = testing_support::ReadWholeFile(image);
    EXPECT_EQ(2u << 20, after.size());
    EXPECT_EQ(2, after[512 * 3 - 1]);
    EXPECT_EQ(0xAB, after[512 * 3]);
    EXPECT_EQ(0xAB, after[512 * 5 - 1]);
    EXPECT_EQ(5, after[512 * 5]);
}

// With the shared transfer area turned off, a drive's reads and writes of every size
// travel in the host's messages and land where they do through the area.
TEST_F(MountEndToEnd, TransfersInMessagesWhereNoAreaIsUsed)
{
    // Read when this thread's connection first transfers; the fixture's next connection
    // decides afresh.
    struct SocketTransport {
        SocketTransport() { setenv("QUILLON_TRANSPORT", "socket", 1); }
        ~SocketTransport() { unsetenv("QUILLON_TRANSPORT"); }
    } transport;
    std::string image = PatternImage("disk.img");
    ASSERT_EQ(MOUNT_OK, manager_.MountImage("E:", testing_support::WindowsPath(image).c_str(),
                                            &record_, FALSE))
        << Shown();
    HANDLE drive = OpenDrive("E:");
    ASSERT_NE(INVALID_HANDLE_VALUE, drive) << GetLastError();
    EXPECT_EQ(nullptr, host::TransferArea());
    for (DWORD size : {512u, 4096u, 1u << 20}) {
        SCOPED_TRACE(size);
        SectorBuffer buffer(size);
        SetFilePointer(drive, 4096, nullptr, FILE_BEGIN);
        DWORD done = 0;
        ASSERT_TRUE(ReadFile(drive, buffer.data, size, &done, nullptr)) << GetLastError();
        ASSERT_EQ(size, done);
        EXPECT_EQ(8, buffer.Bytes()[0]);
        EXPECT_EQ(static_cast<uint8_t>(((4096 + size - 1) / 512) % 251), buffer.Bytes()[size - 1]);
    }
    SectorBuffer written(8192);
    memset(written.data, 0xC3, 8192);
    SetFilePointer(drive, 1 << 20, nullptr, FILE_BEGIN);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(drive, written.data, 8192, &done, nullptr)) << GetLastError();
    EXPECT_EQ(8192u, done);
    CloseHandle(drive);
    ASSERT_EQ(UNMOUNT_OK, manager_.UnmountDrive("E:")) << Shown();
    std::string contents = testing_support::FileContents(image);
    ASSERT_EQ(static_cast<size_t>(2 << 20), contents.size());
    EXPECT_EQ(0xC3, static_cast<uint8_t>(contents[1 << 20]));
    EXPECT_EQ(0xC3, static_cast<uint8_t>(contents[(1 << 20) + 8191]));
    EXPECT_EQ(static_cast<uint8_t>(((1 << 20) + 8192) / 512 % 251),
              static_cast<uint8_t>(contents[(1 << 20) + 8192]))
        << "nothing beyond the write";
}

TEST_F(MountEndToEnd, APartitionLandsAtItsOffset)
{
    std::string image = PatternImage("parted.img", 4 << 20);
    {
        std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
        const unsigned char entry[16] = {0,    0,    0, 0, 0x06, 0,    0, 0,
                                         0x00, 0x08, 0, 0, 0x00, 0x10, 0, 0};
        file.seekp(446);
        file.write(reinterpret_cast<const char*>(entry), 16);
        std::string zeros(48, '\0');
        file.write(zeros.data(), 48);
        file.write("\x55\xaa", 2);
    }
    ASSERT_EQ(MOUNT_OK, manager_.MountImage("F:", testing_support::WindowsPath(image).c_str(),
                                            &record_, FALSE))
        << Shown();
    EXPECT_EQ(2048 * 512, record_.ImageOffset);
    HANDLE drive = OpenDrive("F:");
    ASSERT_NE(INVALID_HANDLE_VALUE, drive);
    SectorBuffer buffer(512);
    DWORD done = 0;
    ASSERT_TRUE(ReadFile(drive, buffer.data, 512, &done, nullptr));
    EXPECT_EQ((2048) % 251, buffer.Bytes()[0]) << "the disk's first sector is the partition's";
    memset(buffer.data, 0xCD, 512);
    SetFilePointer(drive, 512, nullptr, FILE_BEGIN);
    ASSERT_TRUE(WriteFile(drive, buffer.data, 512, &done, nullptr));
    CloseHandle(drive);
    ASSERT_EQ(UNMOUNT_OK, manager_.UnmountDrive("F:")) << Shown();
    std::vector<uint8_t> after = testing_support::ReadWholeFile(image);
    EXPECT_EQ(0xCD, after[2049 * 512]);
    EXPECT_EQ(0xCD, after[2050 * 512 - 1]);
    EXPECT_EQ(2050 % 251, after[2050 * 512]);
}

TEST_F(MountEndToEnd, UnmountFailsWhileAnotherHandleIsOpen)
{
    std::string image = PatternImage("busy.img");
    ASSERT_EQ(MOUNT_OK, manager_.MountImage("G:", testing_support::WindowsPath(image).c_str(),
                                            &record_, FALSE))
        << Shown();
    HANDLE holder = OpenDrive("G:");
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    prompt_.Clear();
    EXPECT_EQ(UNMOUNT_LOCK_FAILED, manager_.UnmountDrive("G:"));
    ASSERT_EQ(1u, prompt_.Shown().size());
    EXPECT_EQ("Failed to lock G:.\n\nAccess is denied. (error: 0x00000005)", prompt_.Texts()[0]);
    char target[128];
    EXPECT_NE(0u, QueryDosDeviceA("G:", target, sizeof(target))) << "the drive stays mounted";
    CloseHandle(holder);
    EXPECT_EQ(UNMOUNT_OK, manager_.UnmountDrive("G:")) << Shown();
}

std::string Target(const char* drive)
{
    char target[128];
    return QueryDosDeviceA(drive, target, sizeof(target)) ? target : "";
}

TEST_F(MountEndToEnd, DevicesAreNumberedPerKindAndReused)
{
    std::string floppy = temp_.File("floppy.img");
    testing_support::MakeZeroFile(floppy, 1474560);
    std::string disk = PatternImage("disk.img");
    ASSERT_EQ(MOUNT_OK, manager_.MountImage("J:", testing_support::WindowsPath(floppy).c_str(),
                                            &record_, FALSE));
    ASSERT_EQ(MOUNT_OK, manager_.MountImage("K:", testing_support::WindowsPath(disk).c_str(),
                                            &record_, FALSE));
    EXPECT_EQ("\\Device\\Tessaly\\Floppy0", Target("J:"));
    EXPECT_EQ("\\Device\\Tessaly\\Fixed0", Target("K:")) << "each kind counts from 0";
    ASSERT_EQ(MOUNT_OK, manager_.MountImage(
                            "E:", testing_support::WindowsPath(PatternImage("d1.img")).c_str(),
                            &record_, FALSE));
    ASSERT_EQ(MOUNT_OK, manager_.MountImage(
                            "L:", testing_support::WindowsPath(PatternImage("d2.img")).c_str(),
                            &record_, FALSE));
    EXPECT_EQ("\\Device\\Tessaly\\Fixed1", Target("E:"));
    EXPECT_EQ("\\Device\\Tessaly\\Fixed2", Target("L:"));
    ASSERT_EQ(UNMOUNT_OK, manager_.UnmountDrive("E:"));
    ASSERT_EQ(MOUNT_OK, manager_.MountImage(
                            "M:", testing_support::WindowsPath(PatternImage("d3.img")).c_str(),
                            &record_, FALSE));
    EXPECT_EQ("\\Device\\Tessaly\\Fixed1", Target("M:")) << "the freed device is taken again";
    for (const char* drive : {"J:", "K:", "L:", "M:"})
        EXPECT_EQ(UNMOUNT_OK, manager_.UnmountDrive(drive)) << Shown();
}

TEST_F(MountEndToEnd, TheSixthImageOfAKindFindsNoDevice)
{
    const char* drives[] = {"N:", "O:", "P:", "Q:", "R:"};
    for (const char* drive : drives) {
        std::string floppy = temp_.File(std::string(1, drive[0]) + ".img");
        testing_support::MakeZeroFile(floppy, 1474560);
        ASSERT_EQ(MOUNT_OK, manager_.MountImage(drive, testing_support::WindowsPath(floppy).c_str(),
                                                &record_, FALSE))
            << Shown();
    }
    std::string sixth = temp_.File("sixth.img");
    testing_support::MakeZeroFile(sixth, 1474560);
    prompt_.Clear();
    EXPECT_EQ(
        MOUNT_OPEN_FAILED,
        manager_.MountImage("S:", testing_support::WindowsPath(sixth).c_str(), &record_, FALSE));
    ASSERT_FALSE(prompt_.Shown().empty());
    EXPECT_EQ("The maximum number of mounted drives for this drive type has been reached.\n"
              "Please unmount an existing drive of this type to continue.",
              prompt_.Texts().back());
    EXPECT_EQ("", Target("S:")) << "the chosen letter is not left defined";
    for (const char* drive : drives)
        EXPECT_EQ(UNMOUNT_OK, manager_.UnmountDrive(drive)) << Shown();
}

TEST_F(MountEndToEnd, DrivesLeftByAnEarlierRunAreReleasedAtStart)
{
    // Three CD images, so the third drive points at CdDvd2.
    std::vector<std::string> isos;
    for (int i = 0; i < 3; ++i) {
        std::string iso = temp_.File("disc" + std::to_string(i) + ".iso");
        std::vector<uint8_t> bytes(64 * 2048, 0);
        memcpy(&bytes[32769], "CD001", 5);
        bytes[32848] = 64;     // volume space size: 64 blocks
        bytes[32896 + 1] = 8;  // logical block size: 2048
        testing_support::WriteTestFile(iso, bytes);
        isos.push_back(iso);
    }
    ASSERT_EQ(MOUNT_OK, manager_.MountImage("T:", testing_support::WindowsPath(isos[0]).c_str(),
                                            &record_, FALSE));
    ASSERT_EQ(MOUNT_OK, manager_.MountImage("U:", testing_support::WindowsPath(isos[1]).c_str(),
                                            &record_, FALSE));
    ASSERT_EQ(MOUNT_OK, manager_.MountImage("V:", testing_support::WindowsPath(isos[2]).c_str(),
                                            &record_, FALSE));
    ASSERT_EQ("\\Device\\Tessaly\\CdDvd2", Target("V:"));
    ASSERT_EQ(UNMOUNT_OK, manager_.UnmountDrive("T:"));
    ASSERT_EQ(UNMOUNT_OK, manager_.UnmountDrive("U:"));

    // The next start of the program finds V: still there and releases it.
    MountManager nextRun(error_, prompt_, chooser_);
    prompt_.Clear();
    nextRun.UnmountLeftoverDrives();
    EXPECT_TRUE(prompt_.Shown().empty()) << Shown();
    EXPECT_EQ("", Target("V:"));
    ASSERT_EQ(MOUNT_OK, nextRun.MountImage("W:", testing_support::WindowsPath(isos[2]).c_str(),
                                           &record_, FALSE));
    EXPECT_EQ("\\Device\\Tessaly\\CdDvd0", Target("W:"));
    EXPECT_EQ(1, record_.ReadOnly);
    EXPECT_EQ(UNMOUNT_OK, nextRun.UnmountDrive("W:"));
}

TEST_F(MountEndToEnd, AClientKilledWithRequestsInFlightLeavesNothingBehind)
{
    std::string image = PatternImage("shared.img", 8 << 20);
    ASSERT_EQ(MOUNT_OK, manager_.MountImage("X:", testing_support::WindowsPath(image).c_str(),
                                            &record_, FALSE))
        << Shown();
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    pid_t reader = fork();
    if (reader == 0) {
        alarm(30);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([t, &ready] {
                HANDLE drive = OpenDrive("X:");
                SectorBuffer buffer(65536);
                if (t == 0 && write(ready[1], "r", 1) != 1)
                    _exit(2);
                for (uint64_t i = 0;; ++i) {
                    LARGE_INTEGER at;
                    at.QuadPart = static_cast<LONGLONG>((i * 65536 + t * 131072) % (8 << 20));
                    DWORD done = 0;
                    SetFilePointerEx(drive, at, nullptr, FILE_BEGIN);
                    ReadFile(drive, buffer.data, 65536, &done, nullptr);
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        _exit(0);
    }
    char byte;
    ASSERT_EQ(1, read(ready[0], &byte, 1));
    usleep(200000);
    kill(reader, SIGKILL);
    waitpid(reader, nullptr, 0);

    // The host closed the dead client's handles: the volume can be locked again.
    int result = UNMOUNT_LOCK_FAILED;
    for (int attempt = 0; attempt < 50 && result == UNMOUNT_LOCK_FAILED; ++attempt) {
        prompt_.Clear();
        result = manager_.UnmountDrive("X:");
        if (result == UNMOUNT_LOCK_FAILED)
            usleep(20000);
    }
    EXPECT_EQ(UNMOUNT_OK, result) << Shown();
    ASSERT_EQ(MOUNT_OK, manager_.MountImage("X:", testing_support::WindowsPath(image).c_str(),
                                            &record_, FALSE))
        << Shown();
    EXPECT_EQ(UNMOUNT_OK, manager_.UnmountDrive("X:")) << "the host and the device serve on";
}

// The session host killed while a drive is open in this process: calls on the handle fail
// at once with a clear error instead of hanging, and the drive is gone with the host.
TEST(HostLoss, ADriveHandleFailsPromptlyWhenTheHostDies)
{
    testing_support::PrivateRuntime runtime;
    testing_support::TempDir temp;
    ErrorMessage error;
    testing_support::RecordingPrompt prompt;
    testing_support::RecordingChooser chooser;
    DriverService service(error, prompt);
    ASSERT_EQ(INSTALL_OK, service.InstallDriver(SessionIsWow64())) << prompt.All();
    std::string image = temp.File("lost.img");
    testing_support::MakeZeroFile(image, 1 << 20);
    MountManager manager(error, prompt, chooser);
    MountRecord record;
    ASSERT_EQ(MOUNT_OK,
              manager.MountImage("E:", testing_support::WindowsPath(image).c_str(), &record, FALSE))
        << prompt.All();
    HANDLE drive = OpenDrive("E:");
    ASSERT_NE(INVALID_HANDLE_VALUE, drive);

    host::PayloadWriter hello;
    hello.U32(host::kProtocolVersion);
    host::Reply reply;
    ASSERT_EQ(STATUS_SUCCESS, host::Transact(host::MessageType::Hello, hello, &reply));
    host::PayloadReader reader = reply.Body();
    reader.U32();
    pid_t hostPid = static_cast<pid_t>(reader.U32());
    ASSERT_GT(hostPid, 0);
    ASSERT_EQ(0, kill(hostPid, SIGKILL));
    for (int i = 0; i < 250 && kill(hostPid, 0) == 0; ++i)
        usleep(20000);

    SectorBuffer buffer(512);
    DWORD done = 0;
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(ReadFile(drive, buffer.data, 512, &done, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    CloseHandle(drive);
    EXPECT_EQ(INVALID_HANDLE_VALUE, OpenDrive("E:")) << "the drive went with its host";
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

}  // namespace
