// quillonctl mount, list, read, unmount and stop as a user runs them: each call its own
// process, the host and the driver living on between them, another process holding the
// drive, and the statuses and messages of each failure.
#include "platform/host/HostClient.h"
#include "platform/ntdll/DosPath.h"
#include "platform/ntdll/Prefix.h"
#include "tests/support/TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using testing_support::ProcessResult;

ProcessResult Ctl(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), QUILLONCTL_PATH);
    return testing_support::RunProgram(arguments);
}

class DriveCli : public ::testing::Test {
protected:
    void TearDown() override { Ctl({"stop"}); }
    std::string Image(const char* name, size_t size)
    {
        std::string path = temp_.File(name);
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + i / 4096);
        testing_support::WriteTestFile(path, bytes);
        return path;
    }

    testing_support::PrivateRuntime runtime_;
    testing_support::TempDir temp_;
};

TEST_F(DriveCli, MountListReadUnmountStop)
{
    std::string disk = Image("disk.img", 4 << 20);
    ProcessResult result = Ctl({"mount", "e:", disk});
    ASSERT_EQ(0, result.status) << result.err;
    EXPECT_EQ("Failed to detect drive type for " + testing_support::WindowsPath(disk) +
                  ".\nAssuming image file is a fixed drive.\n",
              result.err);
    result = Ctl({"list"});
    EXPECT_EQ("E:\t\\Device\\Tessaly\\Fixed0\t" + platform::RuntimeDirectory() + "/drives/E\n",
              result.out);

    std::vector<uint8_t> bytes = testing_support::ReadWholeFile(disk);
    result = Ctl({"read", "E:"});
    ASSERT_EQ(0, result.status) << result.err;
    EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == result.out)
        << "the whole disk, " << result.out.size() << " bytes of " << bytes.size();
    result = Ctl({"read", "E:", "1000", "3000"});
    ASSERT_EQ(0, result.status) << result.err;
    EXPECT_EQ(std::string(bytes.begin() + 1000, bytes.begin() + 4000), result.out)
        << "an unaligned range is cut from aligned reads";
    result = Ctl({"read", "E:", "0x3FFF00"});
    EXPECT_EQ(256u, result.out.size()) << "the rest up to the end";

    result = Ctl({"unmount", "E:"});
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ("", Ctl({"list"}).out);
    result = Ctl({"stop"});
    EXPECT_EQ(0, result.status) << result.err;
    result = Ctl({"stop"});
    EXPECT_EQ(0, result.status) << "nothing left to stop";
}

TEST_F(DriveCli, PartitionsAsk)
{
    std::string disk = Image("parted.img", 4 << 20);
    {
        FILE* file = fopen(disk.c_str(), "r+b");
        const unsigned char table[66] = {
            0, 0, 0, 0, 0x06, 0, 0, 0, 0x00, 0x08, 0, 0, 0x00, 0x04, 0, 0,  // 2048, 1024
            0, 0, 0, 0, 0x83, 0, 0, 0, 0x00, 0x10, 0, 0, 0x00, 0x08, 0, 0,  // 4096, 2048
            0, 0, 0, 0, 0,    0, 0, 0, 0,    0,    0, 0, 0,    0,    0, 0,    0,
            0, 0, 0, 0, 0,    0, 0, 0, 0,    0,    0, 0, 0,    0,    0, 0x55, 0xAA};
        fseek(file, 446, SEEK_SET);
        fwrite(table, 1, sizeof(table), file);
        fclose(file);
    }
    ProcessResult result = Ctl({"mount", "F:", disk});
    EXPECT_EQ(3, result.status);
    EXPECT_EQ(
        "0\tPartition 0, FAT16 >32MB (512.00 kB)\n1\tPartition 1, Linux Ext2/Ext3 (1.00 MB)\n",
        result.err);
    EXPECT_EQ("", Ctl({"list"}).out);
    EXPECT_EQ(2, Ctl({"mount", "--partition", "2", "F:", disk}).status);
    result = Ctl({"mount", "--partition", "1", "F:", disk});
    ASSERT_EQ(0, result.status) << result.err;
    std::vector<uint8_t> bytes = testing_support::ReadWholeFile(disk);
    result = Ctl({"read", "F:", "0", "512"});
    EXPECT_EQ(std::string(bytes.begin() + 4096 * 512, bytes.begin() + 4097 * 512), result.out);
}

TEST_F(DriveCli, AnotherProcessHoldingTheDriveBlocksUnmount)
{
    std::string disk = Image("held.img", 1 << 20);
    ASSERT_EQ(0, Ctl({"mount", "G:", disk}).status);
    int ready[2], release[2];
    ASSERT_EQ(0, pipe(ready));
    ASSERT_EQ(0, pipe(release));
    pid_t holder = fork();
    if (holder == 0) {
        alarm(30);
        close(release[1]);
        HANDLE drive = CreateFileA("\\\\.\\G:", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr);
        char opened = drive != INVALID_HANDLE_VALUE ? 'y' : 'n';
        if (write(ready[1], &opened, 1) != 1)
            _exit(2);
        char unused;
        if (read(release[0], &unused, 1) < 0)
            _exit(2);
        CloseHandle(drive);
        host::DisconnectFromHost();
        _exit(0);
    }
    close(release[0]);
    char opened = 'n';
    ASSERT_EQ(1, read(ready[0], &opened, 1));
    ASSERT_EQ('y', opened);

    ProcessResult result = Ctl({"unmount", "G:"});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("Failed to lock G:.\n\nAccess is denied. (error: 0x00000005)\n", result.err);
    EXPECT_EQ("G:\t\\Device\\Tessaly\\Fixed0\t" + platform::RuntimeDirectory() + "/drives/G\n",
              Ctl({"list"}).out)
        << "the drive stays mounted";

    close(release[1]);
    waitpid(holder, nullptr, 0);
    result = Ctl({"unmount", "G:"});
    EXPECT_EQ(0, result.status) << result.err;
}

TEST_F(DriveCli, PathsWithSpacesAndNonAsciiCharacters)
{
    std::string disk = Image("ein Abbild \xC3\xA4\xE6\x98\xA0\xE5\x83\x8F.img", 1 << 20);
    ProcessResult result = Ctl({"mount", "K:", disk});
    ASSERT_EQ(0, result.status) << result.err;
    std::vector<uint8_t> bytes = testing_support::ReadWholeFile(disk);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4096),
              Ctl({"read", "K:", "0", "4096"}).out);
    EXPECT_EQ(0, Ctl({"unmount", "K:"}).status);
}

TEST_F(DriveCli, BadArgumentsAndTakenLetters)
{
    std::string disk = Image("disk.img", 1 << 20);
    for (std::vector<std::string> arguments : {std::vector<std::string>{"mount", "E", disk},
                                               {"mount", "1:", disk},
                                               {"mount", "E:"},
                                               {"unmount", "[:"},
                                               {"read", "E:", "-5"},
                                               {"read"},
                                               {"list", "x"}}) {
        ProcessResult result = Ctl(arguments);
        EXPECT_EQ(2, result.status)
            << arguments[0] << " " << (arguments.size() > 1 ? arguments[1] : "");
    }
    ProcessResult result = Ctl({"mount", "C:", disk});
    EXPECT_EQ(1, result.status);
    EXPECT_NE(std::string::npos, result.err.find("C: is already being used.\n"));
    result = Ctl({"mount", "H:", temp_.File("missing.img")});
    EXPECT_EQ(1, result.status);
    EXPECT_NE(std::string::npos, result.err.find("(error: 0x00000002)"));
    EXPECT_EQ("", Ctl({"list"}).out) << "nothing left behind";
    result = Ctl({"unmount", "H:"});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ(0u, result.err.find("Failed to open H:."));
    result = Ctl({"mount", "I:", "\\\\server"});
    EXPECT_EQ(1, result.status) << "a network path without a share";
    EXPECT_NE(std::string::npos, result.err.find("The network path was not found."));
}

}  // namespace
