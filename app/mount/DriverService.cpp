// DetectSystem, InstallDriver and RemoveDriver.
#include "app/mount/DriverService.h"

#include <cstdio>
#include <cstring>

namespace {

const char kLongPathPrefix[] = "\\\\?\\";

}  // namespace

void DetectSystem(BOOL* isNT, BOOL* isWow64, DWORD* majorVersion, DWORD* minorVersion)
{
    OSVERSIONINFOA version;
    memset(&version, 0, sizeof(version));
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionExA(&version);
    *isNT = version.dwPlatformId == VER_PLATFORM_WIN32_NT;
    *majorVersion = version.dwMajorVersion;
    *minorVersion = version.dwMinorVersion;

    *isWow64 = FALSE;
    typedef BOOL(WINAPI * IsWow64ProcessFunction)(HANDLE, PBOOL);
    HMODULE kernel32 = GetModuleHandleA("kernel32");
    IsWow64ProcessFunction isWow64Process =
        kernel32 ? reinterpret_cast<IsWow64ProcessFunction>(
                       reinterpret_cast<void (*)()>(GetProcAddress(kernel32, "IsWow64Process")))
                 : nullptr;
    if (isWow64Process) {
        BOOL wow64 = FALSE;
        if (isWow64Process(GetCurrentProcess(), &wow64))
            *isWow64 = wow64;
    }
}

DriverService::~DriverService()
{
    if (service_)
        CloseServiceHandle(service_);
    if (manager_)
        CloseServiceHandle(manager_);
}

int DriverService::InstallDriver(BOOL isWow64)
{
    CHAR program[MAX_PATH + 1];
    DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return Fail(INSTALL_NO_PROGRAM_PATH, GetLastError(),
                    "Failed to get path to current process.");
    CHAR* lastBackslash = strrchr(program, '\\');
    if (lastBackslash)
        *lastBackslash = '\0';
    snprintf(driverPath_, sizeof(driverPath_),
             isWow64 ? "\\\\?\\%s\\qtd-x64.sys" : "\\\\?\\%s\\qtd-x86.sys", program);
    const char* shownPath = driverPath_ + strlen(kLongPathPrefix);

    manager_ = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE);
    if (!manager_)
        return Fail(INSTALL_NO_SERVICE_MANAGER, GetLastError(),
                    "Failed to connect to service control manager.");

    // A stopped service left over from an earlier run may point at another folder.
    SC_HANDLE leftover = OpenServiceA(manager_, QTD_SERVICE_NAME, DELETE | SERVICE_QUERY_STATUS);
    if (leftover) {
        SERVICE_STATUS_PROCESS status;
        DWORD needed = 0;
        if (QueryServiceStatusEx(leftover, SC_STATUS_PROCESS_INFO,
                                 reinterpret_cast<LPBYTE>(&status), sizeof(status), &needed) &&
            status.dwCurrentState == SERVICE_STOPPED)
            DeleteService(leftover);
        CloseServiceHandle(leftover);
    }

    const DWORD access = SERVICE_START | SERVICE_STOP | DELETE;
    service_ = CreateServiceA(manager_, QTD_SERVICE_NAME, QTD_SERVICE_NAME, access,
                              SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                              driverPath_, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!service_)
        service_ = OpenServiceA(manager_, QTD_SERVICE_NAME, access);
    if (!service_)
        return Fail(INSTALL_NO_SERVICE, GetLastError(), "Failed to install service (%s).",
                    shownPath);

    if (!StartServiceA(service_, 0, nullptr)) {
        DWORD error = GetLastError();
        if (error != ERROR_SERVICE_ALREADY_RUNNING)
            return Fail(INSTALL_START_FAILED, error, "Failed to start service (%s).", shownPath);
    }
    return INSTALL_OK;
}

int DriverService::RemoveDriver()
{
    if (!service_)
        return REMOVE_OK;
    SERVICE_STATUS status;
    if (!ControlService(service_, SERVICE_CONTROL_STOP, &status)) {
        DWORD error = GetLastError();
        if (error != ERROR_SERVICE_NOT_ACTIVE)
            return Fail(REMOVE_STOP_FAILED, error, "Failed to stop service.");
    }
    if (!DeleteService(service_))
        return Fail(REMOVE_DELETE_FAILED, GetLastError(), "Failed to uninstall service.");
    CloseServiceHandle(service_);
    service_ = nullptr;
    if (manager_)
        CloseServiceHandle(manager_);
    manager_ = nullptr;
    return REMOVE_OK;
}
