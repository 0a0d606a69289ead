// quillonctl stop: unmounts every drive that points at one of the driver's devices,
// then stops and deletes the driver service; while a drive could not be unmounted the
// service is left running and the drive named.
#include "app/core/OperationPrompt.h"
#include "app/mount/DriveNames.h"
#include "app/mount/DriverService.h"
#include "app/mount/MountManager.h"
#include "tools/quillonctl/Commands.h"
#include "tools/quillonctl/ConsolePrompt.h"

int RunStop(int argc, char**)
{
    if (argc != 0)
        return Usage("stop");
    ErrorMessage error;
    ConsolePrompt prompt;
    ConsolePartitionChooser chooser(-1);
    MountManager manager(error, prompt, chooser);
    OperationPrompt report(error, prompt);
    std::string stillMounted;  // "G:, H:"
    std::vector<DriverDrive> drives;
    ListDriverDrives(&drives);  // none when the drive letters cannot be read
    for (const DriverDrive& drive : drives) {
        if (manager.UnmountDrive(drive.drive.c_str()) != UNMOUNT_OK)
            stillMounted += (stillMounted.empty() ? "" : ", ") + drive.drive;
    }
    // A drive still mounted needs its device: without the service it would be left
    // pointing at nothing, with its image held until the last handle on it closed.
    if (!stillMounted.empty())
        return report.Fail(kExitFailed, 0,
                           "The driver service was not stopped because %s could not be unmounted.",
                           stillMounted.c_str());

    SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!scm)
        return report.Fail(kExitFailed, GetLastError(),
                           "Failed to connect to service control manager.");
    SC_HANDLE service = OpenServiceA(scm, QTD_SERVICE_NAME, SERVICE_STOP | DELETE);
    if (!service) {
        DWORD code = GetLastError();
        CloseServiceHandle(scm);
        if (code == ERROR_SERVICE_DOES_NOT_EXIST)
            return kExitSuccess;  // nothing installed
        return report.Fail(kExitFailed, code, "Failed to open the driver service.");
    }
    int status = kExitSuccess;
    SERVICE_STATUS serviceStatus;
    if (!ControlService(service, SERVICE_CONTROL_STOP, &serviceStatus) &&
        GetLastError() != ERROR_SERVICE_NOT_ACTIVE)
        status = report.Fail(kExitFailed, GetLastError(), "Failed to stop service.");
    else if (!DeleteService(service) && GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE)
        status = report.Fail(kExitFailed, GetLastError(), "Failed to uninstall service.");
    CloseServiceHandle(service);
    CloseServiceHandle(scm);
    return status;
}
