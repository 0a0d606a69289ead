// The shrink operation on real files: contents byte-identical, the space on disk after
// it equal to what fallocate --dig-holes leaves on a copy, the result message, the
// events it posts, its failures (missing path, a holder that shares nothing, a volume
// without sparse files, a file that changes size meanwhile, the sparse mark, a read or a
// zeroed range failing through the stand-in's switches) and cancel.
#include "app/tools/ShrinkOperation.h"
#include "app/tools/SizeFormat.h"
#include "platform/kernel32/FaultSwitches.h"
#include "platform/ntdll/DosPath.h"
#include "platform/ntdll/DriveMap.h"
#include "tests/support/ExFatVolume.h"
#include "tests/support/Prompts.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::ExFatVolume;
using testing_support::HaveProgram;
using testing_support::RecordingPrompt;
using testing_support::RecordingSink;
using testing_support::Shell;
using testing_support::TempDir;
using testing_support::WriteTestFile;

constexpr size_t kMiB = 1048576;

// The file's allocated bytes once its data has reached the disk: before writeback the
// file system may still count delayed allocations differently.
ULONGLONG Allocated(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<ULONGLONG>(info.st_blocks) * 512 : 0;
}

// The file's data regions as the file system reports them (SEEK_DATA / SEEK_HOLE).
std::vector<std::pair<off_t, off_t>> DataRegions(const std::string& path)
{
    std::vector<std::pair<off_t, off_t>> regions;
    int fd = open(path.c_str(), O_RDONLY);
    off_t end = lseek(fd, 0, SEEK_END);
    for (off_t at = lseek(fd, 0, SEEK_DATA); at >= 0 && at < end;) {
        off_t hole = lseek(fd, at, SEEK_HOLE);
        regions.emplace_back(at, hole);
        at = lseek(fd, hole, SEEK_DATA);
    }
    close(fd);
    return regions;
}

// Data with zero runs of many lengths (around 511/512, block-sized, across the 1 MiB
// block edges) and a zero tail.
std::string MixedImage(size_t size)
{
    std::mt19937 random(7);
    std::string bytes;
    const size_t runs[] = {1, 511, 512, 513, 4096, 8192, 100000, kMiB, 3 * kMiB};
    while (bytes.size() < size) {
        size_t data = 1 + random() % 200000;
        for (size_t i = 0; i < data && bytes.size() < size; ++i)
            bytes.push_back(static_cast<char>(1 + random() % 255));
        bytes.append(std::min(runs[random() % std::size(runs)], size - bytes.size()), '\0');
    }
    bytes.replace(size - 5000, 5000, 5000, '\0');
    return bytes;
}

class ShrinkTest : public testing::Test {
protected:
    int Shrink(const std::string& path)
    {
        ShrinkOperation operation(error_, prompt_, meter_, sink_, cancel_);
        return operation.Run(path.c_str());
    }

    TempDir temp_;
    ErrorMessage error_;
    RecordingPrompt prompt_;
    ProgressMeter meter_;
    RecordingSink sink_;
    std::atomic<LONG> cancel_{0};
};

TEST_F(ShrinkTest, KeepsTheContentsAndFreesWhatDigHolesFrees)
{
    std::string path = temp_.File("mixed.img");
    std::string copy = temp_.File("copy.img");
    std::string original = MixedImage(24 * kMiB + 12345);
    WriteTestFile(path, original);
    WriteTestFile(copy, original);
    ULONGLONG before = Allocated(path);
    Allocated(copy);

    ASSERT_EQ(SHRINK_OK, Shrink(testing_support::WindowsPath(path)));
    testing_support::ExpectSameBytes(original, testing_support::FileContents(path));
    ULONGLONG after = Allocated(path);
    EXPECT_LT(after, before);
    if (HaveProgram("fallocate")) {
        // The same blocks are freed; the counts may differ by the file system's own
        // extent-tree blocks, which depend on when it allocated the data.
        ASSERT_TRUE(Shell("fallocate --dig-holes '" + copy + "'"));
        EXPECT_EQ(DataRegions(copy), DataRegions(path));
        EXPECT_NEAR(static_cast<double>(Allocated(copy)), static_cast<double>(after), 8192.0);
    }
    ASSERT_EQ(1u, prompt_.Shown().size());
    EXPECT_EQ("The number of bytes the image file occupies on disk was successfully shrunk from " +
                  FormatSize(before) + " to " + FormatSize(after) + ".",
              prompt_.Shown()[0].text);
    EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONINFORMATION), prompt_.Shown()[0].type);

    // STARTED, one ADVANCED per block and one for the end of the file, FINISHING.
    std::vector<UINT> events = sink_.Events();
    size_t blocks = (original.size() + kMiB - 1) / kMiB;
    ASSERT_EQ(blocks + 3, events.size());
    EXPECT_EQ(static_cast<UINT>(PROGRESS_STARTED), events.front());
    EXPECT_EQ(static_cast<UINT>(PROGRESS_FINISHING), events.back());
    EXPECT_EQ(blocks + 1,
              static_cast<size_t>(std::count(events.begin(), events.end(), PROGRESS_ADVANCED)));
    EXPECT_EQ(original.size(), meter_.Processed());
    EXPECT_EQ(original.size(), meter_.Total());
}

TEST_F(ShrinkTest, AllZeroFileBecomesOneHole)
{
    std::string path = temp_.File("zeros.img");
    WriteTestFile(path, std::string(10 * kMiB, '\0'));
    ASSERT_EQ(SHRINK_OK, Shrink(testing_support::WindowsPath(path)));
    EXPECT_EQ(0u, Allocated(path));
    testing_support::ExpectSameBytes(std::string(10 * kMiB, '\0'),
                                     testing_support::FileContents(path));
}

TEST_F(ShrinkTest, EmptyFileShowsTheSameSizeBeforeAndAfter)
{
    std::string path = temp_.File("empty.img");
    WriteTestFile(path, "");
    ASSERT_EQ(SHRINK_OK, Shrink(testing_support::WindowsPath(path)));
    ASSERT_EQ(1u, prompt_.Shown().size());
    EXPECT_EQ("The number of bytes the image file occupies on disk was successfully shrunk from "
              "0 B to 0 B.",
              prompt_.Shown()[0].text);
    std::vector<UINT> events = sink_.Events();
    EXPECT_EQ((std::vector<UINT>{PROGRESS_STARTED, PROGRESS_ADVANCED, PROGRESS_FINISHING}), events);
}

TEST_F(ShrinkTest, FailuresNameTheStepAndPostNoFinishing)
{
    std::string held = temp_.File("held.img");
    WriteTestFile(held, std::string(4096, 'x'));
    HANDLE holder = CreateFileA(held.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    ASSERT_EQ(0, mkdir(temp_.File("folder").c_str(), 0755));
    std::string readOnly = temp_.File("ro.img");
    WriteTestFile(readOnly, "x");
    ASSERT_EQ(0, chmod(readOnly.c_str(), 0444));
    struct Case {
        const char* name;
        std::string path;
        int result;
        std::string message;
    } cases[] = {
        {"missing file", testing_support::WindowsPath(temp_.File("missing.img")),
         SHRINK_SIZE_ON_DISK_FAILED,
         "Failed to get size on disk for " +
             testing_support::WindowsPath(temp_.File("missing.img")) +
             ".\n\nThe system cannot find the file specified. (error: 0x00000002)"},
        {"held without sharing", testing_support::WindowsPath(held), SHRINK_OPEN_FAILED,
         "Failed to open " + testing_support::WindowsPath(held) +
             ".\n\nThe process cannot access the file because it is being used by another "
             "process. (error: 0x00000020)"},
        {"a folder", testing_support::WindowsPath(temp_.File("folder")), SHRINK_OPEN_FAILED,
         "Failed to open " + testing_support::WindowsPath(temp_.File("folder")) +
             ".\n\nAccess is denied. (error: 0x00000005)"},
        {"read-only file", testing_support::WindowsPath(readOnly), SHRINK_OPEN_FAILED,
         "Failed to open " + testing_support::WindowsPath(readOnly) +
             ".\n\nAccess is denied. (error: 0x00000005)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPrompt prompt;
        RecordingSink sink;
        ShrinkOperation operation(error_, prompt, meter_, sink, cancel_);
        EXPECT_EQ(c.result, operation.Run(c.path.c_str()));
        ASSERT_EQ(1u, prompt.Shown().size());
        EXPECT_EQ(c.message, prompt.Shown()[0].text);
        EXPECT_EQ(static_cast<UINT>(MB_OK), prompt.Shown()[0].type);
        EXPECT_EQ((std::vector<UINT>{PROGRESS_STARTED}), sink.Events());
    }
    CloseHandle(holder);
    EXPECT_EQ(std::string(4096, 'x'), testing_support::FileContents(held));
}

TEST_F(ShrinkTest, CancelStopsAtABlockWithTheContentsIntact)
{
    std::string path = temp_.File("mixed.img");
    std::string original = MixedImage(16 * kMiB);
    WriteTestFile(path, original);
    sink_.onEvent = [this](UINT event, int advanced) {
        if (event == PROGRESS_ADVANCED && advanced == 3)
            cancel_.store(1);
    };
    ASSERT_EQ(SHRINK_OK, Shrink(testing_support::WindowsPath(path)));
    EXPECT_TRUE(prompt_.Shown().empty());
    testing_support::ExpectSameBytes(original, testing_support::FileContents(path));
    std::vector<UINT> events = sink_.Events();
    EXPECT_EQ(3, std::count(events.begin(), events.end(), PROGRESS_ADVANCED));
    EXPECT_EQ(static_cast<UINT>(PROGRESS_FINISHING), events.back());
    EXPECT_EQ(3 * kMiB, meter_.Processed());
}

// Another program (outside the platform's share modes) changes the file's length
// during the scan: the shrink stops with a message and leaves the rest as it is.
TEST_F(ShrinkTest, FileThatChangesSizeMeanwhileIsLeftAlone)
{
    struct Case {
        const char* name;
        bool grow;
    } cases[] = {{"grows", true}, {"shrinks", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = temp_.File(std::string(c.name) + ".img");
        std::string original = std::string(3 * kMiB, 'x') + std::string(2 * kMiB, '\0');
        WriteTestFile(path, original);
        std::string expected =
            c.grow ? original + std::string(kMiB, 'y') : original.substr(0, 4 * kMiB);
        RecordingPrompt prompt;
        RecordingSink sink;
        sink.onEvent = [&](UINT event, int advanced) {
            if (event != PROGRESS_ADVANCED || advanced != 1)
                return;
            int fd = open(path.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            if (c.grow)
                ASSERT_EQ(static_cast<ssize_t>(kMiB),
                          pwrite(fd, std::string(kMiB, 'y').data(), kMiB, 5 * kMiB));
            else
                ASSERT_EQ(0, ftruncate(fd, 4 * kMiB));
            close(fd);
        };
        ShrinkOperation operation(error_, prompt, meter_, sink, cancel_);
        EXPECT_EQ(SHRINK_SIZE_CHANGED, operation.Run(testing_support::WindowsPath(path).c_str()));
        ASSERT_EQ(1u, prompt.Shown().size());
        EXPECT_EQ("The size of " + testing_support::WindowsPath(path) +
                      " changed while it was being shrunk.",
                  prompt.Shown()[0].text);
        testing_support::ExpectSameBytes(expected, testing_support::FileContents(path));
    }
}

// The sparse mark, a block read or a zeroed range failing: the step's message with the
// call's error, no PROGRESS_FINISHING, the file closed with every byte as it was, and
// the ranges zeroed before the failure still zeroed.
TEST_F(ShrinkTest, FailsAtTheSparseMarkAReadOrAZeroedRange)
{
    using platform::faults::Fault;
    struct ClearFaultsAtEnd {
        ~ClearFaultsAtEnd() { platform::faults::ClearFaults(); }
    } clearFaults;
    // Three blocks and the end-of-file read; three zeroed ranges in this order: 8 kB in
    // the first block, 2 MiB from the first block into the third, 1000 bytes at the end.
    const off_t kSecondRun = 16384;
    const off_t kSecondRunEnd = kSecondRun + 2 * kMiB;
    std::string original = std::string(4096, 'a') + std::string(8192, '\0') +
                           std::string(4096, 'b') + std::string(2 * kMiB, '\0') +
                           std::string(100, 'c') + std::string(1000, '\0');
    const off_t size = static_cast<off_t>(original.size());
    using Regions = std::vector<std::pair<off_t, off_t>>;
    const Regions kNoneZeroed = {{0, size}};
    const Regions kFirstZeroed = {{0, 4096}, {12288, size}};
    const Regions kTwoZeroed = {{0, 4096}, {12288, kSecondRun}, {kSecondRunEnd, size}};
    const std::string kReadFault =
        "\n\nThe system cannot read from the specified device. (error: 0x0000001E)";
    const std::string kDeviceError = "\n\nThe request could not be performed because of an I/O "
                                     "device error. (error: 0x0000045D)";
    struct Case {
        const char* name;
        Fault fault;
        unsigned skip;
        int result;
        const char* message;  // before the path
        std::string reason;
        int advanced;     // PROGRESS_ADVANCED events posted
        Regions regions;  // the data regions afterwards
    } cases[] = {
        {"sparse mark refused", Fault::SetSparse, 0, SHRINK_SPARSE_FAILED, "Failed to make ",
         "\n\nIncorrect function. (error: 0x00000001)", 0, kNoneZeroed},
        {"first read", Fault::ReadFault, 0, SHRINK_READ_FAILED, "Failed to read from ", kReadFault,
         0, kNoneZeroed},
        {"third read", Fault::ReadFault, 2, SHRINK_READ_FAILED, "Failed to read from ", kReadFault,
         2, kFirstZeroed},
        {"first zeroed range", Fault::SetZeroData, 0, SHRINK_ZERO_FAILED,
         "Failed to zero out range in ", kDeviceError, 1, kNoneZeroed},
        {"range across blocks", Fault::SetZeroData, 1, SHRINK_ZERO_FAILED,
         "Failed to zero out range in ", kDeviceError, 3, kFirstZeroed},
        {"range at the end of the file", Fault::SetZeroData, 2, SHRINK_ZERO_FAILED,
         "Failed to zero out range in ", kDeviceError, 4, kTwoZeroed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = temp_.File("image.img");
        WriteTestFile(path, original);
        Allocated(path);  // the data on disk, so every region is allocated
        ASSERT_EQ(kNoneZeroed, DataRegions(path));
        std::string windowsPath = testing_support::WindowsPath(path);
        RecordingPrompt prompt;
        RecordingSink sink;
        ShrinkOperation operation(error_, prompt, meter_, sink, cancel_);
        platform::faults::InjectFault(c.fault, c.skip);
        EXPECT_EQ(c.result, operation.Run(windowsPath.c_str()));
        platform::faults::ClearFaults();

        ASSERT_EQ(1u, prompt.Shown().size());
        EXPECT_EQ(c.message + windowsPath + (c.fault == Fault::SetSparse ? " sparse." : ".") +
                      c.reason,
                  prompt.Shown()[0].text);
        EXPECT_EQ(static_cast<UINT>(MB_OK), prompt.Shown()[0].type);
        std::vector<UINT> events = sink.Events();
        EXPECT_EQ(static_cast<UINT>(PROGRESS_STARTED), events.front());
        EXPECT_EQ(c.advanced, std::count(events.begin(), events.end(), PROGRESS_ADVANCED));
        EXPECT_EQ(0, std::count(events.begin(), events.end(), PROGRESS_FINISHING));
        EXPECT_EQ(c.regions, DataRegions(path));
        testing_support::ExpectSameBytes(original, testing_support::FileContents(path));
        HANDLE reopened = CreateFileA(windowsPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, reopened) << "the file was closed: " << GetLastError();
        CloseHandle(reopened);
    }
}

TEST_F(ShrinkTest, VolumeWithoutSparseFilesRefusesTheMark)
{
    ExFatVolume volume(temp_.Path());
    if (!volume.Mounted())
        GTEST_SKIP() << "no exFAT volume (needs root, exfatprogs, exfat-fuse, /dev/fuse)";
    std::vector<platform::DriveMapping> map = platform::LoadDriveMap();
    map.push_back({"X:", volume.MountPoint()});
    ASSERT_TRUE(platform::SaveDriveMap(map));
    WriteTestFile(volume.File("a.img"), std::string(kMiB, '\0'));
    EXPECT_EQ(SHRINK_SPARSE_FAILED, Shrink("X:\\a.img"));
    ASSERT_EQ(1u, prompt_.Shown().size());
    EXPECT_EQ("Failed to make X:\\a.img sparse.\n\nIncorrect function. (error: 0x00000001)",
              prompt_.Shown()[0].text);
    testing_support::ExpectSameBytes(std::string(kMiB, '\0'),
                                     testing_support::FileContents(volume.File("a.img")));
}

}  // namespace
