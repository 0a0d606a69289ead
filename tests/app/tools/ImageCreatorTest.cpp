// Creating blank images: the media descriptor at every window edge, the size text and
// unit, the volume root of a path, and CreateImage on real volumes (ext4 or the
// machine's root file system, a mapped share, a real exFAT volume without sparse
// files) with its questions, its stops, the deletion of a half-made file and the
// replacement of an old file only by a finished one; and each call of the create
// failing through the stand-in's fault switches, as a table.
#include "app/tools/ImageCreator.h"
#include "platform/kernel32/FaultSwitches.h"
#include "platform/ntdll/DosPath.h"
#include "platform/ntdll/DriveMap.h"
#include "tests/support/ExFatVolume.h"
#include "tests/support/Prompts.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

using testing_support::ExFatVolume;
using testing_support::RecordingPrompt;
using testing_support::ShownMessage;
using testing_support::TempDir;
using testing_support::WriteTestFile;

constexpr LONGLONG kKiB = 1024;

ULONGLONG Allocated(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<ULONGLONG>(info.st_blocks) * 512 : 0;
}

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::string TemporaryOf(const std::string& path)
{
    return path + CREATE_TEMPORARY_SUFFIX;
}

void MapDrive(const std::string& name, const std::string& folder)
{
    std::vector<platform::DriveMapping> map = platform::LoadDriveMap();
    map.push_back({name, folder});
    ASSERT_TRUE(platform::SaveDriveMap(map));
}

// The first bytes of a file, without reading a large image whole.
std::string Head(const std::string& path, size_t length)
{
    std::string bytes(length, '\0');
    FILE* file = fopen(path.c_str(), "rb");
    size_t got = file ? fread(&bytes[0], 1, length, file) : 0;
    if (file)
        fclose(file);
    bytes.resize(got);
    return bytes;
}

TEST(MediaDescriptor, FloppyWindowsAreStrictOnBothSides)
{
    struct Case {
        LONGLONG size;
        BYTE descriptor;
    } cases[] = {
        {1440 * kKiB, 0xF0},
        {1420 * kKiB, 0xF0},
        {1454080, 0xF0},
        {1430 * kKiB, 0xF0},
        {1450 * kKiB, 0xF8},
        {1484800, 0xF8},
        {360 * kKiB, 0xFD},
        {370 * kKiB, 0xF8},
        {720 * kKiB, 0xF9},
        {800 * kKiB, 0xF9},
        {1200 * kKiB, 0xF9},
        {1680 * kKiB, 0xF0},
        {1024 * kKiB, 0xF8},
        {0, 0xF8},
        {-1, 0xF8},
        {4LL << 30, 0xF8},
        {(4LL << 30) + 1440 * kKiB, 0xF8},
        {LLONG_MAX, 0xF8},
        {LLONG_MIN, 0xF8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.descriptor, MediaDescriptorForSize(c.size)) << "size " << c.size;

    // Each window: its bounds carry the fixed-disk byte, one byte inside them the floppy's.
    struct Window {
        LONGLONG above, below;
        BYTE descriptor;
    } windows[] = {
        {358400, 378880, 0xFD},   {727040, 747520, 0xF9},   {808960, 829440, 0xF9},
        {1218560, 1239040, 0xF9}, {1443840, 1484800, 0xF0}, {1710080, 1730560, 0xF0},
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(testing::Message() << "window " << w.above << ".." << w.below);
        EXPECT_EQ(0xF8, MediaDescriptorForSize(w.above));
        EXPECT_EQ(w.descriptor, MediaDescriptorForSize(w.above + 1));
        EXPECT_EQ(w.descriptor, MediaDescriptorForSize(w.below - 1));
        EXPECT_EQ(0xF8, MediaDescriptorForSize(w.below));
    }
}

TEST(BootSector, CarriesOnlyTheMediaDescriptor)
{
    BYTE sector[BOOT_SECTOR_SIZE];
    memset(sector, 0xCC, sizeof(sector));
    BuildBootSector(720 * kKiB, sector);
    for (int i = 0; i < BOOT_SECTOR_SIZE; ++i)
        EXPECT_EQ(i == 0x15 ? 0xF9 : 0, sector[i]) << "offset " << i;
}

TEST(ImageSize, ReadsTheNumberAndUnitAsTheDialogDoes)
{
    struct Case {
        const char* number;
        const char* unit;
        LONGLONG size;
    } cases[] = {
        {"1", "GB", 1073741824},
        {"1", "gb", 1073741824},
        {"1440", "kB", 1440 * kKiB},
        {"1440", "KB", 1440 * kKiB},
        {"3", "mB", 3 * 1048576},
        {"", "kB", 0},
        {"0", "MB", 0},
        {"abc", "kB", 0},
        {"12abc", "kB", 12 * kKiB},
        {"1.44", "MB", 1048576},
        {"  \t 7", "kB", 7 * kKiB},
        {"+5", "kB", 5 * kKiB},
        {"-5", "kB", -5 * kKiB},
        {"- 5", "kB", 0},
        {"1 2", "kB", kKiB},
        {"5", "TB", 0},
        {"5", "", 0},
        {"5", " kB", 0},
        {"8589934591", "GB", 8589934591LL * 1073741824},
        {"8589934592", "GB", LLONG_MAX},  // 2^63 bytes does not fit
        {"99999999999999999999999", "kB", LLONG_MAX},
        {"-99999999999999999999999", "kB", LLONG_MIN},
        {"9223372036854775807", "kB", LLONG_MAX},
        {"-9223372036854775808", "kB", LLONG_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.size, ImageSizeFromText(c.number, c.unit))
            << "'" << c.number << "' '" << c.unit << "'";
}

TEST(VolumeRoot, FromTheFirstCharactersOrTheShare)
{
    struct Case {
        const char* path;
        const char* root;
    } cases[] = {
        {"C:\\images\\a.img", "C:\\"},
        {"a.img", "a.i"},
        {"ab", "ab"},
        {"", ""},
        {"\\\\server\\share\\a.img", "\\\\server\\share\\"},
        {"\\\\server\\share\\dir\\a.img", "\\\\server\\share\\"},
        {"\\\\server\\share", ""},
        {"\\\\server", "\\"},
        {"\\\\", "\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.root, VolumeRootOfPath(c.path)) << c.path;
}

class CreateImageTest : public testing::Test {
protected:
    int Create(const std::string& path, const char* number, const char* unit, BOOL* allocateAll,
               RecordingPrompt& prompt)
    {
        ImageCreator creator(error_, prompt);
        std::string windowsPath =
            !path.empty() && path[0] == '/' ? testing_support::WindowsPath(path) : path;
        return creator.CreateImage(windowsPath.c_str(), number, unit, allocateAll);
    }

    TempDir temp_;
    ErrorMessage error_;
};

TEST_F(CreateImageTest, MakesASparseImageOfTheSizeWithItsBootSector)
{
    struct Case {
        const char* number;
        const char* unit;
        LONGLONG size;
    } cases[] = {
        {"1", "GB", 1073741824},
        {"1440", "kB", 1440 * kKiB},
        {"360", "kB", 360 * kKiB},
        {"1", "MB", 1048576},
        {"", "kB", 0},
        {"5", "TB", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.number << " " << c.unit);
        std::string path = temp_.File("image.img");
        unlink(path.c_str());
        RecordingPrompt prompt;
        BOOL allocateAll = FALSE;
        ASSERT_EQ(CREATE_OK, Create(path, c.number, c.unit, &allocateAll, prompt));
        EXPECT_TRUE(prompt.Shown().empty());
        struct stat info;
        ASSERT_EQ(0, stat(path.c_str(), &info));
        EXPECT_EQ(c.size, info.st_size);
        EXPECT_LT(Allocated(path), 1ULL << 20);
        std::string head = Head(path, 512);
        if (c.size >= 512) {
            BYTE expected[BOOT_SECTOR_SIZE];
            BuildBootSector(c.size, expected);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(expected), 512), head);
        }
    }
}

TEST_F(CreateImageTest, SuccessMessageIsShownByTheCaller)
{
    RecordingPrompt prompt;
    ImageCreator(error_, prompt).ShowCreated();
    ASSERT_EQ(1u, prompt.Shown().size());
    EXPECT_EQ("Image file was successfully created.", prompt.Shown()[0].text);
    EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONINFORMATION), prompt.Shown()[0].type);
}

TEST_F(CreateImageTest, AllocateAllReservesTheSpace)
{
    std::string path = temp_.File("full.img");
    RecordingPrompt prompt;
    BOOL allocateAll = TRUE;
    ASSERT_EQ(CREATE_OK, Create(path, "64", "MB", &allocateAll, prompt));
    EXPECT_GE(Allocated(path), 64ULL << 20);
    EXPECT_EQ(0xF8, static_cast<BYTE>(Head(path, 512)[0x15]));
}

TEST_F(CreateImageTest, ExistingFileIsReplacedOnlyOnYes)
{
    std::string path = temp_.File("old.img");
    {
        WriteTestFile(path, "old contents");
        RecordingPrompt prompt({IDNO});
        BOOL allocateAll = FALSE;
        EXPECT_EQ(CREATE_NOT_REPLACED, Create(path, "1", "MB", &allocateAll, prompt));
        ASSERT_EQ(1u, prompt.Shown().size());
        EXPECT_EQ(testing_support::WindowsPath(path) +
                      " already exists.\nDo you want to replace it?",
                  prompt.Shown()[0].text);
        EXPECT_EQ(static_cast<UINT>(MB_YESNO | MB_ICONQUESTION), prompt.Shown()[0].type);
        EXPECT_EQ("old contents", testing_support::FileContents(path));
    }
    {
        RecordingPrompt prompt({IDYES});
        BOOL allocateAll = FALSE;
        EXPECT_EQ(CREATE_OK, Create(path, "1", "MB", &allocateAll, prompt));
        EXPECT_EQ(1048576u, Head(path, 2 << 20).size());
    }
}

TEST_F(CreateImageTest, ReadOnlyFileStopsBeforeAnyQuestion)
{
    std::string path = temp_.File("ro.img");
    WriteTestFile(path, "keep");
    ASSERT_EQ(0, chmod(path.c_str(), 0444));
    RecordingPrompt prompt;
    BOOL allocateAll = FALSE;
    EXPECT_EQ(CREATE_READ_ONLY, Create(path, "1", "MB", &allocateAll, prompt));
    ASSERT_EQ(1u, prompt.Shown().size());
    EXPECT_EQ(testing_support::WindowsPath(path) + " is read only.", prompt.Shown()[0].text);
    EXPECT_EQ(static_cast<UINT>(MB_OK), prompt.Shown()[0].type);
    EXPECT_EQ("keep", testing_support::FileContents(path));
    EXPECT_FALSE(prompt.UnexpectedQuestion());
}

TEST_F(CreateImageTest, EmptyPathStopsSilently)
{
    RecordingPrompt prompt;
    BOOL allocateAll = FALSE;
    EXPECT_EQ(CREATE_NO_PATH, Create("", "1", "MB", &allocateAll, prompt));
    EXPECT_TRUE(prompt.Shown().empty());
}

// The root of a relative path is its first three characters, whatever they name.
TEST_F(CreateImageTest, RelativePathTakesItsFirstThreeCharactersAsRoot)
{
    char previous[4096];
    ASSERT_NE(nullptr, getcwd(previous, sizeof(previous)));
    ASSERT_EQ(0, chdir(temp_.Path().c_str()));
    {
        RecordingPrompt prompt;
        BOOL allocateAll = FALSE;
        EXPECT_EQ(CREATE_FREE_SPACE_FAILED, Create("a.img", "1", "MB", &allocateAll, prompt));
        ASSERT_EQ(1u, prompt.Shown().size());
        EXPECT_EQ("Failed to get free disk space for a.i.\n\nThe system cannot find the path "
                  "specified. (error: 0x00000003)",
                  prompt.Shown()[0].text);
    }
    {
        // A folder of that name has free space but is no root.
        ASSERT_EQ(0, mkdir("a.i", 0755));
        RecordingPrompt prompt;
        BOOL allocateAll = FALSE;
        EXPECT_EQ(CREATE_VOLUME_INFO_FAILED, Create("a.img", "1", "MB", &allocateAll, prompt));
        ASSERT_EQ(1u, prompt.Shown().size());
        EXPECT_EQ("Failed to get file system information for a.i.\n\nThe filename, directory "
                  "name, or volume label syntax is incorrect. (error: 0x0000007B)",
                  prompt.Shown()[0].text);
    }
    EXPECT_FALSE(Exists(temp_.File("a.img")));
    ASSERT_EQ(0, chdir(previous));
}

TEST_F(CreateImageTest, NetworkPathTakesTheShareAsRoot)
{
    MapDrive("\\\\server\\share", temp_.Path());
    {
        RecordingPrompt prompt;
        BOOL allocateAll = FALSE;
        EXPECT_EQ(CREATE_OK, Create("\\\\server\\share\\a.img", "1", "MB", &allocateAll, prompt));
        EXPECT_EQ(1048576u, testing_support::FileContents(temp_.File("a.img")).size());
    }
    {
        RecordingPrompt prompt;
        BOOL allocateAll = FALSE;
        EXPECT_EQ(CREATE_FREE_SPACE_FAILED,
                  Create("\\\\nosuch\\share\\a.img", "1", "MB", &allocateAll, prompt));
        ASSERT_EQ(1u, prompt.Shown().size());
        EXPECT_EQ("Failed to get free disk space for \\\\nosuch\\share\\.\n\nThe network path "
                  "was not found. (error: 0x00000035)",
                  prompt.Shown()[0].text);
    }
}

TEST_F(CreateImageTest, FailuresNameTheCallAndLeaveNoFile)
{
    ASSERT_EQ(0, mkdir(temp_.File("folder").c_str(), 0755));
    struct statfs fs;
    ASSERT_EQ(0, statfs(temp_.Path().c_str(), &fs));
    bool ext4 = fs.f_type == 0xEF53;  // where the largest file is far below 2^63 bytes
    struct Case {
        const char* name;
        std::string path;
        const char* number;
        int result;
        std::string message;
    } cases[] = {
        {"a folder", temp_.File("folder"), "1", CREATE_OPEN_FAILED,
         "Failed to create " + testing_support::WindowsPath(temp_.File("folder")) +
             ".\n\nAccess is denied. (error: 0x00000005)"},
        {"a missing folder", temp_.File("none/a.img"), "1", CREATE_OPEN_FAILED,
         "Failed to create " + testing_support::WindowsPath(temp_.File("none")) + "\\a.img" +
             ".\n\nThe system cannot find the path specified. (error: 0x00000003)"},
        {"a negative size", temp_.File("neg.img"), "-5", CREATE_SIZE_FAILED,
         "Failed to set size for " + testing_support::WindowsPath(temp_.File("neg.img")) +
             ".\n\nAn attempt was made to move the file pointer before the beginning of the "
             "file. (error: 0x00000083)"},
        {"a size beyond any file", temp_.File("huge.img"), "99999999999999999999",
         CREATE_EOF_FAILED,
         "Failed to set EOF for " + testing_support::WindowsPath(temp_.File("huge.img")) +
             ".\n\nThe file size exceeds the limit allowed and cannot be saved. (error: "
             "0x000000DF)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.result == CREATE_EOF_FAILED && !ext4)
            continue;
        RecordingPrompt prompt;
        BOOL allocateAll = FALSE;
        EXPECT_EQ(c.result, Create(c.path, c.number, "MB", &allocateAll, prompt));
        ASSERT_EQ(1u, prompt.Shown().size());
        EXPECT_EQ(c.message, prompt.Shown()[0].text);
        EXPECT_EQ(c.message, error_.text);
        if (c.result != CREATE_OPEN_FAILED) {
            EXPECT_FALSE(Exists(c.path));
        }
        EXPECT_FALSE(Exists(TemporaryOf(c.path)));
    }
}

// The user agreed to replace the file, but it goes only when the new one is complete:
// a create that fails on the way leaves it as it was.
TEST_F(CreateImageTest, FailureAfterReplacingKeepsTheOldFile)
{
    struct statfs fs;
    ASSERT_EQ(0, statfs(temp_.Path().c_str(), &fs));
    bool ext4 = fs.f_type == 0xEF53;
    struct Case {
        const char* number;
        int result;
    } cases[] = {
        {"-1", CREATE_SIZE_FAILED},
        {"99999999999999999999", CREATE_EOF_FAILED},
    };
    std::string path = temp_.File("old.img");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        if (c.result == CREATE_EOF_FAILED && !ext4)
            continue;
        WriteTestFile(path, "old contents");
        RecordingPrompt prompt({IDYES});
        BOOL allocateAll = FALSE;
        EXPECT_EQ(c.result, Create(path, c.number, "kB", &allocateAll, prompt));
        EXPECT_EQ("old contents", testing_support::FileContents(path));
        EXPECT_FALSE(Exists(TemporaryOf(path)));
    }
}

// The old file is replaced by a rename, not rewritten in place: a reader that had it
// open still reads the old contents after the new file has taken the name.
TEST_F(CreateImageTest, ReplacingLeavesTheOldFileWholeUntilTheNewOneIsComplete)
{
    std::string path = temp_.File("old.img");
    WriteTestFile(path, "old contents");
    FILE* reader = fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, reader);
    RecordingPrompt prompt({IDYES});
    BOOL allocateAll = FALSE;
    EXPECT_EQ(CREATE_OK, Create(path, "1", "MB", &allocateAll, prompt));
    char seen[32] = {};
    size_t got = fread(seen, 1, sizeof(seen), reader);
    fclose(reader);
    EXPECT_EQ("old contents", std::string(seen, got));
    EXPECT_EQ(1048576u, Head(path, 2 << 20).size());
    EXPECT_FALSE(Exists(TemporaryOf(path)));
}

// A file another program holds without sharing deletion (as the driver holds a mounted
// image) cannot be replaced; the create says so before it writes anything.
TEST_F(CreateImageTest, ATargetThatCannotGoStopsBeforeAnythingIsWritten)
{
    std::string path = temp_.File("held.img");
    WriteTestFile(path, "old contents");
    std::string windowsPath = testing_support::WindowsPath(path);
    HANDLE holder =
        CreateFileA(windowsPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    RecordingPrompt prompt({IDYES});
    BOOL allocateAll = TRUE;
    EXPECT_EQ(CREATE_OPEN_FAILED, Create(path, "16", "MB", &allocateAll, prompt));
    CloseHandle(holder);
    ASSERT_EQ(2u, prompt.Shown().size());
    EXPECT_EQ("Failed to create " + windowsPath +
                  ".\n\nThe process cannot access the file because it is being used by another "
                  "process. (error: 0x00000020)",
              prompt.Shown()[1].text);
    EXPECT_EQ("old contents", testing_support::FileContents(path));
    EXPECT_FALSE(Exists(TemporaryOf(path)));
}

// A file left under the temporary name (by a create that was killed) goes with the next
// create of that name, whether or not that one goes on to make a file.
TEST_F(CreateImageTest, ALeftTemporaryFileGoesWithTheNextCreateOfItsName)
{
    std::string path = temp_.File("a.img");
    std::string left = TemporaryOf(path);
    WriteTestFile(path, "old contents");
    WriteTestFile(left, std::string(4096, 'x'));
    {
        RecordingPrompt prompt({IDNO});
        BOOL allocateAll = FALSE;
        EXPECT_EQ(CREATE_NOT_REPLACED, Create(path, "1", "MB", &allocateAll, prompt));
        EXPECT_FALSE(Exists(left));
        EXPECT_EQ("old contents", testing_support::FileContents(path));
    }
    WriteTestFile(left, std::string(4096, 'x'));
    {
        RecordingPrompt prompt({IDYES});
        BOOL allocateAll = FALSE;
        EXPECT_EQ(CREATE_OK, Create(path, "1", "MB", &allocateAll, prompt));
        EXPECT_FALSE(Exists(left));
        EXPECT_EQ(1048576u, Head(path, 2 << 20).size());
    }
}

// Paths the way Windows opens them: the temporary file and the final name follow the
// full path, so "a.img." (which Windows opens as a.img) replaces a.img.
TEST_F(CreateImageTest, TheNewFileTakesTheNameWindowsOpens)
{
    std::string path = temp_.File("a.img");
    WriteTestFile(path, "old contents");
    RecordingPrompt prompt({IDYES});
    BOOL allocateAll = FALSE;
    std::string dotted = testing_support::WindowsPath(path) + ".";
    EXPECT_EQ(CREATE_OK, Create(dotted, "1", "MB", &allocateAll, prompt));
    EXPECT_EQ(1048576u, Head(path, 2 << 20).size());
    EXPECT_FALSE(Exists(path + "."));
    EXPECT_FALSE(Exists(TemporaryOf(path)));
}

TEST_F(CreateImageTest, NegativeFullyAllocatedSizeNeverFits)
{
    std::string path = temp_.File("neg.img");
    RecordingPrompt prompt;
    BOOL allocateAll = TRUE;
    EXPECT_EQ(CREATE_NO_SPACE, Create(path, "-1", "kB", &allocateAll, prompt));
    EXPECT_FALSE(Exists(path));
}

// Whether a descriptor of this process refers to the file, also when its name is gone:
// a handle the create left open to its deleted temporary file shows here.
bool HeldOpen(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd", error)) {
        std::string target = fs::read_symlink(entry.path(), error).string();
        if (!error && (target == path || target == path + " (deleted)"))
            return true;
    }
    return false;
}

// A recording prompt that looks at the files when a message (not a question) shows, as
// the user would find them while the box is open.
class InspectingPrompt : public RecordingPrompt {
public:
    InspectingPrompt(std::deque<int> answers, std::function<void()> inspect)
        : RecordingPrompt(std::move(answers)), inspect_(std::move(inspect))
    {
    }

    int MessageBox(const char* text, UINT type) override
    {
        if ((type & MB_TYPEMASK) == MB_OK)
            inspect_();
        return RecordingPrompt::MessageBox(text, type);
    }

private:
    std::function<void()> inspect_;
};

// Each call of the create failing, for a new file and for one that replaces an old file
// (the user answers Yes): the step's result, its message with the call's system text and
// code, and, both while the message shows and after, no temporary file, no target or the
// old file byte for byte, and no handle left open to either. The calls to CreateFileA
// are the existence check, the target's open for deletion, then the temporary file.
TEST_F(CreateImageTest, EachFailingCallStopsWithItsMessageAndLeavesTheOldFileOrNone)
{
    using platform::faults::Fault;
    struct ClearFaultsAtEnd {
        ~ClearFaultsAtEnd() { platform::faults::ClearFaults(); }
    } clearFaults;
    const std::string kAccessDenied = "Access is denied. (error: 0x00000005)";
    const std::string kNotReady = "The device is not ready. (error: 0x00000015)";
    const std::string kDiskFull = "There is not enough space on the disk. (error: 0x00000070)";
    struct Case {
        const char* step;
        Fault fault;  // Fault::Count: no switch, the step fails by itself
        unsigned skip;
        BOOL allocateAll;
        const char* size;  // in kB
        int result;
        const char* before;  // the message line before the path (or the root)
        const char* after;
        bool namesRoot;
        std::string reason;  // the system text and code; empty for a message without
    } cases[] = {
        {"free-space query", Fault::DiskFreeSpace, 0, FALSE, "1024", CREATE_FREE_SPACE_FAILED,
         "Failed to get free disk space for ", ".", true, kNotReady},
        {"file-system query", Fault::VolumeInfo, 0, FALSE, "1024", CREATE_VOLUME_INFO_FAILED,
         "Failed to get file system information for ", ".", true, kNotReady},
        {"no file-system query for a fully allocated file", Fault::VolumeInfo, 0, TRUE, "1024",
         CREATE_OK, "", "", false, ""},
        {"space check of a fully allocated file", Fault::Count, 0, TRUE, "9999999999999",
         CREATE_NO_SPACE, "There is not enough free disk space to create ", ".", false, ""},
        {"target's open for replacing", Fault::CreateFile, 1, FALSE, "1024", CREATE_OPEN_FAILED,
         "Failed to create ", ".", false, kAccessDenied},
        {"file creation", Fault::CreateFile, 2, FALSE, "1024", CREATE_OPEN_FAILED,
         "Failed to create ", ".", false, kAccessDenied},
        {"sparse mark", Fault::SetSparse, 0, FALSE, "1024", CREATE_SPARSE_FAILED, "Failed to make ",
         " sparse.", false, "Incorrect function. (error: 0x00000001)"},
        {"no sparse mark for a fully allocated file", Fault::SetSparse, 0, TRUE, "1024", CREATE_OK,
         "", "", false, ""},
        {"boot-sector write", Fault::WriteDiskFull, 0, FALSE, "1024", CREATE_BOOT_SECTOR_FAILED,
         "Failed to write boot sector for ", ".", false, kDiskFull},
        {"boot-sector write, fully allocated", Fault::WriteDiskFull, 0, TRUE, "1024",
         CREATE_BOOT_SECTOR_FAILED, "Failed to write boot sector for ", ".", false, kDiskFull},
        {"move to the size", Fault::Seek, 0, FALSE, "1024", CREATE_SIZE_FAILED,
         "Failed to set size for ", ".", false,
         "The drive cannot locate a specific area or track on the disk. (error: 0x00000019)"},
        {"end of file", Fault::SetEndOfFile, 0, FALSE, "1024", CREATE_EOF_FAILED,
         "Failed to set EOF for ", ".", false, kDiskFull},
        {"end of file, fully allocated", Fault::SetEndOfFile, 0, TRUE, "1024", CREATE_EOF_FAILED,
         "Failed to set EOF for ", ".", false, kDiskFull},
        {"move over the target", Fault::MoveFile, 0, FALSE, "1024", CREATE_MOVE_FAILED,
         "Failed to create ", ".", false, kAccessDenied},
    };
    const std::string folder = std::filesystem::canonical(temp_.Path()).string();
    const std::string path = folder + "/a.img";
    const std::string temporary = TemporaryOf(path);
    const std::string windowsPath = testing_support::WindowsPath(path);
    const std::string old = std::string("old\0contents", 12) + std::string(5000, '\xF6');
    for (bool replacing : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.step << (replacing ? ", replacing" : ", new"));
            unlink(path.c_str());
            if (replacing)
                WriteTestFile(path, old);
            // The state a failure must leave, checked while its message shows and after.
            auto expectNothingMadeOrHeld = [&] {
                EXPECT_FALSE(Exists(temporary)) << "the half-made file is deleted";
                if (replacing)
                    testing_support::ExpectSameBytes(old, testing_support::FileContents(path));
                else
                    EXPECT_FALSE(Exists(path));
                EXPECT_FALSE(HeldOpen(temporary)) << "the new file is closed";
                EXPECT_FALSE(HeldOpen(path)) << "the target is closed";
            };
            int inspected = 0;
            InspectingPrompt prompt(replacing ? std::deque<int>{IDYES} : std::deque<int>{}, [&] {
                ++inspected;
                expectNothingMadeOrHeld();
                if (!replacing)
                    return;
                HANDLE exclusive = CreateFileA(windowsPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                               nullptr, OPEN_EXISTING, 0, nullptr);
                EXPECT_NE(INVALID_HANDLE_VALUE, exclusive)
                    << "the old file is free: " << GetLastError();
                CloseHandle(exclusive);
            });
            BOOL allocateAll = c.allocateAll;
            platform::faults::InjectFault(c.fault, c.skip);
            int result = Create(path, c.size, "kB", &allocateAll, prompt);
            platform::faults::ClearFaults();
            EXPECT_EQ(c.result, result) << error_.text;

            std::vector<ShownMessage> shown = prompt.Shown();
            size_t questions = replacing ? 1 : 0;
            if (replacing) {
                ASSERT_LE(1u, shown.size());
                EXPECT_EQ(windowsPath + " already exists.\nDo you want to replace it?",
                          shown[0].text);
            }
            if (c.result == CREATE_OK) {
                EXPECT_EQ(questions, shown.size());
                EXPECT_EQ(1024 * kKiB,
                          static_cast<LONGLONG>(testing_support::FileContents(path).size()));
                EXPECT_FALSE(Exists(temporary));
                continue;
            }
            ASSERT_EQ(questions + 1, shown.size());
            std::string named = c.namesRoot ? VolumeRootOfPath(windowsPath) : windowsPath;
            std::string line = c.before + named + c.after;
            std::string expected = c.reason.empty() ? line : line + "\n\n" + c.reason;
            EXPECT_EQ(expected, shown.back().text);
            EXPECT_EQ(static_cast<UINT>(MB_OK), shown.back().type);
            EXPECT_EQ(expected, error_.text);
            EXPECT_EQ(c.reason.empty() ? 0 : platform::faults::FaultError(c.fault), error_.code);
            EXPECT_EQ(1, inspected);
            expectNothingMadeOrHeld();
        }
    }
}

// A failed step's message takes that call's error before the clean-up runs: when the
// deletion of the half-made file fails too (another program holds it), the message
// still carries the step's code. The file stays under its temporary name, closed, for
// the next create of the name to remove.
TEST_F(CreateImageTest, MessageKeepsTheFailingCallsErrorWhenTheCleanUpFailsToo)
{
    using platform::faults::Fault;
    struct ClearFaultsAtEnd {
        ~ClearFaultsAtEnd() { platform::faults::ClearFaults(); }
    } clearFaults;
    struct Case {
        const char* step;
        Fault fault;
        int result;
    } cases[] = {
        {"sparse mark", Fault::SetSparse, CREATE_SPARSE_FAILED},
        {"boot-sector write", Fault::WriteDiskFull, CREATE_BOOT_SECTOR_FAILED},
        {"move to the size", Fault::Seek, CREATE_SIZE_FAILED},
        {"end of file", Fault::SetEndOfFile, CREATE_EOF_FAILED},
        {"move over the target", Fault::MoveFile, CREATE_MOVE_FAILED},
    };
    const std::string path = std::filesystem::canonical(temp_.Path()).string() + "/a.img";
    const std::string temporary = TemporaryOf(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        RecordingPrompt prompt;
        BOOL allocateAll = FALSE;
        platform::faults::InjectFault(c.fault);
        // The first deletion is that of a temporary file left by an earlier create.
        platform::faults::InjectFault(Fault::DeleteFile, 1);
        EXPECT_EQ(c.result, Create(path, "1024", "kB", &allocateAll, prompt));
        platform::faults::ClearFaults();
        EXPECT_TRUE(Exists(temporary)) << "the deletion was refused";
        EXPECT_FALSE(HeldOpen(temporary));
        EXPECT_FALSE(Exists(path));
        DWORD code = platform::faults::FaultError(c.fault);
        EXPECT_EQ(code, error_.code);
        char tail[32];
        snprintf(tail, sizeof(tail), " (error: 0x%08X)", static_cast<unsigned>(code));
        ASSERT_EQ(1u, prompt.Shown().size());
        EXPECT_EQ(error_.text, prompt.Shown()[0].text);
        EXPECT_TRUE(error_.text.size() > strlen(tail) &&
                    error_.text.compare(error_.text.size() - strlen(tail), strlen(tail), tail) == 0)
            << error_.text;
        ASSERT_EQ(0, unlink(temporary.c_str()));
    }
}

class NonSparseVolumeTest : public CreateImageTest {
protected:
    void SetUp() override
    {
        if (!volume_.Mounted())
            GTEST_SKIP() << "no exFAT volume (needs root, exfatprogs, exfat-fuse, /dev/fuse)";
        MapDrive("X:", volume_.MountPoint());
    }

    ExFatVolume volume_{temp_.Path()};
    const std::string path_ = "X:\\a.img";
    const std::string question_ =
        "The file system on X:\\ requires all disk space for image file to be allocated "
        "now.\nDo you want to continue?";
};

TEST_F(NonSparseVolumeTest, NoStopsWithoutAFile)
{
    RecordingPrompt prompt({IDNO});
    BOOL allocateAll = FALSE;
    EXPECT_EQ(CREATE_NOT_ALLOCATED, Create(path_, "1", "MB", &allocateAll, prompt));
    ASSERT_EQ(1u, prompt.Shown().size());
    EXPECT_EQ(question_, prompt.Shown()[0].text);
    EXPECT_FALSE(allocateAll);
    EXPECT_FALSE(Exists(volume_.File("a.img")));
}

TEST_F(NonSparseVolumeTest, YesCreatesAFullyAllocatedFile)
{
    RecordingPrompt prompt({IDYES});
    BOOL allocateAll = FALSE;
    EXPECT_EQ(CREATE_OK, Create(path_, "8", "MB", &allocateAll, prompt));
    EXPECT_TRUE(allocateAll);
    std::string contents = testing_support::FileContents(volume_.File("a.img"));
    ASSERT_EQ(8u << 20, contents.size());
    EXPECT_EQ(0xF8, static_cast<BYTE>(contents[0x15]));
    EXPECT_GE(Allocated(volume_.File("a.img")), 8ULL << 20);
}

// On a volume too full to hold the old file and the new one, the old file goes first
// (the user agreed to replace it): a new file, even an empty one, needs a cluster for
// its boot sector.
TEST_F(NonSparseVolumeTest, AVolumeTooFullForBothLetsTheOldFileGoFirst)
{
    std::string old = volume_.File("a.img");
    // Both end at ENOSPC; the second fills what the large blocks left.
    testing_support::Shell("dd if=/dev/zero of='" + old + "' bs=64k 2>/dev/null");
    testing_support::Shell("dd if=/dev/zero of='" + old +
                           "' bs=512 oflag=append conv=notrunc 2>/dev/null");
    ASSERT_GT(testing_support::FileContents(old).size(), 32u << 20);
    RecordingPrompt prompt({IDYES, IDYES});
    BOOL allocateAll = FALSE;
    EXPECT_EQ(CREATE_OK, Create(path_, "0", "kB", &allocateAll, prompt)) << error_.text;
    EXPECT_TRUE(Exists(old));
    EXPECT_EQ(0u, testing_support::FileContents(old).size());
    EXPECT_FALSE(Exists(TemporaryOf(old)));
}

// The existing-file question comes first; a space check that fails after it leaves
// the old file as it was.
TEST_F(NonSparseVolumeTest, SpaceCheckRunsAfterYesAndKeepsTheOldFile)
{
    WriteTestFile(volume_.File("a.img"), "old contents");
    RecordingPrompt prompt({IDYES, IDYES});
    BOOL allocateAll = FALSE;
    EXPECT_EQ(CREATE_NO_SPACE, Create(path_, "1", "GB", &allocateAll, prompt));
    std::vector<ShownMessage> shown = prompt.Shown();
    ASSERT_EQ(3u, shown.size());
    EXPECT_EQ(path_ + " already exists.\nDo you want to replace it?", shown[0].text);
    EXPECT_EQ(question_, shown[1].text);
    EXPECT_EQ("There is not enough free disk space to create X:\\a.img.", shown[2].text);
    EXPECT_EQ("old contents", testing_support::FileContents(volume_.File("a.img")));
}

}  // namespace
