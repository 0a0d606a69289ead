// The system facts the program asks at start: the Windows version (as the prefix's
// platform settings set it), WOW64 (as the width of the session's host decides it), and
// the run-time lookups of optional exports.
#include "tests/support/TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace {

void WritePlatformSettings(const std::string& text)
{
    testing_support::WriteTestFile(std::string(getenv("QUILLON_PREFIX")) + "/platform.conf", text);
}

class SystemInfo : public ::testing::Test {
protected:
    void TearDown() override { WritePlatformSettings(""); }
};

TEST_F(SystemInfo, VersionIsAnNtVersionAndCanBeSet)
{
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(static_cast<DWORD>(VER_PLATFORM_WIN32_NT), info.dwPlatformId);
    EXPECT_EQ(6u, info.dwMajorVersion);
    EXPECT_EQ(1u, info.dwMinorVersion);

    WritePlatformSettings("# an older system\nwindows-version = 5.0.2195\n");
    OSVERSIONINFOEXA extended{};
    extended.dwOSVersionInfoSize = sizeof(extended);
    ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&extended)));
    EXPECT_EQ(5u, extended.dwMajorVersion);
    EXPECT_EQ(0u, extended.dwMinorVersion);
    EXPECT_EQ(2195u, extended.dwBuildNumber);

    info.dwOSVersionInfoSize = 12;
    EXPECT_FALSE(GetVersionExA(&info));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
}

TEST_F(SystemInfo, GetVersionPacksTheVersionAsWindowsDoes)
{
    struct Case {
        const char* settings;
        DWORD version;  // major in the low byte, minor in the next, the build in the high word
    } cases[] = {
        {"", 0x1DB10106},  // 6.1.7601
        {"windows-version = 5.1.2600\n", 0x0A280105},
        {"windows-version = 10.0.19045\n", 0x4A65000A},
    };
    for (const Case& c : cases) {
        WritePlatformSettings(c.settings);
        EXPECT_EQ(c.version, GetVersion()) << c.settings;
        EXPECT_EQ(0u, GetVersion() & 0x80000000) << "the top bit is clear for NT";
    }
}

using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE, PBOOL);

IsWow64ProcessFunction LookUpIsWow64Process()
{
    HMODULE kernel32 = GetModuleHandleA("KERNEL32.DLL");
    if (!kernel32)
        return nullptr;
    return reinterpret_cast<IsWow64ProcessFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(kernel32, "IsWow64Process")));
}

// The answer for this process, as the session host of a new runtime folder started from
// hostProgram (empty: the host beside this program) gives it.
BOOL Wow64Under(const std::string& hostProgram)
{
    testing_support::PrivateRuntime runtime;
    if (!hostProgram.empty())
        setenv("QUILLON_HOST_PROGRAM", hostProgram.c_str(), 1);
    BOOL wow64 = 2;
    BOOL answered = IsWow64Process(GetCurrentProcess(), &wow64);
    unsetenv("QUILLON_HOST_PROGRAM");
    EXPECT_TRUE(answered) << GetLastError();
    return wow64;
}

constexpr BOOL kThisBuildIs64Bit = sizeof(void*) == 8;

// The session plays 64-bit Windows when its host is 64-bit: a 32-bit program there runs
// under WOW64, and a 64-bit build stands for the 32-bit program on that Windows. The
// platform settings do not change the answer; "absent" takes the function away.
TEST_F(SystemInfo, Wow64IsTheWidthOfTheHost)
{
    EXPECT_EQ(kThisBuildIs64Bit, Wow64Under("")) << "the host beside the program has its width";
    struct Case {
        const char* settings;
        bool exported;
    } cases[] = {
        {"", true},
        {"wow64 = no\n", true},
        {"wow64 = absent\n", false},
    };
    for (const Case& c : cases) {
        WritePlatformSettings(c.settings);
        IsWow64ProcessFunction function = LookUpIsWow64Process();
        EXPECT_EQ(c.exported, function != nullptr) << c.settings;
        if (!function) {
            EXPECT_EQ(static_cast<DWORD>(ERROR_PROC_NOT_FOUND), GetLastError());
            continue;
        }
        BOOL wow64 = 2;
        ASSERT_TRUE(function(GetCurrentProcess(), &wow64));
        EXPECT_EQ(kThisBuildIs64Bit, wow64) << c.settings;
    }
    BOOL wow64 = 2;
    EXPECT_FALSE(IsWow64Process(reinterpret_cast<HANDLE>(0x1234), &wow64));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    EXPECT_FALSE(IsWow64Process(GetCurrentProcess(), nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOACCESS), GetLastError());
}

// The two widths together: this process under the other width's host. A 32-bit process
// on the 64-bit host runs under WOW64; on the 32-bit host a 64-bit build is told no.
TEST_F(SystemInfo, Wow64UnderTheOtherWidthsHost)
{
    std::string otherHost = std::string(QUILLON_OTHER_WIDTH_BIN) + "/quillon-host";
    if (access(otherHost.c_str(), X_OK) != 0)
        GTEST_SKIP() << otherHost << " is not built";
    EXPECT_EQ(!kThisBuildIs64Bit, Wow64Under(otherHost));
}

TEST_F(SystemInfo, ModulesAndExportsThatAreMissing)
{
    HMODULE kernel32 = LoadLibraryA("C:\\Windows\\System32\\kernel32.dll");
    ASSERT_NE(nullptr, kernel32);
    EXPECT_EQ(nullptr, GetProcAddress(kernel32, "NoSuchFunction"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PROC_NOT_FOUND), GetLastError());
    EXPECT_TRUE(FreeLibrary(kernel32));
    // This test program links no window or theme library.
    EXPECT_EQ(nullptr, LoadLibraryA("uxtheme.dll"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
    EXPECT_EQ(nullptr, LoadLibraryA("nosuch.dll"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
    EXPECT_NE(nullptr, GetModuleHandleA(nullptr));
}

}  // namespace
