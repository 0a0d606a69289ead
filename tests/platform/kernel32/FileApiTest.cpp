// kernel32's file calls: dispositions and their last errors, reads and writes, file
// positions and sizes beyond 4 GiB, attributes, deletion and handle misuse.
#include "tests/support/TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using testing_support::TempDir;
using testing_support::WriteTestFile;

HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0)
{
    return CreateFileA(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

TEST(CreateFile, DispositionsOnExistingAndMissingFiles)
{
    struct Case {
        bool exists;
        DWORD disposition;
        bool opens;
        DWORD lastError;
        bool truncated;
    } cases[] = {
        {false, CREATE_NEW, true, ERROR_SUCCESS, false},
        {true, CREATE_NEW, false, ERROR_FILE_EXISTS, false},
        {false, CREATE_ALWAYS, true, ERROR_SUCCESS, false},
        {true, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, true},
        {false, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, false},
        {true, OPEN_EXISTING, true, ERROR_SUCCESS, false},
        {false, OPEN_ALWAYS, true, ERROR_SUCCESS, false},
        {true, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, false},
        {false, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, false},
        {true, TRUNCATE_EXISTING, true, ERROR_SUCCESS, true},
    };
    for (const Case& c : cases) {
        TempDir temp;
        std::string path = temp.File("f.img");
        if (c.exists)
            WriteTestFile(path, "content");
        SetLastError(0xDEAD);
        HANDLE h = Open(path, GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
        SCOPED_TRACE(testing::Message()
                     << "exists " << c.exists << " disposition " << c.disposition);
        EXPECT_EQ(c.opens, h != INVALID_HANDLE_VALUE);
        EXPECT_EQ(c.lastError, GetLastError());
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_EQ(c.exists && !c.truncated ? 7u : 0u, GetFileSize(h, nullptr));
            EXPECT_TRUE(CloseHandle(h));
        }
    }
}

TEST(CreateFile, FailuresGiveWindowsErrors)
{
    TempDir temp;
    std::string readOnly = temp.File("ro.img");
    WriteTestFile(readOnly, "x");
    chmod(readOnly.c_str(), 0444);
    struct Case {
        std::string path;
        DWORD access;
        DWORD disposition;
        DWORD flags;
        DWORD error;
    } cases[] = {
        {temp.File("missing.img"), GENERIC_READ, OPEN_EXISTING, 0, ERROR_FILE_NOT_FOUND},
        {temp.File("no/such/dir.img"), GENERIC_READ, OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND},
        {temp.File("no/such/dir.img"), GENERIC_WRITE, CREATE_NEW, 0, ERROR_PATH_NOT_FOUND},
        {temp.Path(), GENERIC_READ, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
        {readOnly, GENERIC_WRITE, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
        {readOnly, GENERIC_READ, CREATE_ALWAYS, 0, ERROR_ACCESS_DENIED},
        {readOnly, GENERIC_READ, 0, 0, ERROR_INVALID_PARAMETER},
        {readOnly, GENERIC_READ, 6, 0, ERROR_INVALID_PARAMETER},
        {readOnly, GENERIC_READ, TRUNCATE_EXISTING, 0, ERROR_INVALID_PARAMETER},
        {"Q:\\unmapped.img", GENERIC_READ, OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND},
        {"\\\\server\\share\\disk.img", GENERIC_READ, OPEN_EXISTING, 0, ERROR_BAD_NETPATH},
        {"Z:" + temp.File("bad|name"), GENERIC_READ, OPEN_EXISTING, 0, ERROR_INVALID_NAME},
        {"\\\\.\\E:", GENERIC_READ, OPEN_EXISTING, 0, ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        HANDLE h = Open(c.path, c.access, 0, c.disposition, c.flags);
        EXPECT_EQ(INVALID_HANDLE_VALUE, h) << c.path;
        EXPECT_EQ(c.error, GetLastError()) << c.path;
    }
    HANDLE folder =
        Open(temp.Path(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    EXPECT_NE(INVALID_HANDLE_VALUE, folder) << "backup semantics opens a folder";
    CloseHandle(folder);
}

TEST(ReadWrite, TransfersMoveThePositionAndStopAtTheEnd)
{
    TempDir temp;
    std::string path = temp.File("f.img");
    HANDLE h = Open(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &done, nullptr));
    EXPECT_EQ(10u, done);
    EXPECT_EQ(10u, SetFilePointer(h, 0, nullptr, FILE_CURRENT));
    EXPECT_EQ(4u, SetFilePointer(h, 4, nullptr, FILE_BEGIN));
    char buffer[16] = {};
    ASSERT_TRUE(ReadFile(h, buffer, sizeof(buffer), &done, nullptr));
    EXPECT_EQ(6u, done) << "a read that crosses the end returns what exists";
    EXPECT_EQ("456789", std::string(buffer, done));
    ASSERT_TRUE(ReadFile(h, buffer, sizeof(buffer), &done, nullptr));
    EXPECT_EQ(0u, done) << "a synchronous read at the end succeeds with nothing";
    ASSERT_TRUE(WriteFile(h, "", 0, &done, nullptr));
    EXPECT_EQ(10u, GetFileSize(h, nullptr)) << "a zero-length write changes nothing";
    CloseHandle(h);
}

TEST(ReadWrite, HandleAccessIsChecked)
{
    TempDir temp;
    std::string path = temp.File("f.img");
    WriteTestFile(path, "abc");
    char buffer[4];
    DWORD done = 0;
    HANDLE reader = Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    EXPECT_FALSE(WriteFile(reader, "x", 1, &done, nullptr));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    HANDLE writer = Open(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    EXPECT_FALSE(ReadFile(writer, buffer, 1, &done, nullptr));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    CloseHandle(reader);
    CloseHandle(writer);
}

TEST(FilePointer, NegativeAndOverlongMovesFail)
{
    TempDir temp;
    std::string path = temp.File("f.img");
    WriteTestFile(path, std::string(100, 'x'));
    HANDLE h = Open(path, GENERIC_READ, 0, OPEN_EXISTING);
    LONG high = -1;
    EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(h, -164, &high, FILE_END));
    EXPECT_EQ(ERROR_NEGATIVE_SEEK, GetLastError());
    EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(h, -1, nullptr, FILE_BEGIN));
    EXPECT_EQ(ERROR_NEGATIVE_SEEK, GetLastError());
    EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(h, 0, nullptr, 7));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
    EXPECT_EQ(36u, SetFilePointer(h, -64, nullptr, FILE_END));
    CloseHandle(h);
}

TEST(FilePointer, SizesAndPositionsBeyondFourGigabytes)
{
    TempDir temp;
    std::string path = temp.File("big.img");
    const ULONGLONG size = 5ULL << 30;
    testing_support::MakeZeroFile(path, size);
    HANDLE h = Open(path, GENERIC_READ, 0, OPEN_EXISTING);
    DWORD high = 0;
    EXPECT_EQ(static_cast<DWORD>(size), GetFileSize(h, &high));
    EXPECT_EQ(static_cast<DWORD>(size >> 32), high);
    LARGE_INTEGER largeSize;
    ASSERT_TRUE(GetFileSizeEx(h, &largeSize));
    EXPECT_EQ(static_cast<LONGLONG>(size), largeSize.QuadPart);

    LONG moveHigh = -1;
    DWORD low = SetFilePointer(h, -164, &moveHigh, FILE_END);
    EXPECT_EQ(static_cast<DWORD>(size - 164), low);
    EXPECT_EQ(static_cast<LONG>((size - 164) >> 32), moveHigh);

    EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(h, -164, nullptr, FILE_END));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError())
        << "without a high part the result must fit 32 bits";

    LARGE_INTEGER distance, position;
    distance.QuadPart = -(1LL << 30);
    ASSERT_TRUE(SetFilePointerEx(h, distance, &position, FILE_END));
    EXPECT_EQ(static_cast<LONGLONG>(4ULL << 30), position.QuadPart);
    CloseHandle(h);
}

TEST(FilePointer, APositionOfAllOnesIsNotAFailure)
{
    TempDir temp;
    std::string path = temp.File("f.img");
    WriteTestFile(path, "x");
    HANDLE h = Open(path, GENERIC_READ, 0, OPEN_EXISTING);
    SetLastError(ERROR_ACCESS_DENIED);
    LONG high = 0;
    EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(h, -1, &high, FILE_BEGIN));
    EXPECT_EQ(static_cast<DWORD>(NO_ERROR), GetLastError());
    EXPECT_EQ(0, high);
    CloseHandle(h);
}

TEST(Handles, UnknownAndClosedHandlesAreRefused)
{
    TempDir temp;
    std::string path = temp.File("f.img");
    WriteTestFile(path, "x");
    HANDLE h = Open(path, GENERIC_READ, 0, OPEN_EXISTING);
    ASSERT_TRUE(CloseHandle(h));
    char buffer[1];
    DWORD done;
    for (HANDLE bad : {h, INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(0x7777)}) {
        EXPECT_FALSE(CloseHandle(bad));
        EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
        EXPECT_FALSE(ReadFile(bad, buffer, 1, &done, nullptr));
        EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
        EXPECT_EQ(INVALID_FILE_SIZE, GetFileSize(bad, nullptr));
        EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
    }
}

TEST(Attributes, ReadOnlyFoldersAndMissingFiles)
{
    TempDir temp;
    std::string path = temp.File("f.img");
    WriteTestFile(path, "x");
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE), GetFileAttributesA(path.c_str()));
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY),
              GetFileAttributesA(path.c_str()));
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError()) << "read-only files are not deleted";
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE), GetFileAttributesA(path.c_str()));
    EXPECT_TRUE(GetFileAttributesA(temp.Path().c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(temp.File("none").c_str()));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(temp.File("none/x").c_str()));
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, GetLastError());
}

TEST(DeleteFile, RemovesFilesAndReportsMissingOnes)
{
    TempDir temp;
    std::string path = temp.File("f.img");
    WriteTestFile(path, "x");
    EXPECT_TRUE(DeleteFileA(path.c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
    EXPECT_FALSE(DeleteFileA(temp.Path().c_str()));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError()) << "a folder is not a file to delete";
}

TEST(ModuleFileName, IsTheProgramInWindowsForm)
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
    ASSERT_GT(length, 3u);
    EXPECT_EQ(':', path[1]);
    EXPECT_EQ('\\', path[2]);
    EXPECT_NE(nullptr, strstr(path, "kernel32_tests"));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path)) << "names an existing file";

    char small[8];
    EXPECT_EQ(8u, GetModuleFileNameA(nullptr, small, sizeof(small)));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_EQ('\0', small[7]);
    EXPECT_EQ(std::string(path, 7), std::string(small));
}

}  // namespace
