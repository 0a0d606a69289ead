// Driver service control against the real service control manager and driver in the
// session host: the build picked by bitness, leftovers, reuse, failed starts, the
// access-denied path, and each service call failing through the stand-in's switches.
#include "app/mount/DriverService.h"
#include "platform/kernel32/FaultSwitches.h"
#include "tests/support/Prompts.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace {

std::string RegisteredImagePath()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Tessaly", 0,
                      KEY_READ, &key) != ERROR_SUCCESS)
        return std::string();
    char path[1024] = {};
    DWORD size = sizeof(path) - 1, type = 0;
    RegQueryValueExA(key, "ImagePath", nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
    RegCloseKey(key);
    return path;
}

// What the program passes to InstallDriver in this session: whether it runs as under
// WOW64, which the host's width decides, so the driver registered is the one it loads.
BOOL SessionIsWow64()
{
    BOOL isNT = FALSE, isWow64 = FALSE;
    DWORD major = 0, minor = 0;
    DetectSystem(&isNT, &isWow64, &major, &minor);
    return isWow64;
}

const char* DriverFileFor(BOOL isWow64)
{
    return isWow64 ? "qtd-x64.sys" : "qtd-x86.sys";
}

std::string ProgramFolder()
{
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, sizeof(program));
    std::string folder(program);
    return folder.substr(0, folder.rfind('\\'));
}

// The current state of the service "Tessaly", 0 when it is not registered.
DWORD ServiceState()
{
    SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!scm)
        return 0;
    SC_HANDLE service = OpenServiceA(scm, "Tessaly", SERVICE_QUERY_STATUS);
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    bool known =
        service && QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO,
                                        reinterpret_cast<LPBYTE>(&status), sizeof(status), &needed);
    if (service)
        CloseServiceHandle(service);
    CloseServiceHandle(scm);
    return known ? status.dwCurrentState : 0;
}

class DriverServiceTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        platform::faults::ClearFaults();
        testing_support::WriteTestFile(std::string(getenv("QUILLON_PREFIX")) + "/platform.conf",
                                       "");
        DriverService cleanup(error_, prompt_);
        if (cleanup.InstallDriver(SessionIsWow64()) == INSTALL_OK)
            cleanup.RemoveDriver();
    }

    testing_support::PrivateRuntime runtime_;
    ErrorMessage error_;
    testing_support::RecordingPrompt prompt_;
};

TEST_F(DriverServiceTest, TheBuildFollowsBitness)
{
    BOOL native = SessionIsWow64();
    DriverService service(error_, prompt_);
    ASSERT_EQ(INSTALL_OK, service.InstallDriver(native));
    std::string expected = "\\\\?\\" + ProgramFolder() + "\\" + DriverFileFor(native);
    EXPECT_EQ(expected, service.DriverPath());
    EXPECT_EQ(expected, RegisteredImagePath());
    EXPECT_EQ(REMOVE_OK, service.RemoveDriver());
    EXPECT_EQ("", RegisteredImagePath()) << "the service is deleted";

    // The other width's driver lies beside the program when that configuration is built
    // (the build copies it); this host refuses it as a bad image, as Windows refuses a
    // driver of the other width. Without it the start finds no file.
    std::string other = DriverFileFor(!native);
    char self[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    std::string besideUnix =
        std::string(self).substr(0, std::string(self).rfind('/')) + "/" + other;
    const char* reason = access(besideUnix.c_str(), R_OK) == 0
                             ? "%1 is not a valid Win32 application. (error: 0x000000C1)"
                             : "The system cannot find the file specified. (error: 0x00000002)";
    DriverService otherWidth(error_, prompt_);
    EXPECT_EQ(INSTALL_START_FAILED, otherWidth.InstallDriver(!native));
    ASSERT_EQ(1u, prompt_.Shown().size());
    EXPECT_EQ("Failed to start service (" + ProgramFolder() + "\\" + other + ").\n\n" + reason,
              prompt_.Texts()[0]);
    EXPECT_EQ(REMOVE_OK, otherWidth.RemoveDriver()) << "a service that never started is deleted";
    EXPECT_EQ(1u, prompt_.Shown().size());
    EXPECT_EQ("", RegisteredImagePath());
}

TEST_F(DriverServiceTest, AStoppedLeftoverIsCreatedAnewARunningOneReused)
{
    SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE);
    ASSERT_NE(nullptr, scm);
    SC_HANDLE leftover =
        CreateServiceA(scm, "Tessaly", "Tessaly", SERVICE_START, SERVICE_KERNEL_DRIVER,
                       SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, "\\\\?\\C:\\old\\qtd-x64.sys",
                       nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, leftover);
    CloseServiceHandle(leftover);
    CloseServiceHandle(scm);

    DriverService first(error_, prompt_);
    ASSERT_EQ(INSTALL_OK, first.InstallDriver(SessionIsWow64()))
        << (prompt_.Shown().empty() ? "" : prompt_.Texts()[0]);
    EXPECT_EQ(first.DriverPath(), RegisteredImagePath()) << "the stopped leftover was replaced";

    DriverService second(error_, prompt_);
    EXPECT_EQ(INSTALL_OK, second.InstallDriver(SessionIsWow64())) << "a running service is reused";
    EXPECT_TRUE(prompt_.Shown().empty());
    EXPECT_EQ(REMOVE_OK, second.RemoveDriver());
}

TEST_F(DriverServiceTest, AUserWhoMayNotCreateServices)
{
    testing_support::WriteTestFile(std::string(getenv("QUILLON_PREFIX")) + "/platform.conf",
                                   "may-create-services = no\n");
    DriverService service(error_, prompt_);
    EXPECT_EQ(INSTALL_NO_SERVICE_MANAGER, service.InstallDriver(SessionIsWow64()));
    ASSERT_EQ(1u, prompt_.Shown().size());
    EXPECT_EQ(
        "Failed to connect to service control manager.\n\nAccess is denied. (error: 0x00000005)",
        prompt_.Texts()[0]);
    EXPECT_FALSE(service.HoldsService());
    EXPECT_EQ(REMOVE_OK, service.RemoveDriver());
    EXPECT_EQ(1u, prompt_.Shown().size())
        << "no service call and no message after an early failure";
}

// Each service call of the installation failing: the message with the failing call's
// error, the result, what is left registered, and a removal afterwards that cleans up
// without a second message.
TEST_F(DriverServiceTest, InstallFailsAtEachServiceCall)
{
    using platform::faults::Fault;
    BOOL wow64 = SessionIsWow64();
    std::string driver = ProgramFolder() + "\\" + DriverFileFor(wow64);
    struct Case {
        const char* name;
        std::vector<std::pair<Fault, unsigned>> faults;
        int result;
        std::string message;
        bool holdsService;
        DWORD stateAfter;  // 0: not registered
    } cases[] = {
        {"service control manager refused",
         {{Fault::OpenSCManager, 0}},
         INSTALL_NO_SERVICE_MANAGER,
         "Failed to connect to service control manager.\n\nAccess is denied. (error: 0x00000005)",
         false,
         0},
        {"creation refused, nothing to open",
         {{Fault::CreateService, 0}},
         INSTALL_NO_SERVICE,
         "Failed to install service (" + driver +
             ").\n\nThe specified service does not exist as an installed service. (error: "
             "0x00000424)",
         false,
         0},
        // The first OpenServiceA looks for a stopped leftover; the second stands in for
        // the creation.
        {"creation and open refused",
         {{Fault::CreateService, 0}, {Fault::OpenService, 1}},
         INSTALL_NO_SERVICE,
         "Failed to install service (" + driver + ").\n\nAccess is denied. (error: 0x00000005)",
         false,
         0},
        {"start refused",
         {{Fault::StartService, 0}},
         INSTALL_START_FAILED,
         "Failed to start service (" + driver +
             ").\n\nThe service cannot be started, either because it is disabled or because it has "
             "no enabled devices associated with it. (error: 0x00000422)",
         true,
         SERVICE_STOPPED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(0u, ServiceState()) << "each case starts without the service";
        prompt_.Clear();
        DriverService service(error_, prompt_);
        for (const auto& [fault, skip] : c.faults)
            platform::faults::InjectFault(fault, skip);
        EXPECT_EQ(c.result, service.InstallDriver(wow64));
        platform::faults::ClearFaults();
        ASSERT_EQ(1u, prompt_.Texts().size()) << prompt_.All();
        EXPECT_EQ(c.message, prompt_.Texts()[0]);
        EXPECT_EQ(c.holdsService, service.HoldsService());
        EXPECT_EQ(c.stateAfter, ServiceState());
        EXPECT_EQ(REMOVE_OK, service.RemoveDriver());
        EXPECT_EQ(1u, prompt_.Texts().size()) << "no second message: " << prompt_.All();
        EXPECT_EQ(0u, ServiceState()) << "a service that never started is deleted too";
    }
}

// The stop or the deletion failing: the message, the result, the service left
// registered as the failure leaves it, and a later removal that completes.
TEST_F(DriverServiceTest, RemoveFailsAtEachServiceCall)
{
    using platform::faults::Fault;
    struct Case {
        const char* name;
        Fault fault;
        int result;
        const char* message;
        DWORD stateAfter;
    } cases[] = {
        {"stop refused", Fault::ControlService, REMOVE_STOP_FAILED,
         "Failed to stop service.\n\nThe requested control is not valid for this service. (error: "
         "0x0000041C)",
         SERVICE_RUNNING},
        {"deletion refused", Fault::DeleteService, REMOVE_DELETE_FAILED,
         "Failed to uninstall service.\n\nThe specified service has been marked for deletion. "
         "(error: 0x00000430)",
         SERVICE_STOPPED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt_.Clear();
        DriverService service(error_, prompt_);
        ASSERT_EQ(INSTALL_OK, service.InstallDriver(SessionIsWow64())) << prompt_.All();
        platform::faults::InjectFault(c.fault);
        EXPECT_EQ(c.result, service.RemoveDriver());
        platform::faults::ClearFaults();
        ASSERT_EQ(1u, prompt_.Texts().size()) << prompt_.All();
        EXPECT_EQ(c.message, prompt_.Texts()[0]);
        EXPECT_TRUE(service.HoldsService());
        EXPECT_EQ(c.stateAfter, ServiceState()) << "the service stays registered";
        EXPECT_EQ(REMOVE_OK, service.RemoveDriver()) << prompt_.All();
        EXPECT_EQ(0u, ServiceState());
    }
}

TEST_F(DriverServiceTest, SystemFactsComeFromThePlatform)
{
    BOOL isNT = FALSE, isWow64 = FALSE;
    DWORD major = 0, minor = 0;
    DetectSystem(&isNT, &isWow64, &major, &minor);
    EXPECT_TRUE(isNT);
    EXPECT_EQ(sizeof(void*) == 8, isWow64 == TRUE) << "the host beside the program has its width";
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
    SC_HANDLE service =
        CreateServiceA(scm, "Tessaly", "Tessaly", SERVICE_START | DELETE, SERVICE_KERNEL_DRIVER,
                       SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, imagePath.c_str(), nullptr,
                       nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, service) << GetLastError();
    EXPECT_FALSE(StartServiceA(service, 0, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_BAD_EXE_FORMAT), GetLastError());
    EXPECT_TRUE(DeleteService(service));
    CloseServiceHandle(service);
    CloseServiceHandle(scm);
}

}  // namespace
