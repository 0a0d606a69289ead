// The system facts the program asks at start: the Windows version, WOW64, and the
// run-time lookups of optional exports, each as the prefix's platform settings set them.
#include "tests/support/TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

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

TEST_F(SystemInfo, Wow64AnswersPerSetting)
{
    using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE, PBOOL);
    struct Case {
        const char* settings;
        bool exported;
        BOOL wow64;
    } cases[] = {
        {"", true, TRUE},  // a 64-bit host runs the program as under WOW64
        {"wow64 = no\n", true, FALSE},
        {"wow64 = absent\n", false, FALSE},
    };
    for (const Case& c : cases) {
        WritePlatformSettings(c.settings);
        HMODULE kernel32 = GetModuleHandleA("KERNEL32.DLL");
        ASSERT_NE(nullptr, kernel32);
        auto function = reinterpret_cast<IsWow64ProcessFunction>(
            reinterpret_cast<void (*)()>(GetProcAddress(kernel32, "IsWow64Process")));
        EXPECT_EQ(c.exported, function != nullptr) << c.settings;
        if (!function) {
            EXPECT_EQ(static_cast<DWORD>(ERROR_PROC_NOT_FOUND), GetLastError());
            continue;
        }
        BOOL wow64 = 2;
        ASSERT_TRUE(function(GetCurrentProcess(), &wow64));
        EXPECT_EQ(c.wow64, wow64) << c.settings;
    }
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
