// DOS device names through the session host: definitions stacked and removed as
// DefineDosDevice does, read back by QueryDosDevice from this and another process, and
// the drive letters of the drive map beside them.
#include "platform/host/HostClient.h"
#include "tests/support/TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

const char kFixed0[] = "\\Device\\Tessaly\\Fixed0";
const char kCdDvd2[] = "\\Device\\Tessaly\\CdDvd2";

// The strings of a QueryDosDevice answer, or the last error as a negative number.
std::vector<std::string> Query(const char* name, DWORD* error = nullptr)
{
    char buffer[1024];
    DWORD length = QueryDosDeviceA(name, buffer, sizeof(buffer));
    if (error)
        *error = length == 0 ? GetLastError() : 0;
    std::vector<std::string> strings;
    for (DWORD at = 0; at < length && buffer[at]; at += static_cast<DWORD>(strlen(buffer + at)) + 1)
        strings.push_back(buffer + at);
    return strings;
}

class DosDevices : public ::testing::Test {
protected:
    testing_support::PrivateRuntime runtime_;
};

TEST_F(DosDevices, RawDefinitionsReadBackAndShowAsDriveLetters)
{
    ASSERT_TRUE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "E:", kFixed0));
    EXPECT_EQ(std::vector<std::string>{kFixed0}, Query("E:"));
    EXPECT_EQ(std::vector<std::string>{kFixed0}, Query("e:")) << "names ignore case";
    char buffer[64];
    EXPECT_EQ(strlen(kFixed0) + 2, QueryDosDeviceA("E:", buffer, sizeof(buffer)))
        << "the length counts both terminating zeros";
    DWORD drives = GetLogicalDrives();
    EXPECT_TRUE(drives & (1u << ('E' - 'A')));
    EXPECT_TRUE(drives & (1u << ('C' - 'A'))) << "mapped letters are drives too";
    EXPECT_TRUE(drives & (1u << ('Z' - 'A')));
    EXPECT_FALSE(drives & (1u << ('F' - 'A')));

    std::vector<std::string> all = Query(nullptr);
    EXPECT_NE(all.end(), std::find(all.begin(), all.end(), "E:"));
    EXPECT_NE(all.end(), std::find(all.begin(), all.end(), "C:"));

    ASSERT_TRUE(DefineDosDeviceA(DDD_REMOVE_DEFINITION, "E:", nullptr));
    DWORD error = 0;
    EXPECT_TRUE(Query("E:", &error).empty());
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), error);
    EXPECT_FALSE(GetLogicalDrives() & (1u << ('E' - 'A')));
}

TEST_F(DosDevices, DefinitionsStackAndRemoveNewestFirstOrByTarget)
{
    ASSERT_TRUE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "Q:", kFixed0));
    ASSERT_TRUE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "Q:", kCdDvd2));
    EXPECT_EQ((std::vector<std::string>{kCdDvd2, kFixed0}), Query("Q:"));
    ASSERT_TRUE(DefineDosDeviceA(
        DDD_REMOVE_DEFINITION | DDD_RAW_TARGET_PATH | DDD_EXACT_MATCH_ON_REMOVE, "Q:", kFixed0));
    EXPECT_EQ(std::vector<std::string>{kCdDvd2}, Query("Q:"));
    EXPECT_FALSE(DefineDosDeviceA(
        DDD_REMOVE_DEFINITION | DDD_RAW_TARGET_PATH | DDD_EXACT_MATCH_ON_REMOVE, "Q:", kFixed0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    ASSERT_TRUE(DefineDosDeviceA(DDD_REMOVE_DEFINITION, "Q:", nullptr));
    EXPECT_FALSE(DefineDosDeviceA(DDD_REMOVE_DEFINITION, "Q:", nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());

    ASSERT_TRUE(DefineDosDeviceA(0, "R:", "C:\\images"));
    EXPECT_EQ(std::vector<std::string>{"\\??\\C:\\images"}, Query("R:"))
        << "a target that is not raw is a Windows path";
}

// Without DDD_EXACT_MATCH_ON_REMOVE a target picks the newest definition it is a prefix
// of; with it, only a definition equal to the target is removed, so a program removes
// the definition it made and never one stacked on it by another.
TEST_F(DosDevices, RemovalByTargetMatchesAPrefixOrExactly)
{
    const char kFixed[] = "\\Device\\Tessaly\\Fixed";
    const DWORD exact = DDD_REMOVE_DEFINITION | DDD_RAW_TARGET_PATH | DDD_EXACT_MATCH_ON_REMOVE;
    ASSERT_TRUE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "P:", kFixed0));
    ASSERT_TRUE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "P:", kCdDvd2));

    EXPECT_FALSE(DefineDosDeviceA(exact, "P:", kFixed));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_FALSE(DefineDosDeviceA(exact, "P:", "\\Device\\Tessaly\\Fixed00"));
    EXPECT_EQ((std::vector<std::string>{kCdDvd2, kFixed0}), Query("P:")) << "nothing removed";

    ASSERT_TRUE(DefineDosDeviceA(DDD_REMOVE_DEFINITION | DDD_RAW_TARGET_PATH, "P:", kFixed));
    EXPECT_EQ(std::vector<std::string>{kCdDvd2}, Query("P:")) << "the prefix picked Fixed0";
    ASSERT_TRUE(DefineDosDeviceA(exact, "P:", kCdDvd2));
    EXPECT_TRUE(Query("P:").empty());
}

TEST_F(DosDevices, AnotherProcessSeesTheSameNames)
{
    ASSERT_TRUE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "M:", kCdDvd2));
    pid_t child = fork();
    if (child == 0) {
        alarm(20);
        bool sees = Query("M:") == std::vector<std::string>{kCdDvd2};
        bool removes = DefineDosDeviceA(DDD_REMOVE_DEFINITION, "M:", nullptr) != FALSE;
        _exit(sees && removes ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_TRUE(Query("M:").empty()) << "the other process removed it";
}

TEST_F(DosDevices, MappedLettersAndBadArguments)
{
    EXPECT_EQ(std::vector<std::string>{"\\Device\\HostFolder\\C"}, Query("C:"));
    HANDLE volume =
        CreateFileA("\\\\.\\C:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, volume) << "a mapped letter leads somewhere";
    CloseHandle(volume);

    ASSERT_TRUE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "E:", kFixed0));
    HANDLE device =
        CreateFileA("\\\\.\\E:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr);
    EXPECT_EQ(INVALID_HANDLE_VALUE, device);
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError())
        << "a link to a device that does not exist";

    EXPECT_FALSE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "A\\B", kFixed0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    EXPECT_FALSE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "F:", nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    char tiny[8];
    EXPECT_EQ(0u, QueryDosDeviceA("E:", tiny, sizeof(tiny)));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    DWORD error = 0;
    EXPECT_TRUE(Query("W:", &error).empty());
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), error);
}

}  // namespace
