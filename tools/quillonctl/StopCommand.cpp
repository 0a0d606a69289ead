// quillonctl stop: unmounts every drive that points at one of the driver's devices,
// then stops and deletes the driver service.
#include "app/mount/DriverService.h"
#include "app/mount/MountManager.h"
#include "tools/quillonctl/Commands.h"
#include "tools/quillonctl/ConsolePrompt.h"
#include "tools/quillonctl/DriveCommands.h"

namespace {

int ShowFailure(ConsolePrompt& prompt, DWORD code, const char* text)
{
    ErrorMessage error;
    FormatError(&error, code, "%s", text);
    prompt.MessageBox(error.text.c_str(), MB_OK);
    return kExitFailed;
}

} // namespace

int RunStop(int argc, char**)
{
    if (argc != 0)
        return Usage("stop");
    ErrorMessage error;
    ConsolePrompt prompt;
    ConsolePartitionChooser chooser(-1);
    MountManager manager(error, prompt, chooser);
    bool unmounted = true;
    for (const DriverDrive& drive : DriverDrives())
        unmounted &= manager.UnmountDrive(drive.drive.c_str()) == UNMOUNT_OK;

    SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!scm)
        return ShowFailure(prompt, GetLastError(), "Failed to connect to service control manager.");
    SC_HANDLE service = OpenServiceA(scm, QTD_SERVICE_NAME, SERVICE_STOP | DELETE);
    if (!service) {
        DWORD code = GetLastError();
        CloseServiceHandle(scm);
        if (code == ERROR_SERVICE_DOES_NOT_EXIST)
            return unmounted ? kExitSuccess : kExitFailed;  // nothing installed
        return ShowFailure(prompt, code, "Failed to open the driver service.");
    }
    int status = unmounted ? kExitSuccess : kExitFailed;
    SERVICE_STATUS serviceStatus;
    if (!ControlService(service, SERVICE_CONTROL_STOP, &serviceStatus) &&
        GetLastError() != ERROR_SERVICE_NOT_ACTIVE)
        status = ShowFailure(prompt, GetLastError(), "Failed to stop service.");
    else if (!DeleteService(service) && GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE)
        status = ShowFailure(prompt, GetLastError(), "Failed to uninstall service.");
    CloseServiceHandle(service);
    CloseServiceHandle(scm);
    return status;
}
