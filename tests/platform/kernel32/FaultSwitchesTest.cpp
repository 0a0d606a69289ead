// The kernel32 fault switches on real files and the session host's names: each switch
// fails exactly the call it names (on a handle or on a name) with Windows' last error
// and changes nothing, the skip count lets calls through first, a switch fails once even
// with many threads calling, and ClearFaults disarms every switch.
#include "platform/kernel32/FaultSwitches.h"
#include "tests/support/TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using platform::faults::ClearFaults;
using platform::faults::Fault;
using platform::faults::InjectFault;
using testing_support::TempDir;

const std::string kContents = "0123456789abcdef";

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

class FaultSwitches : public ::testing::Test {
public:  // the table's calls use the fixture's file
    void SetUp() override
    {
        path_ = temp_.File("file.img");
        testing_support::WriteTestFile(path_, kContents);
        file_ = CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file_);
    }
    void TearDown() override
    {
        ClearFaults();
        CloseHandle(file_);
    }

    BOOL Read(DWORD* done)
    {
        char buffer[4];
        return ReadFile(file_, buffer, sizeof(buffer), done, nullptr);
    }
    BOOL Write(DWORD* done) { return WriteFile(file_, "WXYZ", 4, done, nullptr); }
    DWORD Position() { return SetFilePointer(file_, 0, nullptr, FILE_CURRENT); }

    TempDir temp_;
    std::string path_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
};

// Each switch against the call it names: the failure's result and last error, then the
// same call succeeding once the switch is spent.
TEST_F(FaultSwitches, EachFileSwitchFailsItsCallOnceWithWindowsError)
{
    struct Case {
        const char* name;
        Fault fault;
        DWORD error;
        std::function<bool(FaultSwitches&)> call;  // true when the call succeeded
    } cases[] = {
        {"WriteFile", Fault::WriteDiskFull, ERROR_DISK_FULL,
         [](FaultSwitches& t) {
             DWORD done = 99;
             BOOL ok = t.Write(&done);
             EXPECT_EQ(ok ? 4u : 0u, done) << "a failed write writes nothing";
             return ok != FALSE;
         }},
        {"ReadFile", Fault::ReadFault, ERROR_READ_FAULT,
         [](FaultSwitches& t) {
             DWORD done = 99;
             BOOL ok = t.Read(&done);
             EXPECT_EQ(ok ? 4u : 0u, done);
             return ok != FALSE;
         }},
        {"SetFilePointer", Fault::Seek, ERROR_SEEK,
         [](FaultSwitches& t) {
             return SetFilePointer(t.file_, -4, nullptr, FILE_END) != INVALID_SET_FILE_POINTER;
         }},
        {"SetFilePointerEx", Fault::Seek, ERROR_SEEK,
         [](FaultSwitches& t) {
             LARGE_INTEGER distance;
             distance.QuadPart = 8;
             return SetFilePointerEx(t.file_, distance, nullptr, FILE_BEGIN) != FALSE;
         }},
        {"FSCTL_SET_SPARSE", Fault::SetSparse, ERROR_INVALID_FUNCTION,
         [](FaultSwitches& t) {
             DWORD returned = 99;
             BOOL ok = DeviceIoControl(t.file_, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned,
                                       nullptr);
             EXPECT_EQ(0u, returned);
             return ok != FALSE;
         }},
        {"FSCTL_SET_ZERO_DATA", Fault::SetZeroData, ERROR_IO_DEVICE,
         [](FaultSwitches& t) {
             FILE_ZERO_DATA_INFORMATION range;
             range.FileOffset.QuadPart = 12;
             range.BeyondFinalZero.QuadPart = 16;
             DWORD returned = 0;
             return DeviceIoControl(t.file_, FSCTL_SET_ZERO_DATA, &range, sizeof(range), nullptr, 0,
                                    &returned, nullptr) != FALSE;
         }},
        {"SetEndOfFile", Fault::SetEndOfFile, ERROR_DISK_FULL,
         [](FaultSwitches& t) {
             // Grows the file to 20 bytes, then returns to the start as the table expects.
             SetFilePointer(t.file_, 20, nullptr, FILE_BEGIN);
             BOOL ok = SetEndOfFile(t.file_);
             DWORD error = GetLastError();
             SetFilePointer(t.file_, 0, nullptr, FILE_BEGIN);
             SetLastError(error);
             return ok != FALSE;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(INVALID_SET_FILE_POINTER, SetFilePointer(file_, 0, nullptr, FILE_BEGIN));
        std::string before = testing_support::FileContents(path_);
        InjectFault(c.fault);
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(c.call(*this));
        EXPECT_EQ(c.error, GetLastError());
        EXPECT_EQ(0u, Position()) << "the failed call moved nothing";
        EXPECT_EQ(before, testing_support::FileContents(path_))
            << "the failed call changed nothing";
        EXPECT_TRUE(c.call(*this)) << "the switch is spent: " << GetLastError();
    }
    EXPECT_EQ(std::string("WXYZ456789ab\0\0\0\0\0\0\0\0", 20), testing_support::FileContents(path_))
        << "only the calls after the failures took effect";
}

// The switches of calls that take a name: the failure's result and last error, no file
// opened, created, truncated, moved or deleted, then the same call succeeding once the
// switch is spent.
TEST_F(FaultSwitches, EachNameSwitchFailsItsCallOnceWithWindowsError)
{
    // Another file than the fixture's, which its handle holds without sharing.
    const std::string other = temp_.File("other.img");
    const std::string created = temp_.File("created.img");
    const std::string moved = temp_.File("moved.img");
    testing_support::WriteTestFile(other, kContents);
    struct Case {
        const char* name;
        Fault fault;
        DWORD error;
        std::function<bool()> call;     // true when the call succeeded
        std::function<void()> restore;  // undoes a successful call
    } cases[] = {
        {"CreateFileA replacing a file", Fault::CreateFile, ERROR_ACCESS_DENIED,
         [&] {
             HANDLE file =
                 CreateFileA(other.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
             return file != INVALID_HANDLE_VALUE && CloseHandle(file);
         },
         [&] { testing_support::WriteTestFile(other, kContents); }},
        {"CreateFileA making a file", Fault::CreateFile, ERROR_ACCESS_DENIED,
         [&] {
             HANDLE file = CreateFileA(created.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                       CREATE_NEW, 0, nullptr);
             return file != INVALID_HANDLE_VALUE && CloseHandle(file);
         },
         [&] { EXPECT_TRUE(DeleteFileA(created.c_str())); }},
        {"MoveFileExA", Fault::MoveFile, ERROR_ACCESS_DENIED,
         [&] {
             return MoveFileExA(other.c_str(), moved.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
         },
         [&] { EXPECT_TRUE(MoveFileExA(moved.c_str(), other.c_str(), 0)) << GetLastError(); }},
        {"DeleteFileA", Fault::DeleteFile, ERROR_SHARING_VIOLATION,
         [&] { return DeleteFileA(other.c_str()) != FALSE; },
         [&] { testing_support::WriteTestFile(other, kContents); }},
        {"GetDiskFreeSpaceExA", Fault::DiskFreeSpace, ERROR_NOT_READY,
         [&] {
             ULARGE_INTEGER available, total, free;
             return GetDiskFreeSpaceExA(temp_.Path().c_str(), &available, &total, &free) != FALSE;
         },
         [] {}},
        {"GetVolumeInformationA", Fault::VolumeInfo, ERROR_NOT_READY,
         [] {
             DWORD flags = 0;
             return GetVolumeInformationA("Z:\\", nullptr, 0, nullptr, nullptr, &flags, nullptr,
                                          0) != FALSE;
         },
         [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InjectFault(c.fault);
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(c.error, GetLastError());
        EXPECT_EQ(kContents, testing_support::FileContents(other)) << "the file is as it was";
        EXPECT_FALSE(Exists(created)) << "no file was made";
        EXPECT_FALSE(Exists(moved)) << "no name was moved";
        EXPECT_TRUE(c.call()) << "the switch is spent: " << GetLastError();
        c.restore();
    }
}

TEST_F(FaultSwitches, SkippedCallsSucceedFirst)
{
    InjectFault(Fault::ReadFault, 2);
    DWORD done = 0;
    EXPECT_TRUE(Read(&done));
    EXPECT_TRUE(Read(&done));
    EXPECT_FALSE(Read(&done));
    EXPECT_EQ(static_cast<DWORD>(ERROR_READ_FAULT), GetLastError());
    EXPECT_EQ(8u, Position()) << "the third read read nothing";
    EXPECT_TRUE(Read(&done));
    EXPECT_EQ(4u, done);
    EXPECT_EQ(12u, Position());
}

TEST_F(FaultSwitches, ASwitchFailsOneCallOfItsKindOnly)
{
    // A drive switch leaves a file's controls alone; a write switch leaves reads alone.
    InjectFault(Fault::DriveControl);
    InjectFault(Fault::WriteDiskFull);
    DWORD returned = 0;
    EXPECT_TRUE(
        DeviceIoControl(file_, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr))
        << GetLastError();
    DWORD done = 0;
    EXPECT_TRUE(Read(&done));
    EXPECT_FALSE(Write(&done));
    EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), GetLastError());

    // An invalid handle is refused as ever, without spending the switch.
    InjectFault(Fault::ReadFault);
    char buffer[4];
    EXPECT_FALSE(ReadFile(reinterpret_cast<HANDLE>(0x7777), buffer, 4, &done, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    EXPECT_FALSE(Read(&done));
    EXPECT_EQ(static_cast<DWORD>(ERROR_READ_FAULT), GetLastError());
}

TEST_F(FaultSwitches, ClearFaultsDisarmsEverySwitch)
{
    for (int kind = 0; kind < static_cast<int>(Fault::Count); ++kind)
        InjectFault(static_cast<Fault>(kind));
    ClearFaults();
    DWORD done = 0;
    EXPECT_TRUE(Write(&done));
    EXPECT_TRUE(Read(&done));
    EXPECT_NE(INVALID_SET_FILE_POINTER, SetFilePointer(file_, 0, nullptr, FILE_BEGIN));
    DWORD returned = 0;
    EXPECT_TRUE(
        DeviceIoControl(file_, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr));
}

TEST_F(FaultSwitches, ManyThreadsMeetOneFailure)
{
    constexpr int kThreads = 8;
    constexpr int kCallsEach = 200;
    InjectFault(Fault::Seek, 500);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, &failures] {
            for (int i = 0; i < kCallsEach; ++i) {
                LARGE_INTEGER distance;
                distance.QuadPart = 0;
                if (!SetFilePointerEx(file_, distance, nullptr, FILE_CURRENT))
                    failures.fetch_add(1);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(1, failures.load()) << "the 501st call fails and no other";
}

TEST(DosDeviceFault, ADefinitionRefusedLeavesTheNameUndefined)
{
    testing_support::PrivateRuntime runtime;
    InjectFault(Fault::DefineDosDevice);
    EXPECT_FALSE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "Q:", "\\Device\\Tessaly\\Fixed0"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    char target[128];
    EXPECT_EQ(0u, QueryDosDeviceA("Q:", target, sizeof(target)));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());

    ASSERT_TRUE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "Q:", "\\Device\\Tessaly\\Fixed0"));
    InjectFault(Fault::DefineDosDevice);
    EXPECT_FALSE(DefineDosDeviceA(DDD_REMOVE_DEFINITION, "Q:", nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    ASSERT_NE(0u, QueryDosDeviceA("Q:", target, sizeof(target))) << "the removal was refused";
    EXPECT_STREQ("\\Device\\Tessaly\\Fixed0", target);
    EXPECT_TRUE(DefineDosDeviceA(DDD_REMOVE_DEFINITION, "Q:", nullptr));
    ClearFaults();
}

}  // namespace
