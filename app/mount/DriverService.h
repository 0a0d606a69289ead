// The driver's kernel service: the system facts that pick the driver build, and the
// installation, start, stop and removal of the service "Tessaly" from the program's
// own folder. The two service-manager handles stay here between install and removal.
#pragma once

#include "app/core/OperationPrompt.h"

#include <windows.h>

#define QTD_SERVICE_NAME "Tessaly"

// InstallDriver results.
#define INSTALL_OK 0
#define INSTALL_NO_PROGRAM_PATH (-1)
#define INSTALL_NO_SERVICE_MANAGER (-2)
#define INSTALL_NO_SERVICE (-3)
#define INSTALL_START_FAILED (-4)

// RemoveDriver results.
#define REMOVE_OK 0
#define REMOVE_STOP_FAILED (-1)
#define REMOVE_DELETE_FAILED (-2)

// Fills the system facts: NT platform and version from GetVersionEx, WOW64 from
// IsWow64Process when kernel32 exports it (looked up at run time).
void DetectSystem(BOOL* isNT, BOOL* isWow64, DWORD* majorVersion, DWORD* minorVersion);

class DriverService : private OperationPrompt {
public:
    DriverService(ErrorMessage& error, IUserPrompt& prompt) : OperationPrompt(error, prompt) {}
    ~DriverService();

    int InstallDriver(BOOL isWow64);
    // Only when a service handle is held; otherwise nothing is done.
    int RemoveDriver();

    bool HoldsService() const { return service_ != nullptr; }
    // The driver path InstallDriver registered ("\\?\<folder>\qtd-x64.sys").
    const char* DriverPath() const { return driverPath_; }

private:
    SC_HANDLE manager_ = nullptr;
    SC_HANDLE service_ = nullptr;
    CHAR driverPath_[MAX_PATH + 32] = {};
};
