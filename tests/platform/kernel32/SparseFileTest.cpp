// Sparse files through DeviceIoControl and SetEndOfFile: a zeroed range of a sparse
// file frees its whole blocks and keeps the size, a zeroed range of a file that is not
// sparse keeps its space, nothing grows a file past its end, bad requests fail with
// Windows' errors, and an exFAT volume refuses the sparse mark but still zeroes ranges.
#include "tests/support/ExFatVolume.h"
#include "tests/support/TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::ExFatVolume;
using testing_support::ReadWholeFile;
using testing_support::TempDir;
using testing_support::WriteTestFile;

constexpr DWORD kMiB = 1048576;

ULONGLONG Allocated(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<ULONGLONG>(info.st_blocks) * 512 : 0;
}

std::string Pattern(size_t length)
{
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>('a' + i % 23);
    return bytes;
}

HANDLE OpenFile(const std::string& path, DWORD access = GENERIC_READ | GENERIC_WRITE,
                DWORD share = 0)
{
    return CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
}

// Makes the file system allocate the file's blocks now (not at a later write-back).
bool FlushFileBuffersForTest(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY);
    bool synced = fd >= 0 && fsync(fd) == 0;
    if (fd >= 0)
        close(fd);
    return synced;
}

BOOL Control(HANDLE file, DWORD code, void* in = nullptr, DWORD inLength = 0)
{
    DWORD returned = 0xDEAD;
    BOOL ok = DeviceIoControl(file, code, in, inLength, nullptr, 0, &returned, nullptr);
    EXPECT_EQ(0u, returned);
    return ok;
}

BOOL ZeroData(HANDLE file, LONGLONG start, LONGLONG end)
{
    FILE_ZERO_DATA_INFORMATION range;
    range.FileOffset.QuadPart = start;
    range.BeyondFinalZero.QuadPart = end;
    return Control(file, FSCTL_SET_ZERO_DATA, &range, sizeof(range));
}

TEST(SparseFile, ControlCodesHaveWindowsValues)
{
    EXPECT_EQ(0x900C4u, static_cast<unsigned>(FSCTL_SET_SPARSE));
    EXPECT_EQ(0x980C8u, static_cast<unsigned>(FSCTL_SET_ZERO_DATA));
    EXPECT_EQ(16u, sizeof(FILE_ZERO_DATA_INFORMATION));
}

TEST(SparseFile, ZeroedRangeOfASparseFileFreesItsBlocks)
{
    TempDir temp;
    std::string path = temp.File("a.img");
    std::string contents = Pattern(8 * kMiB);
    WriteTestFile(path, contents);
    HANDLE file = OpenFile(path);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    ASSERT_TRUE(Control(file, FSCTL_SET_SPARSE));
    // Unaligned on both sides: the partial blocks are zeroed, the whole ones freed.
    ASSERT_TRUE(ZeroData(file, kMiB + 100, 5 * kMiB + 7));
    CloseHandle(file);

    contents.replace(kMiB + 100, 4 * kMiB - 93, 4 * kMiB - 93, '\0');
    testing_support::ExpectSameBytes(contents, testing_support::FileContents(path));
    EXPECT_LE(Allocated(path), 4 * kMiB + 8192);
    EXPECT_TRUE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_SPARSE_FILE);
}

TEST(SparseFile, RangeToTheEndFreesTheLastPartialBlock)
{
    TempDir temp;
    std::string path = temp.File("tail.img");
    WriteTestFile(path, Pattern(4096) + std::string(4096 + 100, '\0'));
    HANDLE file = OpenFile(path);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    ASSERT_TRUE(FlushFileBuffersForTest(path));
    ASSERT_TRUE(Control(file, FSCTL_SET_SPARSE));
    ASSERT_TRUE(ZeroData(file, 4096, 8192 + 100));
    CloseHandle(file);
    EXPECT_EQ(4096u, Allocated(path));
    testing_support::ExpectSameBytes(Pattern(4096) + std::string(4096 + 100, '\0'),
                                     testing_support::FileContents(path));
}

TEST(SparseFile, ZeroedRangeOfAFileNotSparseKeepsItsSpace)
{
    TempDir temp;
    std::string path = temp.File("a.img");
    std::string contents = Pattern(4 * kMiB);
    WriteTestFile(path, contents);
    HANDLE file = OpenFile(path);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    ASSERT_TRUE(ZeroData(file, 0, 3 * kMiB));
    CloseHandle(file);
    contents.replace(0, 3 * kMiB, 3 * kMiB, '\0');
    testing_support::ExpectSameBytes(contents, testing_support::FileContents(path));
    EXPECT_GE(Allocated(path), 4ULL * kMiB);
}

TEST(SparseFile, ZeroingNeverGrowsTheFile)
{
    TempDir temp;
    std::string path = temp.File("a.img");
    WriteTestFile(path, Pattern(10000));
    HANDLE file = OpenFile(path);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    ASSERT_TRUE(Control(file, FSCTL_SET_SPARSE));
    EXPECT_TRUE(ZeroData(file, 9000, 1LL << 40));
    EXPECT_TRUE(ZeroData(file, 20000, 30000));
    EXPECT_TRUE(ZeroData(file, 500, 500));
    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(10000, size.QuadPart);
    CloseHandle(file);
    std::vector<uint8_t> read = ReadWholeFile(path);
    ASSERT_EQ(10000u, read.size());
    EXPECT_EQ(std::string(1000, '\0'), std::string(read.begin() + 9000, read.end()));
    EXPECT_NE(0, read[8999]);
}

TEST(SparseFile, BadRequestsFailWithWindowsErrors)
{
    TempDir temp;
    std::string path = temp.File("a.img");
    WriteTestFile(path, Pattern(4096));
    HANDLE file = OpenFile(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    HANDLE readOnly = OpenFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    ASSERT_NE(INVALID_HANDLE_VALUE, readOnly);
    FILE_ZERO_DATA_INFORMATION backwards = {};
    backwards.FileOffset.QuadPart = 100;
    backwards.BeyondFinalZero.QuadPart = 50;
    FILE_ZERO_DATA_INFORMATION negative = {};
    negative.FileOffset.QuadPart = -1;
    negative.BeyondFinalZero.QuadPart = 50;
    struct Case {
        const char* name;
        HANDLE handle;
        DWORD code;
        void* in;
        DWORD inLength;
        DWORD error;
    } cases[] = {
        {"unknown code", file, 0x90000, nullptr, 0, ERROR_INVALID_FUNCTION},
        {"short range record", file, FSCTL_SET_ZERO_DATA, &backwards, 8, ERROR_INVALID_PARAMETER},
        {"no range record", file, FSCTL_SET_ZERO_DATA, nullptr, 0, ERROR_INVALID_PARAMETER},
        {"range ends before it starts", file, FSCTL_SET_ZERO_DATA, &backwards, 16,
         ERROR_INVALID_PARAMETER},
        {"negative offset", file, FSCTL_SET_ZERO_DATA, &negative, 16, ERROR_INVALID_PARAMETER},
        {"zeroing without write access", readOnly, FSCTL_SET_ZERO_DATA, &backwards, 16,
         ERROR_ACCESS_DENIED},
        {"sparse mark without write access", readOnly, FSCTL_SET_SPARSE, nullptr, 0,
         ERROR_ACCESS_DENIED},
        {"closed handle", reinterpret_cast<HANDLE>(0x7FF0), FSCTL_SET_SPARSE, nullptr, 0,
         ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0xDEAD);
        DWORD returned = 0;
        EXPECT_FALSE(
            DeviceIoControl(c.handle, c.code, c.in, c.inLength, nullptr, 0, &returned, nullptr));
        EXPECT_EQ(c.error, GetLastError());
    }
    SetLastError(0xDEAD);
    EXPECT_FALSE(DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    CloseHandle(readOnly);
    CloseHandle(file);
    testing_support::ExpectSameBytes(Pattern(4096), testing_support::FileContents(path));
}

TEST(SetEndOfFile, GrowingReservesSpaceUnlessTheFileIsSparse)
{
    TempDir temp;
    struct Case {
        const char* name;
        bool sparse;
    } cases[] = {{"allocated", false}, {"sparse", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = temp.File(std::string(c.name) + ".img");
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        if (c.sparse) {
            ASSERT_TRUE(Control(file, FSCTL_SET_SPARSE));
        }
        LARGE_INTEGER at;
        at.QuadPart = 64 * kMiB;
        ASSERT_TRUE(SetFilePointerEx(file, at, nullptr, FILE_BEGIN));
        ASSERT_TRUE(SetEndOfFile(file));
        LARGE_INTEGER size;
        ASSERT_TRUE(GetFileSizeEx(file, &size));
        EXPECT_EQ(64LL * kMiB, size.QuadPart);
        CloseHandle(file);
        if (c.sparse) {
            EXPECT_LT(Allocated(path), 1ULL * kMiB);
        } else {
            EXPECT_GE(Allocated(path), 64ULL * kMiB);
        }
        testing_support::ExpectSameBytes(std::string(64 * kMiB, '\0'),
                                         testing_support::FileContents(path));
    }
}

TEST(SetEndOfFile, CutsAtThePositionAndNeedsWriteAccess)
{
    TempDir temp;
    std::string path = temp.File("a.img");
    WriteTestFile(path, Pattern(10000));
    HANDLE file = OpenFile(path);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    ASSERT_EQ(300u, SetFilePointer(file, 300, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file));
    CloseHandle(file);
    testing_support::ExpectSameBytes(Pattern(300), testing_support::FileContents(path));

    HANDLE readOnly = OpenFile(path, GENERIC_READ);
    ASSERT_NE(INVALID_HANDLE_VALUE, readOnly);
    SetLastError(0xDEAD);
    EXPECT_FALSE(SetEndOfFile(readOnly));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    CloseHandle(readOnly);
    SetLastError(0xDEAD);
    EXPECT_FALSE(SetEndOfFile(readOnly));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

TEST(SparseFile, ExFatVolumeRefusesTheMarkAndWritesZeros)
{
    TempDir temp;
    ExFatVolume fat(temp.Path());
    if (!fat.Mounted())
        GTEST_SKIP() << "no exFAT volume (needs root, exfatprogs, exfat-fuse, /dev/fuse)";
    std::string path = fat.File("a.img");
    std::string contents = Pattern(3 * kMiB);
    WriteTestFile(path, contents);
    HANDLE file = OpenFile(path);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    SetLastError(0xDEAD);
    EXPECT_FALSE(Control(file, FSCTL_SET_SPARSE));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_FUNCTION), GetLastError());
    EXPECT_TRUE(ZeroData(file, 1000, 2 * kMiB));
    LARGE_INTEGER at;
    at.QuadPart = 5 * kMiB;
    ASSERT_TRUE(SetFilePointerEx(file, at, nullptr, FILE_BEGIN));
    EXPECT_TRUE(SetEndOfFile(file));
    CloseHandle(file);
    contents.replace(1000, 2 * kMiB - 1000, 2 * kMiB - 1000, '\0');
    contents.resize(5 * kMiB, '\0');
    testing_support::ExpectSameBytes(contents, testing_support::FileContents(path));
}

}  // namespace
