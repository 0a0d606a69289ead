// FILE_FLAG_NO_BUFFERING: sector-aligned offsets, lengths and buffers, on each kind of
// file system at hand (tmpfs refuses O_DIRECT, disk file systems take it).
#include "tests/support/TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {

std::vector<std::string> FileSystemFolders()
{
    std::vector<std::string> folders;
    for (const char* folder : {"/dev/shm", "/tmp", "/var/tmp"}) {
        struct stat info;
        if (stat(folder, &info) == 0 && S_ISDIR(info.st_mode) && access(folder, W_OK) == 0)
            folders.push_back(folder);
    }
    return folders;
}

TEST(Unbuffered, AlignmentIsRequiredOnEveryFileSystem)
{
    struct Case {
        LONG offset;
        DWORD length;
        size_t bufferShift;
        bool succeeds;
    } cases[] = {
        {0, 512, 0, true},  {512, 1024, 0, true}, {0, 4096, 0, true},     {0, 0, 0, true},
        {1, 512, 0, false}, {0, 511, 0, false},   {256, 512, 0, false},   {0, 513, 0, false},
        {0, 512, 1, false}, {0, 512, 256, false}, {4096, 512, 512, true},
    };
    for (const std::string& folder : FileSystemFolders()) {
        std::string path = folder + "/quillon-unbuffered-" + std::to_string(getpid());
        testing_support::WriteTestFile(path, std::string(8192, 'u'));
        void* block = nullptr;
        ASSERT_EQ(0, posix_memalign(&block, 4096, 16384));
        for (bool writing : {false, true}) {
            HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, h) << path;
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message()
                             << folder << (writing ? " write" : " read") << " offset " << c.offset
                             << " length " << c.length << " shift " << c.bufferShift);
                SetFilePointer(h, c.offset, nullptr, FILE_BEGIN);
                char* buffer = static_cast<char*>(block) + c.bufferShift;
                DWORD done = 0;
                BOOL ok = writing ? WriteFile(h, buffer, c.length, &done, nullptr)
                                  : ReadFile(h, buffer, c.length, &done, nullptr);
                EXPECT_EQ(c.succeeds, ok != FALSE);
                if (ok)
                    EXPECT_EQ(c.length, done);
                else
                    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
            }
            CloseHandle(h);
        }
        free(block);
        unlink(path.c_str());
    }
}

TEST(Unbuffered, AReadAcrossTheEndReturnsTheWholeSectorsThatExist)
{
    std::string path = "/var/tmp/quillon-unbuffered-end-" + std::to_string(getpid());
    testing_support::WriteTestFile(path, std::string(1024, 'e'));
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_NO_BUFFERING, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    void* block = nullptr;
    ASSERT_EQ(0, posix_memalign(&block, 4096, 4096));
    DWORD done = 0;
    SetFilePointer(h, 512, nullptr, FILE_BEGIN);
    EXPECT_TRUE(ReadFile(h, block, 4096, &done, nullptr));
    EXPECT_EQ(512u, done);
    EXPECT_TRUE(ReadFile(h, block, 512, &done, nullptr));
    EXPECT_EQ(0u, done);
    free(block);
    CloseHandle(h);
    unlink(path.c_str());
}

}  // namespace
