// The drives' disk files, read and changed by real Linux tools through a real host with
// images mounted by quillonctl: a FAT floppy through mtools, an ISO through isoinfo and
// blkid, an NTFS disk through ntfs-3g's tools, the chosen partition of an MBR disk with
// transfers of any alignment landing inside the partition only, a read-only drive
// refusing write opens, a bad-sector block failing reads with EIO, an unmount refused
// while a file is open, a dismount cutting the file off, concurrent readers, and a host
// killed under an open file: the reader gets an error, nothing hangs, and the next host
// removes the stale mount; a file closed after its letter went lets go of the volume.
#include "platform/ntdll/Prefix.h"
#include "platform/ntdll/DrivesFolder.h"
#include "tests/platform/host/HostProcess.h"
#include "tests/support/TestSupport.h"

#include "platform/host/HostClient.h"

#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using host_testing::Ctl;
using host_testing::IsMountPoint;
using host_testing::Pattern;

using testing_support::ProcessResult;
using testing_support::RunProgram;

constexpr unsigned kAnswerSeconds = 20;  // far longer than any step takes

// A tool of the system, killed when it does not end in time.
ProcessResult Tool(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(),
                     {"/usr/bin/timeout", "-s", "KILL", std::to_string(kAnswerSeconds)});
    return RunProgram(arguments);
}

// What reading length bytes at offset of the file gives, or the errno of the failure,
// in a child process ended when it takes too long (a hang fails instead of hanging).
struct ChildRead {
    int error = 0;      // 0: read; ETIMEDOUT: no answer in time
    std::string bytes;  // what was read
};

ChildRead ReadInChild(int fd, off_t offset, size_t length)
{
    int result[2];
    ChildRead outcome;
    if (pipe(result) != 0) {
        outcome.error = errno;
        return outcome;
    }
    pid_t child = fork();
    if (child == 0) {
        alarm(kAnswerSeconds);
        close(result[0]);
        std::string buffer(length, '\0');
        ssize_t got = pread(fd, buffer.data(), length, offset);
        int error = got < 0 ? errno : 0;
        buffer.resize(got < 0 ? 0 : static_cast<size_t>(got));
        bool sent =
            write(result[1], &error, sizeof(error)) == sizeof(error) &&
            write(result[1], buffer.data(), buffer.size()) == static_cast<ssize_t>(buffer.size());
        _exit(sent ? 0 : 1);
    }
    close(result[1]);
    if (read(result[0], &outcome.error, sizeof(outcome.error)) != sizeof(outcome.error))
        outcome.error = ETIMEDOUT;
    char chunk[4096];
    for (ssize_t got; (got = read(result[0], chunk, sizeof(chunk))) > 0;)
        outcome.bytes.append(chunk, static_cast<size_t>(got));
    close(result[0]);
    waitpid(child, nullptr, 0);
    return outcome;
}

class DriveExport : public ::testing::Test {
protected:
    void SetUp() override { folder_ = platform::RuntimeDirectory() + "/drives"; }

    void TearDown() override
    {
        Ctl({"stop"});
        host::DisconnectFromHost();
        pid_t pid = host_testing::Hello();
        if (pid > 0) {
            Ctl({"stop"});
            host::DisconnectFromHost();
            host_testing::WaitFor([&] { return !host_testing::ProcessAlive(pid); }, 10000);
        }
        if (IsMountPoint(folder_))
            umount2(folder_.c_str(), MNT_DETACH);  // never leave a mount behind
    }

    std::string Export(const char* letter) const { return folder_ + "/" + letter; }

    void Mount(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command = {"mount"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        ProcessResult mounted = Ctl(command);
        ASSERT_EQ(0, mounted.status) << mounted.err;
    }

    testing_support::PrivateRuntime runtime_;
    testing_support::TempDir temp_;
    std::string folder_;
};

TEST_F(DriveExport, FatFloppyIsListedAndChangedByMtools)
{
    if (!testing_support::HaveProgram("mkfs.fat") || !testing_support::HaveProgram("mdir"))
        GTEST_SKIP() << "mkfs.fat or mtools is not installed";
    std::string image = temp_.File("floppy.img");
    std::string first = temp_.File("first.txt");
    std::string second = temp_.File("second.txt");
    testing_support::WriteTestFile(first, std::string("first file\n"));
    testing_support::WriteTestFile(second, Pattern(70000, 1));
    ASSERT_EQ(0, Tool({"mkfs.fat", "-C", image, "1440"}).status);
    ASSERT_EQ(0, Tool({"mcopy", "-i", image, first, "::FIRST.TXT"}).status);
    Mount({"E:", image});

    ProcessResult listed = Tool({"mdir", "-i", Export("E")});
    ASSERT_EQ(0, listed.status) << listed.err;
    EXPECT_NE(std::string::npos, listed.out.find("FIRST    TXT"));
    struct stat status;
    ASSERT_EQ(0, stat(Export("E").c_str(), &status));
    EXPECT_EQ(1474560, status.st_size);
    EXPECT_TRUE(S_ISREG(status.st_mode));

    ProcessResult copied = Tool({"mcopy", "-i", Export("E"), second, "::SECOND.BIN"});
    ASSERT_EQ(0, copied.status) << copied.err;
    EXPECT_EQ(0, Tool({"cmp", Export("E"), image}).status);
    ASSERT_EQ(0, Ctl({"unmount", "E:"}).status);
    EXPECT_FALSE(IsMountPoint(folder_)) << "the last letter went, the mount stayed";

    std::string back = temp_.File("back.bin");
    ASSERT_EQ(0, Tool({"mcopy", "-i", image, "::SECOND.BIN", back}).status);
    EXPECT_EQ(testing_support::FileContents(second), testing_support::FileContents(back));
}

// As root, the disk file attached as a read-only loop device: the kernel mounts the
// disk's ext2 file system from it (a file system every Linux kernel has) and reads its
// files; the drive is in use until the loop device is detached.
TEST_F(DriveExport, LoopDeviceOnTheFileMountsItsFileSystem)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "attaching a loop device needs root";
    if (!testing_support::HaveProgram("mke2fs") || !testing_support::HaveProgram("losetup"))
        GTEST_SKIP() << "mke2fs or losetup is not installed";
    std::string content = temp_.File("content");
    ASSERT_EQ(0, mkdir(content.c_str(), 0700));
    std::string hello = Pattern(100000, 4);
    testing_support::WriteTestFile(content + "/hello.bin", hello);
    std::string image = temp_.File("disk.img");
    ASSERT_EQ(0, Tool({"mke2fs", "-q", "-t", "ext2", "-d", content, image, "4M"}).status);
    Mount({"E:", image});

    ProcessResult attached = Tool({"losetup", "-f", "--show", "-r", Export("E")});
    if (attached.status != 0)
        GTEST_SKIP() << "this machine gives no loop device: " << attached.err;
    std::string device = attached.out.substr(0, attached.out.find('\n'));
    std::string folder = temp_.File("mnt");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    bool mounted = mount(device.c_str(), folder.c_str(), "ext2", MS_RDONLY, nullptr) == 0;
    int mountError = errno;
    if (mounted) {
        EXPECT_EQ(hello, testing_support::FileContents(folder + "/hello.bin"));
        EXPECT_NE(0, Ctl({"unmount", "E:"}).status) << "unmounted under a mounted loop device";
        EXPECT_EQ(0, umount(folder.c_str()));
    }
    EXPECT_EQ(0, Tool({"losetup", "-d", device}).status);
    if (!mounted)
        GTEST_SKIP() << "the loop device attached but this machine cannot mount ext2: "
                     << strerror(mountError);
    EXPECT_TRUE(host_testing::WaitFor(
        [&] {
            return Ctl({"unmount", "E:"}).status == 0;
        },
        5000))
        << "the drive stayed in use after the loop device was detached";
}

TEST_F(DriveExport, IsoIsListedByIsoinfoAndRefusesWriteOpens)
{
    if (!testing_support::HaveProgram("xorriso") || !testing_support::HaveProgram("isoinfo"))
        GTEST_SKIP() << "xorriso or isoinfo is not installed";
    std::string tree = temp_.File("tree");
    ASSERT_EQ(0, mkdir(tree.c_str(), 0755));
    testing_support::WriteTestFile(tree + "/HELLO.TXT", std::string("hello\n"));
    std::string image = temp_.File("disc.iso");
    ASSERT_EQ(0, Tool({"xorriso", "-as", "mkisofs", "-V", "EXPORTED", "-o", image, tree}).status);
    Mount({"F:", image});

    ProcessResult listed = Tool({"isoinfo", "-l", "-i", Export("F")});
    ASSERT_EQ(0, listed.status) << listed.err;
    EXPECT_NE(std::string::npos, listed.out.find("HELLO.TXT"));
    EXPECT_EQ(0, Tool({"cmp", Export("F"), image}).status);
    if (testing_support::HaveProgram("blkid")) {
        ProcessResult probed = Tool({"blkid", "-o", "value", "-s", "LABEL", Export("F")});
        EXPECT_EQ("EXPORTED\n", probed.out) << probed.err;
    }
    errno = 0;
    EXPECT_EQ(-1, open(Export("F").c_str(), O_RDWR));
    EXPECT_EQ(EROFS, errno);
    EXPECT_EQ(0, Ctl({"unmount", "F:"}).status);
}

TEST_F(DriveExport, NtfsDiskIsListedByNtfsTools)
{
    if (!testing_support::HaveProgram("mkntfs") || !testing_support::HaveProgram("ntfsls"))
        GTEST_SKIP() << "ntfs-3g's tools are not installed";
    std::string image = temp_.File("ntfs.img");
    testing_support::MakeZeroFile(image, 16 << 20);
    ASSERT_EQ(0, Tool({"mkntfs", "-F", "-f", "-q", "-L", "EXPORTED", image}).status);
    std::string note = temp_.File("note.txt");
    testing_support::WriteTestFile(note, std::string("an NTFS file\n"));
    ASSERT_EQ(0, Tool({"ntfscp", "-f", image, note, "NOTE.TXT"}).status);
    Mount({"E:", image});

    ProcessResult listed = Tool({"ntfsls", Export("E")});
    ASSERT_EQ(0, listed.status) << listed.err;
    EXPECT_NE(std::string::npos, listed.out.find("NOTE.TXT")) << listed.out;
    ProcessResult label = Tool({"ntfsinfo", "-m", Export("E")});
    EXPECT_NE(std::string::npos, label.out.find("EXPORTED")) << label.out << label.err;
    EXPECT_EQ(0, Tool({"cmp", Export("E"), image}).status);
    EXPECT_EQ(0, Ctl({"unmount", "E:"}).status);
}

TEST_F(DriveExport, ReadOnlyDiskRefusesWriteOpensAndServesReads)
{
    std::string image = temp_.File("disk.img");
    std::string bytes = Pattern(1 << 20, 2);
    testing_support::WriteTestFile(image, bytes);
    Mount({"--read-only", "G:", image});
    for (int flags : {O_WRONLY, O_RDWR, O_RDWR | O_TRUNC}) {
        errno = 0;
        EXPECT_EQ(-1, open(Export("G").c_str(), flags)) << "flags " << flags;
        EXPECT_EQ(EROFS, errno) << "flags " << flags;
    }
    int fd = open(Export("G").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0) << strerror(errno);
    ChildRead read = ReadInChild(fd, 3, 5000);
    close(fd);
    EXPECT_EQ(0, read.error);
    EXPECT_EQ(bytes.substr(3, 5000), read.bytes);
    EXPECT_EQ(0, Ctl({"unmount", "G:"}).status);
}

// A block that starts with the bad-sector marker cannot be read: every read through the
// export that touches it fails with EIO, of any alignment, and the blocks around it read.
TEST_F(DriveExport, BadSectorBlockFailsReadsWithEio)
{
    std::string image = temp_.File("disk.img");
    std::string bytes = Pattern(1 << 20, 3);
    constexpr size_t kBadBlock = 512 * 300;
    static const char kMarker[] = "BAD SECTOR DUMMY BLOCK";  // with its zero byte
    memcpy(bytes.data() + kBadBlock, kMarker, sizeof(kMarker));
    testing_support::WriteTestFile(image, bytes);
    Mount({"H:", image});
    int fd = open(Export("H").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0) << strerror(errno);
    struct Case {
        off_t offset;
        size_t length;
        bool touchesBadBlock;
    };
    const Case cases[] = {
        {kBadBlock, 512, true},          // the block itself
        {kBadBlock + 100, 10, true},     // a few bytes inside it
        {kBadBlock - 4096, 8192, true},  // a span across it
        {kBadBlock - 1, 2, true},        // one byte on each side of its start
        {0, 1 << 20, true},              // the whole disk
        {kBadBlock - 512, 512, false},   // the block before
        {kBadBlock + 512, 4096, false},  // the blocks after
        {kBadBlock - 7, 7, false},       // unaligned, ending where it starts
    };
    for (const Case& c : cases) {
        ChildRead read = ReadInChild(fd, c.offset, c.length);
        if (c.touchesBadBlock) {
            EXPECT_EQ(EIO, read.error) << "offset " << c.offset << " length " << c.length;
        } else {
            EXPECT_EQ(0, read.error) << "offset " << c.offset << " length " << c.length;
            EXPECT_EQ(bytes.substr(static_cast<size_t>(c.offset), c.length), read.bytes)
                << "offset " << c.offset;
        }
    }
    close(fd);
    EXPECT_EQ(0, Ctl({"unmount", "H:"}).status);
}

// An MBR disk of two partitions; the second one is mounted. Reads and writes of every
// alignment through the export land at the partition's offset and nowhere else.
TEST_F(DriveExport, PartitionIsServedAtItsOffsetAndWritesStayInside)
{
    if (!testing_support::HaveProgram("sfdisk"))
        GTEST_SKIP() << "sfdisk is not installed";
    constexpr size_t kDiskSize = 8 << 20;
    constexpr uint64_t kStart = 6144 * 512, kLength = 8192 * 512;
    std::string image = temp_.File("mbr.img");
    testing_support::WriteTestFile(image, Pattern(kDiskSize, 3));
    ASSERT_TRUE(testing_support::Shell("printf 'label: dos\\nstart=2048, size=4096, type=83\\n"
                                       "start=6144, size=8192, type=83\\n' | sfdisk -q " +
                                       image));
    std::string before = testing_support::FileContents(image);
    Mount({"--partition", "1", "H:", image});  // the chooser counts from 0

    struct stat status;
    ASSERT_EQ(0, stat(Export("H").c_str(), &status));
    EXPECT_EQ(static_cast<off_t>(kLength), status.st_size);
    EXPECT_EQ(before.substr(kStart, kLength), testing_support::FileContents(Export("H")));

    int fd = open(Export("H").c_str(), O_RDWR);
    ASSERT_GE(fd, 0) << strerror(errno);
    struct Piece {
        off_t offset;
        size_t length;
    };
    // Aligned, inside one sector, across sectors, the first and last bytes, whole sectors
    // plus parts at both ends.
    const Piece pieces[] = {{0, 512},      {1000, 17},          {510, 4}, {0, 1}, {kLength - 1, 1},
                            {4095, 70001}, {kLength - 600, 600}};
    std::string expected = before;
    unsigned seed = 10;
    for (const Piece& piece : pieces) {
        ChildRead read = ReadInChild(fd, piece.offset, piece.length);
        EXPECT_EQ(0, read.error);
        EXPECT_EQ(expected.substr(kStart + piece.offset, piece.length), read.bytes)
            << "read at " << piece.offset;
        std::string written = Pattern(piece.length, ++seed);
        ASSERT_EQ(static_cast<ssize_t>(piece.length),
                  pwrite(fd, written.data(), written.size(), piece.offset))
            << strerror(errno);
        expected.replace(kStart + piece.offset, piece.length, written);
    }
    // The end of the partition is the end of the file.
    EXPECT_EQ("", ReadInChild(fd, kLength, 100).bytes);
    EXPECT_EQ(1u, ReadInChild(fd, kLength - 1, 100).bytes.size());
    errno = 0;
    EXPECT_EQ(-1, pwrite(fd, "x", 1, kLength));
    EXPECT_EQ(ENOSPC, errno);
    close(fd);
    EXPECT_EQ(0, Ctl({"unmount", "H:"}).status);
    testing_support::ExpectSameBytes(expected, testing_support::FileContents(image));
}

TEST_F(DriveExport, UnmountFailsToLockWhileAFileIsOpen)
{
    std::string image = temp_.File("disk.img");
    testing_support::WriteTestFile(image, Pattern(1 << 20, 4));
    Mount({"E:", image});
    int fd = open(Export("E").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0) << strerror(errno);
    ProcessResult refused = Ctl({"unmount", "E:"});
    EXPECT_NE(0, refused.status);
    EXPECT_NE(std::string::npos, refused.err.find("Failed to lock E:.")) << refused.err;
    EXPECT_TRUE(IsMountPoint(folder_));
    EXPECT_EQ(0, ReadInChild(fd, 0, 512).error) << "the refused unmount cut the file off";
    close(fd);
    ProcessResult unmounted = Ctl({"unmount", "E:"});
    EXPECT_EQ(0, unmounted.status) << unmounted.err;
    EXPECT_FALSE(IsMountPoint(folder_));
}

TEST_F(DriveExport, KilledHostCutsTheReaderOffAndTheNextHostCleansTheMount)
{
    std::string image = temp_.File("disk.img");
    std::string bytes = Pattern(1 << 20, 5);
    testing_support::WriteTestFile(image, bytes);
    Mount({"E:", image});
    pid_t pid = host_testing::Hello();
    host::DisconnectFromHost();
    ASSERT_GT(pid, 0);
    int fd = open(Export("E").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0) << strerror(errno);
    ASSERT_EQ(0, kill(pid, SIGKILL));
    ASSERT_TRUE(host_testing::WaitFor([&] { return !host_testing::ProcessAlive(pid); }, 10000));

    ChildRead read = ReadInChild(fd, 0, 512);
    close(fd);
    EXPECT_NE(0, read.error) << "a read after the host died succeeded";
    EXPECT_NE(ETIMEDOUT, read.error) << "the read hung";

    // The next host serves the folder again: the stale mount is gone before the drive
    // comes back.
    Mount({"E:", image});
    int reopened = open(Export("E").c_str(), O_RDONLY);
    ASSERT_GE(reopened, 0) << strerror(errno);
    ChildRead again = ReadInChild(reopened, 0, 4096);
    close(reopened);
    EXPECT_EQ(0, again.error) << strerror(again.error);
    EXPECT_EQ(bytes.substr(0, 4096), again.bytes);
    ASSERT_EQ(0, Ctl({"unmount", "E:"}).status);
    EXPECT_FALSE(IsMountPoint(folder_)) << "a mount is left behind";
}

TEST_F(DriveExport, DrivesFolderSettingMovesTheFilesAndListNamesThem)
{
    std::string elsewhere = temp_.File("shown drives");
    testing_support::WriteTestFile(platform::PrefixDirectory() + "/platform.conf",
                                   "drives-folder = " + elsewhere + "\n");
    std::string image = temp_.File("disk.img");
    std::string bytes = Pattern(1 << 20, 6);
    testing_support::WriteTestFile(image, bytes);
    Mount({"E:", image});
    EXPECT_TRUE(IsMountPoint(elsewhere.replace(elsewhere.find(' '), 1, "\\040")));
    std::string file = temp_.File("shown drives") + "/E";
    EXPECT_EQ(bytes, testing_support::FileContents(file));
    EXPECT_FALSE(IsMountPoint(folder_));
    ProcessResult listed = Ctl({"list"});
    EXPECT_EQ("E:\t\\Device\\Tessaly\\Fixed0\t" + file + "\n", listed.out) << listed.err;
    EXPECT_EQ(0, Ctl({"unmount", "E:"}).status);
    EXPECT_FALSE(IsMountPoint(elsewhere));
}

// Readers in several processes at once, each over its own ranges, all get the disk's bytes.
TEST_F(DriveExport, ConcurrentReadersGetTheDisksBytes)
{
    std::string image = temp_.File("disk.img");
    constexpr size_t kSize = 4 << 20;
    std::string bytes = Pattern(kSize, 7);
    testing_support::WriteTestFile(image, bytes);
    Mount({"E:", image});
    int fd = open(Export("E").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0) << strerror(errno);
    constexpr int kReaders = 6;
    std::vector<pid_t> readers;
    for (int reader = 0; reader < kReaders; ++reader) {
        pid_t child = fork();
        if (child == 0) {
            alarm(kAnswerSeconds);
            std::mt19937 random(static_cast<unsigned>(reader));
            std::string buffer;
            for (int round = 0; round < 200; ++round) {
                size_t length = 1 + random() % 200000;
                off_t offset = static_cast<off_t>(random() % (kSize - length));
                buffer.assign(length, '\0');
                if (pread(fd, buffer.data(), length, offset) != static_cast<ssize_t>(length) ||
                    buffer != bytes.substr(static_cast<size_t>(offset), length))
                    _exit(1);
            }
            _exit(0);
        }
        readers.push_back(child);
    }
    for (pid_t reader : readers) {
        int status = -1;
        waitpid(reader, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "a reader got other bytes, failed or hung (status " << status << ")";
    }
    close(fd);
    EXPECT_EQ(0, Ctl({"unmount", "E:"}).status);
}

// A dismount by a Windows program cuts the open file off: its reads fail with EIO.
TEST_F(DriveExport, DismountCutsTheOpenFileOffWithEio)
{
    std::string image = temp_.File("disk.img");
    testing_support::WriteTestFile(image, Pattern(1 << 20, 8));
    Mount({"E:", image});
    int fd = open(Export("E").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0) << strerror(errno);
    ASSERT_EQ(0, ReadInChild(fd, 0, 512).error);
    HANDLE drive =
        CreateFileA("\\\\.\\E:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, drive) << GetLastError();
    DWORD returned = 0;
    EXPECT_TRUE(
        DeviceIoControl(drive, FSCTL_DISMOUNT_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr))
        << GetLastError();
    CloseHandle(drive);
    host::DisconnectFromHost();
    ChildRead cut = ReadInChild(fd, 0, 512);
    EXPECT_EQ(EIO, cut.error) << strerror(cut.error);
    close(fd);
    // A new open sees the new mount of the volume.
    fd = open(Export("E").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0) << strerror(errno);
    EXPECT_EQ(0, ReadInChild(fd, 0, 512).error);
    close(fd);
    EXPECT_EQ(0, Ctl({"unmount", "E:"}).status);
}

// A letter removed while its file is open (the file system goes, lazily, under it): the
// file's close still closes its handle of the volume, so that the drive defined again
// can be unmounted.
TEST_F(DriveExport, FileClosedAfterItsLetterWentLeavesTheVolumeFree)
{
    std::string image = temp_.File("disk.img");
    testing_support::WriteTestFile(image, Pattern(1 << 20, 9));
    Mount({"E:", image});
    char target[MAX_PATH] = {};
    ASSERT_NE(0u, QueryDosDeviceA("E:", target, sizeof(target))) << GetLastError();
    int fd = open(Export("E").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0) << strerror(errno);
    ASSERT_TRUE(DefineDosDeviceA(
        DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE | DDD_RAW_TARGET_PATH, "E:", target))
        << GetLastError();
    EXPECT_EQ(0, ReadInChild(fd, 0, 512).error) << "the open file was cut off";
    close(fd);
    ASSERT_TRUE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "E:", target)) << GetLastError();
    host::DisconnectFromHost();
    EXPECT_TRUE(host_testing::WaitFor(
        [&] {
            return Ctl({"unmount", "E:"}).status == 0;
        },
        5000))
        << "the closed file still holds the volume";
}

}  // namespace
