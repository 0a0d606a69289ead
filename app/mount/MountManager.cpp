// The mount and unmount sequences over DOS device links, the driver's two control
// codes and the volume's lock, dismount and unlock.
#include "app/mount/MountManager.h"

#include "app/mount/DriveNames.h"

#include <vector>

namespace {

// A drive name is free only when it has no definition at all. A defined letter whose
// target cannot be opened just now (locked by an unmount, an empty or vanished device)
// still belongs to someone.
bool DriveNameIsFree(const char* drive)
{
    std::string target;
    return !DriveTarget(drive, &target) && GetLastError() == ERROR_FILE_NOT_FOUND;
}

// Removes exactly the definition of the drive name that points at target, never one
// that someone else stacked on it meanwhile.
bool RemoveDefinition(const char* drive, const std::string& target)
{
    return DefineDosDeviceA(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE | DDD_RAW_TARGET_PATH,
                            drive, target.c_str()) != FALSE;
}

}  // namespace

HANDLE MountManager::OpenDrive(const char* drive)
{
    return CreateFileA(DrivePath(drive).c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_NO_BUFFERING, nullptr);
}

std::string MountManager::FindFreeDevice(WORD driveKind)
{
    return FindFreeDevice(driveKind, 0);
}

std::string MountManager::FindFreeDevice(WORD driveKind, unsigned skipped)
{
    std::vector<DriverDrive> drives;
    if (!ListDriverDrives(&drives))
        return std::string();
    bool used[QTD_DEVICES_PER_KIND + 1] = {};
    for (int number = 0; number < QTD_DEVICES_PER_KIND; ++number)
        used[number] = (skipped >> number) & 1;
    for (const DriverDrive& drive : drives) {
        int number = DeviceNumber(driveKind, drive.device);
        if (number >= 0 && number <= QTD_DEVICES_PER_KIND)
            used[number] = true;
    }
    unsigned number = 0;
    while (number < QTD_DEVICES_PER_KIND && used[number])
        ++number;
    return DeviceName(driveKind, number);
}

int MountManager::MountImage(const char* drive, const char* imagePath, MountRecord* record,
                             BOOL readOnly)
{
    if (!CheckDriveName(drive, *this))
        return MOUNT_BAD_DRIVE_NAME;
    if (analysis_.AnalyzeImage(imagePath, record, readOnly) != ANALYZE_OK)
        return MOUNT_ANALYSIS_FAILED;

    // Another mount may attach an image to the chosen device between the choice and the
    // attach; the next free device is then tried, each device at most once.
    unsigned taken = 0;
    for (;;) {
        std::string device = FindFreeDevice(record->DriveKind, taken);
        if (device.empty())
            return Fail(MOUNT_NO_DEVICE_NAME, GetLastError(),
                        "Failed to find a free device for %s: the drive letters in use "
                        "cannot be read.",
                        drive);
        int result = MountOnDevice(drive, device, record);
        if (result != MOUNT_DEVICE_TAKEN)
            return result;
        taken |= 1u << DeviceNumber(record->DriveKind, device);
    }
}

int MountManager::MountOnDevice(const char* drive, const std::string& device, MountRecord* record)
{
    if (!DriveNameIsFree(drive))
        return Fail(MOUNT_DRIVE_IN_USE, 0, "%s is already being used.", drive);
    if (!DefineDosDeviceA(DDD_RAW_TARGET_PATH, drive, device.c_str()))
        return Fail(MOUNT_DEFINE_FAILED, GetLastError(), "Failed to create %s.", drive);

    HANDLE handle = OpenDrive(drive);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        FormatError(&error_, error, "Failed to open %s.", drive);
        RemoveDefinition(drive, device);
        if (error == ERROR_FILE_NOT_FOUND)
            FormatError(&error_, 0,
                        "The maximum number of mounted drives for this drive type has been "
                        "reached.\nPlease unmount an existing drive of this type to continue.");
        return ShowFailure(MOUNT_OPEN_FAILED);
    }

    DWORD returned = 0;
    if (!DeviceIoControl(handle, IOCTL_QTD_MOUNT, record, sizeof(*record), nullptr, 0, &returned,
                         nullptr)) {
        DWORD error = GetLastError();
        FormatError(&error_, error, "Failed to install device information for %s.", drive);
        CloseHandle(handle);
        RemoveDefinition(drive, device);
        if (error == ERROR_INVALID_FUNCTION)  // the device holds another image already
            return MOUNT_DEVICE_TAKEN;
        return ShowFailure(MOUNT_ATTACH_FAILED);
    }
    CloseHandle(handle);
    return MOUNT_OK;
}

int MountManager::UnmountDrive(const char* drive)
{
    // The definition looked up here is the one removed at the end, whatever another
    // process defines on the name meanwhile.
    std::string target;
    if (!DriveTarget(drive, &target))
        return Fail(UNMOUNT_OPEN_FAILED, GetLastError(), "Failed to open %s.", drive);
    HANDLE handle = OpenDrive(drive);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        // A letter left pointing at a driver device that does not exist (any more) holds
        // nothing either; removing it is the only way to free the letter.
        if ((error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) &&
            IsDriverDevice(target) && RemoveDefinition(drive, target))
            return UNMOUNT_OK;
        return Fail(UNMOUNT_OPEN_FAILED, error, "Failed to open %s.", drive);
    }

    struct Step {
        DWORD code;
        int failure;
        const char* message;
    };
    const Step steps[] = {
        {FSCTL_LOCK_VOLUME, UNMOUNT_LOCK_FAILED, "Failed to lock %s."},
        {IOCTL_QTD_UNMOUNT, UNMOUNT_DETACH_FAILED,
         "Failed to uninstall device information for %s."},
        {FSCTL_DISMOUNT_VOLUME, UNMOUNT_DISMOUNT_FAILED, "Failed to dismount %s."},
        {FSCTL_UNLOCK_VOLUME, UNMOUNT_UNLOCK_FAILED, "Failed to unlock %s."},
    };
    for (const Step& step : steps) {
        DWORD returned = 0;
        if (DeviceIoControl(handle, step.code, nullptr, 0, nullptr, 0, &returned, nullptr))
            continue;
        DWORD error = GetLastError();
        // A device without a medium holds no image: there is nothing to detach, and the
        // letter that points at it is released like any other.
        if (step.code == IOCTL_QTD_UNMOUNT && error == ERROR_NOT_READY)
            continue;
        FormatError(&error_, error, step.message, drive);
        CloseHandle(handle);
        return ShowFailure(step.failure);
    }
    if (!RemoveDefinition(drive, target)) {
        FormatError(&error_, GetLastError(), "Failed to remove %s.", drive);
        CloseHandle(handle);
        return ShowFailure(UNMOUNT_REMOVE_FAILED);
    }
    CloseHandle(handle);
    return UNMOUNT_OK;
}

void MountManager::UnmountLeftoverDrives()
{
    std::vector<DriverDrive> drives;
    ListDriverDrives(&drives);  // none when the drive letters cannot be read
    for (const DriverDrive& drive : drives)
        UnmountDrive(drive.drive.c_str());
}
