// Driver service control against the real service control manager and driver in the
// session host: the build picked by bitness, leftovers, reuse, failed starts and the
// access-denied path.
#include "app/mount/DriverService.h"
#include "tests/support/Prompts.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

std::string RegisteredImagePath()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Tessaly", 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
        return std::string();
    char path[1024] = {};
    DWORD size = sizeof(path) - 1, type = 0;
    RegQueryValueExA(key, "ImagePath", nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
    RegCloseKey(key);
    return path;
}

std::string ProgramFolder()
{
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, sizeof(program));
    std::string folder(program);
    return folder.substr(0, folder.rfind('\\'));
}

class DriverServiceTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        testing_support::WriteTestFile(std::string(getenv("QUILLON_PREFIX")) + "/platform.conf", "");
        DriverService cleanup(error_, prompt_);
        if (cleanup.InstallDriver(TRUE) == INSTALL_OK)
            cleanup.RemoveDriver();
    }

    testing_support::PrivateRuntime runtime_;
    ErrorMessage error_;
    testing_support::RecordingPrompt prompt_;
};

TEST_F(DriverServiceTest, TheBuildFollowsBitness)
{
    DriverService service(error_, prompt_);
    ASSERT_EQ(INSTALL_OK, service.InstallDriver(TRUE));
    std::string expected = "\\\\?\\" + ProgramFolder() + "\\qtd-x64.sys";
    EXPECT_EQ(expected, service.DriverPath());
    EXPECT_EQ(expected, RegisteredImagePath());
    EXPECT_EQ(REMOVE_OK, service.RemoveDriver());
    EXPECT_EQ("", RegisteredImagePath()) << "the service is deleted";

    DriverService thirtyTwo(error_, prompt_);
    EXPECT_EQ(INSTALL_START_FAILED, thirtyTwo.InstallDriver(FALSE));
    ASSERT_EQ(1u, prompt_.Shown().size());
    EXPECT_EQ("Failed to start service (" + ProgramFolder() +
                  "\\qtd-x86.sys).\n\nThe system cannot find the file specified. (error: 0x00000002)",
              prompt_.Texts()[0]);
    EXPECT_EQ(REMOVE_OK, thirtyTwo.RemoveDriver()) << "a service that never started is deleted";
    EXPECT_EQ(1u, prompt_.Shown().size());
    EXPECT_EQ("", RegisteredImagePath());
}

TEST_F(DriverServiceTest, AStoppedLeftoverIsCreatedAnewARunningOneReused)
{
    SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE);
    ASSERT_NE(nullptr, scm);
    SC_HANDLE leftover = CreateServiceA(scm, "Tessaly", "Tessaly", SERVICE_START, SERVICE_KERNEL_DRIVER,
                                        SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                        "\\\\?\\C:\\old\\qtd-x64.sys", nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
    ASSERT_NE(nullptr, leftover);
    CloseServiceHandle(leftover);
    CloseServiceHandle(scm);

    DriverService first(error_, prompt_);
    ASSERT_EQ(INSTALL_OK, first.InstallDriver(TRUE)) << (prompt_.Shown().empty() ? "" : prompt_.Texts()[0]);
    EXPECT_EQ(first.DriverPath(), RegisteredImagePath()) << "the stopped leftover was replaced";

    DriverService second(error_, prompt_);
    EXPECT_EQ(INSTALL_OK, second.InstallDriver(TRUE)) << "a running service is reused";
    EXPECT_TRUE(prompt_.Shown().empty());
    EXPECT_EQ(REMOVE_OK, second.RemoveDriver());
}

TEST_F(DriverServiceTest, AUserWhoMayNotCreateServices)
{
    testing_support::WriteTestFile(std::string(getenv("QUILLON_PREFIX")) + "/platform.conf",
                                   "may-create-services = no\n");
    DriverService service(error_, prompt_);
    EXPECT_EQ(INSTALL_NO_SERVICE_MANAGER, service.InstallDriver(TRUE));
    ASSERT_EQ(1u, prompt_.Shown().size());
    EXPECT_EQ("Failed to connect to service control manager.\n\nAccess is denied. (error: 0x00000005)",
              prompt_.Texts()[0]);
    EXPECT_FALSE(service.HoldsService());
    EXPECT_EQ(REMOVE_OK, service.RemoveDriver());
    EXPECT_EQ(1u, prompt_.Shown().size()) << "no service call and no message after an early failure";
}

TEST_F(DriverServiceTest, SystemFactsComeFromThePlatform)
{
    BOOL isNT = FALSE, isWow64 = FALSE;
    DWORD major = 0, minor = 0;
    DetectSystem(&isNT, &isWow64, &major, &minor);
    EXPECT_TRUE(isNT);
    EXPECT_TRUE(isWow64) << "a 64-bit host runs the program as on 64-bit Windows";
    EXPECT_GE(major, 5u);
    testing_support::WriteTestFile(std::string(getenv("QUILLON_PREFIX")) + "/platform.conf",
                                   "wow64 = absent\nwindows-version = 5.1.2600\n");
    DetectSystem(&isNT, &isWow64, &major, &minor);
    EXPECT_FALSE(isWow64) << "without IsWow64Process the system is 32-bit";
    EXPECT_EQ(5u, major);
    EXPECT_EQ(1u, minor);
}

TEST_F(DriverServiceTest, AFileThatIsNoDriverFailsToStart)
{
    testing_support::TempDir temp;
    std::string notADriver = temp.File("qtd-x64.sys");
    testing_support::WriteTestFile(notADriver, "this is text, not a loadable object");
    std::string imagePath = "\\\\?\\Z:" + notADriver;
    SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE);
    ASSERT_NE(nullptr, scm);
    SC_HANDLE service = CreateServiceA(scm, "Tessaly", "Tessaly", SERVICE_START | DELETE,
                                       SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START,
                                       SERVICE_ERROR_IGNORE, imagePath.c_str(), nullptr, nullptr,
                                       nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, service) << GetLastError();
    EXPECT_FALSE(StartServiceA(service, 0, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_BAD_EXE_FORMAT), GetLastError());
    EXPECT_TRUE(DeleteService(service));
    CloseServiceHandle(service);
    CloseServiceHandle(scm);
}

} // namespace
