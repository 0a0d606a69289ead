// The service control manager through the client calls, the socket and a host server
// running in this process, with records in the registry stand-in. The driver loader is
// the test's own, so each load outcome and a slow unload can be set.
#include "platform/host/HostClient.h"
#include "platform/host/ServiceManager.h"
#include "platform/ntdll/Prefix.h"
#include "tests/support/TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

class TestDrivers : public host::DriverHost {
public:
    NTSTATUS Load(const std::string& unixPath, const std::string&, void** driver) override
    {
        std::unique_lock<std::mutex> guard(lock);
        loadedPath = unixPath;
        loading = true;
        changed.notify_all();
        changed.wait(guard, [this] { return !holdLoad; });
        loading = false;
        struct stat info;
        if (stat(unixPath.c_str(), &info) != 0)
            return STATUS_OBJECT_NAME_NOT_FOUND;
        if (!NT_SUCCESS(entryStatus))
            return entryStatus;
        *driver = this;
        ++loaded;
        return STATUS_SUCCESS;
    }
    NTSTATUS Unload(void*) override
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [this] { return !holdUnload; });
        --loaded;
        return STATUS_SUCCESS;
    }
    void Release()
    {
        std::lock_guard<std::mutex> guard(lock);
        holdLoad = false;
        holdUnload = false;
        changed.notify_all();
    }

    std::mutex lock;
    std::condition_variable changed;  // with lock
    std::string loadedPath;           // guarded by lock
    NTSTATUS entryStatus = STATUS_SUCCESS;
    bool holdLoad = false;    // guarded by lock
    bool loading = false;     // guarded by lock
    bool holdUnload = false;  // guarded by lock
    int loaded = 0;           // guarded by lock
};

class ServiceManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        driverFile_ = temp_.File("qtd-x64.sys");
        testing_support::WriteTestFile(driverFile_, "driver");
        imagePath_ = "\\\\?\\Z:" + driverFile_;
        // The machine hive outlives a test when the cases share one process.
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Tessaly");
        StartServer();
    }
    void TearDown() override
    {
        drivers_.Release();
        StopServer();
    }
    void StartServer()
    {
        server_ = std::make_unique<host::HostServer>();
        services_ = std::make_unique<host::ServiceManager>(drivers_);
        services_->Register(*server_);
        server_->OnClientGone([this](pid_t pid) { services_->CloseProcessHandles(pid); });
        server_->SetKeepAlive([this] { return services_->AnyDriverLoaded(); });
        std::string runtime = platform::RuntimeDirectory();
        serving_ = std::thread([this, runtime] { server_->Run(runtime); });
        std::string socketPath = host::HostSocketPath();
        for (int i = 0; i < 500 && access(socketPath.c_str(), F_OK) != 0; ++i)
            usleep(10000);
    }
    void StopServer()
    {
        host::DisconnectFromHost();
        if (serving_.joinable())
            serving_.join();
        services_.reset();
        server_.reset();
    }
    SC_HANDLE Manager(DWORD access = SC_MANAGER_CREATE_SERVICE)
    {
        return OpenSCManagerA(nullptr, nullptr, access);
    }
    SC_HANDLE Create(SC_HANDLE manager,
                     DWORD access = SERVICE_START | SERVICE_STOP | DELETE | SERVICE_QUERY_STATUS)
    {
        return CreateServiceA(manager, "Tessaly", "Tessaly", access, SERVICE_KERNEL_DRIVER,
                              SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, imagePath_.c_str(),
                              nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    static DWORD State(SC_HANDLE service)
    {
        SERVICE_STATUS_PROCESS status{};
        DWORD needed = 0;
        if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO,
                                  reinterpret_cast<LPBYTE>(&status), sizeof(status), &needed))
            return 0;
        return status.dwCurrentState;
    }
    static bool RecordExists()
    {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Tessaly", 0,
                          KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }

    testing_support::PrivateRuntime runtime_;
    testing_support::TempDir temp_;
    std::string driverFile_, imagePath_;
    TestDrivers drivers_;
    std::unique_ptr<host::HostServer> server_;
    std::unique_ptr<host::ServiceManager> services_;
    std::thread serving_;
};

TEST_F(ServiceManagerTest, CreateStartStopAndDelete)
{
    SC_HANDLE manager = Manager();
    ASSERT_NE(nullptr, manager) << GetLastError();
    SC_HANDLE service = Create(manager);
    ASSERT_NE(nullptr, service) << GetLastError();
    EXPECT_TRUE(RecordExists());
    EXPECT_EQ(static_cast<DWORD>(SERVICE_STOPPED), State(service));

    ASSERT_TRUE(StartServiceA(service, 0, nullptr)) << GetLastError();
    EXPECT_EQ(driverFile_, drivers_.loadedPath) << "the image path leads to the driver file";
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), State(service));
    EXPECT_FALSE(StartServiceA(service, 0, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_ALREADY_RUNNING), GetLastError());

    SERVICE_STATUS status{};
    ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(static_cast<DWORD>(SERVICE_STOPPED), status.dwCurrentState);
    EXPECT_EQ(0, drivers_.loaded);
    EXPECT_FALSE(ControlService(service, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE), GetLastError());

    ASSERT_TRUE(DeleteService(service));
    EXPECT_FALSE(DeleteService(service));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_MARKED_FOR_DELETE), GetLastError());
    EXPECT_TRUE(RecordExists()) << "kept while a handle is open";
    ASSERT_TRUE(CloseServiceHandle(service));
    EXPECT_FALSE(RecordExists());
    EXPECT_EQ(nullptr, OpenServiceA(manager, "Tessaly", SERVICE_START));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST), GetLastError());
    EXPECT_TRUE(CloseServiceHandle(manager));
    EXPECT_FALSE(CloseServiceHandle(manager));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

TEST_F(ServiceManagerTest, RecordsOutliveTheHostAndNamesAreUnique)
{
    SC_HANDLE manager = Manager();
    SC_HANDLE service = Create(manager);
    ASSERT_NE(nullptr, service);
    EXPECT_EQ(nullptr, Create(manager));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_EXISTS), GetLastError());
    CloseServiceHandle(service);
    CloseServiceHandle(manager);

    StopServer();
    StartServer();
    manager = Manager(SC_MANAGER_CONNECT);
    ASSERT_NE(nullptr, manager);
    service = OpenServiceA(manager, "tessaly", SERVICE_QUERY_STATUS | DELETE);
    ASSERT_NE(nullptr, service) << "names ignore case; the record is in the registry";
    EXPECT_EQ(static_cast<DWORD>(SERVICE_STOPPED), State(service));
    EXPECT_TRUE(DeleteService(service));
    CloseServiceHandle(service);
    EXPECT_FALSE(RecordExists());
}

TEST_F(ServiceManagerTest, LoadFailuresAreWin32Errors)
{
    struct Case {
        bool fileExists;
        NTSTATUS entryStatus;
        DWORD error;
    } cases[] = {
        {false, STATUS_SUCCESS, ERROR_FILE_NOT_FOUND},
        {true, STATUS_INSUFFICIENT_RESOURCES, ERROR_NO_SYSTEM_RESOURCES},
        {true, STATUS_INVALID_IMAGE_FORMAT, ERROR_BAD_EXE_FORMAT},
    };
    SC_HANDLE manager = Manager();
    for (const Case& c : cases) {
        if (!c.fileExists)
            unlink(driverFile_.c_str());
        else
            testing_support::WriteTestFile(driverFile_, "driver");
        drivers_.entryStatus = c.entryStatus;
        SC_HANDLE service = Create(manager);
        ASSERT_NE(nullptr, service);
        EXPECT_FALSE(StartServiceA(service, 0, nullptr));
        EXPECT_EQ(c.error, GetLastError());
        EXPECT_EQ(static_cast<DWORD>(SERVICE_STOPPED), State(service));
        SERVICE_STATUS status;
        EXPECT_FALSE(ControlService(service, SERVICE_CONTROL_STOP, &status));
        EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE), GetLastError())
            << "a service that never started is still deleted";
        EXPECT_TRUE(DeleteService(service));
        CloseServiceHandle(service);
        EXPECT_FALSE(RecordExists());
    }
    CloseServiceHandle(manager);
}

TEST_F(ServiceManagerTest, AccessRightsAreChecked)
{
    SC_HANDLE connectOnly = Manager(SC_MANAGER_CONNECT);
    ASSERT_NE(nullptr, connectOnly);
    EXPECT_EQ(nullptr, Create(connectOnly));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    SC_HANDLE manager = Manager();
    SC_HANDLE queryOnly = Create(manager, SERVICE_QUERY_STATUS);
    ASSERT_NE(nullptr, queryOnly);
    EXPECT_FALSE(StartServiceA(queryOnly, 0, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    EXPECT_FALSE(DeleteService(queryOnly));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    SERVICE_STATUS_PROCESS status;
    DWORD needed = 0;
    EXPECT_FALSE(QueryServiceStatusEx(queryOnly, SC_STATUS_PROCESS_INFO,
                                      reinterpret_cast<LPBYTE>(&status), 8, &needed));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(sizeof(SERVICE_STATUS_PROCESS), needed);

    testing_support::WriteTestFile(std::string(getenv("QUILLON_PREFIX")) + "/platform.conf",
                                   "may-create-services = no\n");
    EXPECT_EQ(nullptr, Manager());
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    EXPECT_NE(nullptr, Manager(SC_MANAGER_CONNECT));
    testing_support::WriteTestFile(std::string(getenv("QUILLON_PREFIX")) + "/platform.conf", "");
}

TEST_F(ServiceManagerTest, AStopWaitsForTheDriverToLetGo)
{
    SC_HANDLE manager = Manager();
    SC_HANDLE service = Create(manager);
    ASSERT_TRUE(StartServiceA(service, 0, nullptr));
    drivers_.holdUnload = true;
    SERVICE_STATUS status{};
    ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status)) << GetLastError();
    EXPECT_EQ(static_cast<DWORD>(SERVICE_STOP_PENDING), status.dwCurrentState);
    EXPECT_FALSE(ControlService(service, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_CANNOT_ACCEPT_CTRL), GetLastError());
    EXPECT_TRUE(services_->AnyDriverLoaded()) << "the host stays while the driver is loaded";
    drivers_.Release();
    for (int i = 0; i < 200 && State(service) != SERVICE_STOPPED; ++i)
        usleep(10000);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_STOPPED), State(service));
    EXPECT_FALSE(services_->AnyDriverLoaded());
    DeleteService(service);
    CloseServiceHandle(service);
}

// A second start while the first is still loading the driver waits for it: "already
// running" then means the driver has finished initialising and its devices exist.
TEST_F(ServiceManagerTest, AStartMeetingAnotherOneWaitsForTheDriverToBeLoaded)
{
    SC_HANDLE manager = Manager();
    SC_HANDLE service = Create(manager);
    drivers_.holdLoad = true;
    BOOL firstStarted = FALSE;
    std::thread first([&] { firstStarted = StartServiceA(service, 0, nullptr); });
    bool entered;
    {
        std::unique_lock<std::mutex> guard(drivers_.lock);
        entered = drivers_.changed.wait_for(guard, std::chrono::seconds(20),
                                            [this] { return drivers_.loading; });
    }
    if (!entered) {
        drivers_.Release();
        first.join();
        FAIL() << "the first start never reached the driver's load";
    }
    // The load is let go a while after the second start was sent; a second start that
    // answered at once would find no driver loaded yet.
    std::thread releaser([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        drivers_.Release();
    });
    BOOL secondStarted = StartServiceA(service, 0, nullptr);
    DWORD secondError = GetLastError();
    int loadedWhenAnswered;
    {
        std::lock_guard<std::mutex> guard(drivers_.lock);
        loadedWhenAnswered = drivers_.loaded;
    }
    releaser.join();
    first.join();
    EXPECT_TRUE(firstStarted);
    EXPECT_FALSE(secondStarted);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_ALREADY_RUNNING), secondError);
    EXPECT_EQ(1, loadedWhenAnswered) << "answered before the driver was loaded";
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), State(service));
    SERVICE_STATUS status{};
    ControlService(service, SERVICE_CONTROL_STOP, &status);
    DeleteService(service);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
}

TEST_F(ServiceManagerTest, AClientThatDiesLetsGoOfItsHandles)
{
    SC_HANDLE manager = Manager();
    CloseServiceHandle(Create(manager));
    pid_t child = fork();
    if (child == 0) {
        alarm(20);
        SC_HANDLE childManager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE service = OpenServiceA(childManager, "Tessaly", DELETE);
        bool marked = service && DeleteService(service);
        _exit(marked ? 0 : 1);  // the handles are never closed
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    bool gone = false;
    for (int i = 0; i < 200 && !(gone = !RecordExists()); ++i)
        usleep(10000);
    EXPECT_TRUE(gone) << "the marked service goes with its last handle";
    CloseServiceHandle(manager);
}

}  // namespace
