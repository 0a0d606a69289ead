// Volume queries: free space against statvfs, file-system flags with sparse support only
// where the file system keeps holes (ext4 or the machine's root, tmpfs, a real exFAT
// volume), the root rules of GetVolumeInformationA, and the allocated size of files.
#include "platform/ntdll/DriveMap.h"
#include "tests/support/ExFatVolume.h"
#include "tests/support/TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

using testing_support::ExFatVolume;
using testing_support::MakeZeroFile;
using testing_support::TempDir;
using testing_support::WriteTestFile;

void MapDrive(const std::string& name, const std::string& folder)
{
    std::vector<platform::DriveMapping> map = platform::LoadDriveMap();
    map.push_back({name, folder});
    ASSERT_TRUE(platform::SaveDriveMap(map));
}

DWORD FlagsOf(const char* root, DWORD* lastError = nullptr)
{
    DWORD flags = 0;
    SetLastError(0xDEAD);
    BOOL ok = GetVolumeInformationA(root, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0);
    if (lastError)
        *lastError = ok ? 0 : GetLastError();
    return ok ? flags : 0xFFFFFFFF;
}

TEST(GetDiskFreeSpaceEx, MatchesTheFileSystemOfTheFolder)
{
    TempDir temp;
    ULARGE_INTEGER available, total, totalFree;
    ASSERT_TRUE(GetDiskFreeSpaceExA(temp.Path().c_str(), &available, &total, &totalFree));
    struct statvfs info;
    ASSERT_EQ(0, statvfs(temp.Path().c_str(), &info));
    ULONGLONG unit = info.f_frsize;
    EXPECT_EQ(unit * info.f_blocks, total.QuadPart);
    // Other programs write meanwhile: the free counts agree within 64 MiB.
    EXPECT_NEAR(static_cast<double>(unit * info.f_bavail), static_cast<double>(available.QuadPart),
                64.0 * 1048576);
    EXPECT_LE(available.QuadPart, totalFree.QuadPart);
    EXPECT_TRUE(GetDiskFreeSpaceExA("Z:\\", &available, nullptr, nullptr));
}

TEST(GetDiskFreeSpaceEx, FailsForWhatIsNoFolder)
{
    TempDir temp;
    WriteTestFile(temp.File("file"), "x");
    struct Case {
        std::string path;
        DWORD error;
    } cases[] = {
        {temp.File("missing"), ERROR_PATH_NOT_FOUND},
        {temp.File("missing/deeper/"), ERROR_PATH_NOT_FOUND},
        {temp.File("file"), ERROR_DIRECTORY},
        {"\\\\nosuchserver\\share\\", ERROR_BAD_NETPATH},
        {"", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ULARGE_INTEGER available;
        SetLastError(0xDEAD);
        EXPECT_FALSE(GetDiskFreeSpaceExA(c.path.c_str(), &available, nullptr, nullptr));
        EXPECT_EQ(c.error, GetLastError());
    }
}

TEST(GetVolumeInformation, SparseSupportFollowsTheFileSystem)
{
    TempDir temp;
    ExFatVolume fat(temp.Path());
    struct Case {
        const char* name;
        std::string folder;
        bool sparse;
    } cases[] = {
        {"root file system", "/", true},
        {"tmpfs", "/dev/shm", true},
        {"exFAT", fat.MountPoint(), false},
    };
    char letter = 'K';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.folder == fat.MountPoint() && !fat.Mounted())
            continue;
        std::string drive = std::string(1, letter++) + ":";
        MapDrive(drive, c.folder);
        std::string root = drive + "\\";
        DWORD flags = FlagsOf(root.c_str());
        ASSERT_NE(0xFFFFFFFFu, flags);
        EXPECT_EQ(c.sparse, (flags & FILE_SUPPORTS_SPARSE_FILES) != 0);
        EXPECT_TRUE(flags & FILE_CASE_PRESERVED_NAMES);
    }
    if (!fat.Mounted())
        GTEST_SKIP() << "no exFAT volume (needs root, exfatprogs, exfat-fuse, /dev/fuse)";
}

TEST(GetVolumeInformation, NamesTheFileSystemAndFillsTheCounts)
{
    char volumeName[32] = "junk";
    char fileSystem[32] = "";
    DWORD serial = 0, maxComponent = 0, flags = 0;
    ASSERT_TRUE(GetVolumeInformationA("/dev/shm/", volumeName, sizeof(volumeName), &serial,
                                      &maxComponent, &flags, fileSystem, sizeof(fileSystem)));
    EXPECT_STREQ("", volumeName);
    EXPECT_STREQ("tmpfs", fileSystem);
    EXPECT_EQ(255u, maxComponent);
    char tiny[2];
    SetLastError(0xDEAD);
    EXPECT_FALSE(GetVolumeInformationA("/dev/shm/", nullptr, 0, nullptr, nullptr, nullptr, tiny,
                                       sizeof(tiny)));
    EXPECT_EQ(static_cast<DWORD>(ERROR_BAD_LENGTH), GetLastError());
}

TEST(GetVolumeInformation, TakesOnlyRootsWithTheirBackslash)
{
    TempDir temp;
    MapDrive("T:", temp.Path());
    ASSERT_EQ(0, mkdir(temp.File("sub").c_str(), 0755));
    MapDrive("\\\\server\\share", temp.Path());
    WriteTestFile(temp.File("file"), "x");
    struct Case {
        const char* root;
        DWORD error;  // 0: succeeds
    } cases[] = {
        {"T:\\", 0},
        {"\\\\server\\share\\", 0},
        {"T:", ERROR_INVALID_NAME},
        {"\\\\server\\share", ERROR_INVALID_NAME},
        {"T:\\sub\\", ERROR_DIR_NOT_ROOT},
        {"T:\\missing\\", ERROR_PATH_NOT_FOUND},
        {"T:\\file\\", ERROR_DIRECTORY},
        {"\\\\nosuchserver\\share\\", ERROR_BAD_NETPATH},
        {"Q:\\", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        DWORD error = 0;
        DWORD flags = FlagsOf(c.root, &error);
        EXPECT_EQ(c.error, error);
        EXPECT_EQ(c.error == 0, flags != 0xFFFFFFFF);
    }
}

TEST(GetCompressedFileSize, IsTheAllocatedSize)
{
    TempDir temp;
    std::string sparse = temp.File("sparse.img");
    MakeZeroFile(sparse, 5ULL << 30);
    std::string data = temp.File("data.img");
    WriteTestFile(data, std::string(100000, 'x'));
    struct Case {
        std::string path;
    } cases[] = {{sparse}, {data}};
    for (const Case& c : cases) {
        struct stat info;
        ASSERT_EQ(0, stat(c.path.c_str(), &info));
        DWORD high = 0xDEAD;
        DWORD low = GetCompressedFileSizeA(c.path.c_str(), &high);
        EXPECT_EQ(static_cast<ULONGLONG>(info.st_blocks) * 512,
                  (static_cast<ULONGLONG>(high) << 32) | low);
    }
    DWORD high = 0;
    SetLastError(0xDEAD);
    EXPECT_EQ(INVALID_FILE_SIZE, GetCompressedFileSizeA(temp.File("missing").c_str(), &high));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    SetLastError(0xDEAD);
    EXPECT_EQ(INVALID_FILE_SIZE, GetCompressedFileSizeA(temp.File("no/such").c_str(), &high));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
}

TEST(GetCompressedFileSize, WorksWhileAnotherHolderSharesNothing)
{
    TempDir temp;
    std::string path = temp.File("held.img");
    WriteTestFile(path, std::string(8192, 'x'));
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    DWORD high = 0;
    SetLastError(0xDEAD);
    EXPECT_NE(INVALID_FILE_SIZE, GetCompressedFileSizeA(path.c_str(), &high));
    EXPECT_EQ(static_cast<DWORD>(NO_ERROR), GetLastError());
    CloseHandle(held);
}

TEST(TickCount, AdvancesAcrossASleep)
{
    ULONGLONG before = GetTickCount64();
    DWORD before32 = GetTickCount();
    Sleep(30);
    EXPECT_GE(GetTickCount64() - before, 30u);
    EXPECT_GE(static_cast<DWORD>(GetTickCount() - before32), 30u);
}

}  // namespace
