// The mount and unmount sequences over DOS device links, the driver's two control
// codes and the volume's lock, dismount and unlock.
#include "app/mount/MountManager.h"

#include <cstdio>
#include <cstring>

namespace {

const char* DevicePrefix(WORD driveKind)
{
    switch (driveKind) {
    case CdDvd: return QTD_DEVICE_DIRECTORY "\\CdDvd";
    case Floppy: return QTD_DEVICE_DIRECTORY "\\Floppy";
    default: return QTD_DEVICE_DIRECTORY "\\Fixed";
    }
}

// The target of a drive name, or empty when it has none.
std::string DriveTarget(const char* drive)
{
    char target[1024];
    if (QueryDosDeviceA(drive, target, sizeof(target)) == 0)
        return std::string();
    return target;
}

} // namespace

bool MountManager::IsDriveName(const char* drive)
{
    return drive && ((drive[0] >= 'A' && drive[0] <= 'Z') || (drive[0] >= 'a' && drive[0] <= 'z')) &&
           drive[1] == ':' && drive[2] == '\0';
}

int MountManager::ShowFailure(int result, DWORD code, const char* format, const char* argument)
{
    FormatError(&error_, code, format, argument);
    prompt_.MessageBox(error_.text.c_str(), MB_OK);
    return result;
}

HANDLE MountManager::OpenDrive(const char* drive)
{
    char path[16];
    snprintf(path, sizeof(path), "\\\\.\\%s", drive);
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr);
}

bool MountManager::RemoveDefinition(const char* drive)
{
    return DefineDosDeviceA(DDD_REMOVE_DEFINITION, drive, nullptr) != FALSE;
}

std::string MountManager::FindFreeDevice(WORD driveKind)
{
    const char* prefix = DevicePrefix(driveKind);
    size_t prefixLength = strlen(prefix);
    DWORD drives = GetLogicalDrives();
    if (drives == 0)
        return std::string();
    bool used[QTD_DEVICES_PER_KIND + 1] = {};
    for (int i = 0; i < 26; ++i) {
        if (!((drives >> i) & 1))
            continue;
        char drive[3] = {static_cast<char>('A' + i), ':', '\0'};
        std::string target = DriveTarget(drive);
        if (target.compare(0, prefixLength, prefix) != 0)
            continue;
        int number = atoi(target.c_str() + prefixLength);
        if (number >= 0 && number <= QTD_DEVICES_PER_KIND)
            used[number] = true;
    }
    int number = 0;
    while (number < QTD_DEVICES_PER_KIND && used[number])
        ++number;
    return std::string(prefix) + std::to_string(number);
}

int MountManager::MountImage(const char* drive, const char* imagePath, MountRecord* record,
                             BOOL readOnly)
{
    if (!IsDriveName(drive))
        return ShowFailure(MOUNT_BAD_DRIVE_NAME, 0,
                           "%s is not a drive name.\nA drive name is a letter from A to Z "
                           "followed by a colon.",
                           drive ? drive : "");
    if (analysis_.AnalyzeImage(imagePath, record, readOnly) != ANALYZE_OK)
        return MOUNT_ANALYSIS_FAILED;

    std::string device = FindFreeDevice(record->DriveKind);
    if (device.empty())
        return ShowFailure(MOUNT_NO_DEVICE_NAME, GetLastError(),
                           "Failed to find a free device for %s: the drive letters in use "
                           "cannot be read.",
                           drive);

    HANDLE handle = OpenDrive(drive);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return ShowFailure(MOUNT_DRIVE_IN_USE, 0, "%s is already being used.", drive);
    }
    if (!DefineDosDeviceA(DDD_RAW_TARGET_PATH, drive, device.c_str()))
        return ShowFailure(MOUNT_DEFINE_FAILED, GetLastError(), "Failed to create %s.", drive);

    handle = OpenDrive(drive);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        FormatError(&error_, error, "Failed to open %s.", drive);
        RemoveDefinition(drive);
        if (error == ERROR_FILE_NOT_FOUND)
            FormatError(&error_, 0,
                        "The maximum number of mounted drives for this drive type has been "
                        "reached.\nPlease unmount an existing drive of this type to continue.");
        prompt_.MessageBox(error_.text.c_str(), MB_OK);
        return MOUNT_OPEN_FAILED;
    }

    DWORD returned = 0;
    if (!DeviceIoControl(handle, IOCTL_QTD_MOUNT, record, sizeof(*record), nullptr, 0, &returned,
                         nullptr)) {
        FormatError(&error_, GetLastError(), "Failed to install device information for %s.",
                    drive);
        CloseHandle(handle);
        RemoveDefinition(drive);
        prompt_.MessageBox(error_.text.c_str(), MB_OK);
        return MOUNT_ATTACH_FAILED;
    }
    CloseHandle(handle);
    return MOUNT_OK;
}

int MountManager::UnmountDrive(const char* drive)
{
    HANDLE handle = OpenDrive(drive);
    if (handle == INVALID_HANDLE_VALUE)
        return ShowFailure(UNMOUNT_OPEN_FAILED, GetLastError(), "Failed to open %s.", drive);

    struct Step {
        DWORD code;
        int failure;
        const char* message;
    };
    const Step steps[] = {
        {FSCTL_LOCK_VOLUME, UNMOUNT_LOCK_FAILED, "Failed to lock %s."},
        {IOCTL_QTD_UNMOUNT, UNMOUNT_DETACH_FAILED, "Failed to uninstall device information for %s."},
        {FSCTL_DISMOUNT_VOLUME, UNMOUNT_DISMOUNT_FAILED, "Failed to dismount %s."},
        {FSCTL_UNLOCK_VOLUME, UNMOUNT_UNLOCK_FAILED, "Failed to unlock %s."},
    };
    for (const Step& step : steps) {
        DWORD returned = 0;
        if (!DeviceIoControl(handle, step.code, nullptr, 0, nullptr, 0, &returned, nullptr)) {
            FormatError(&error_, GetLastError(), step.message, drive);
            CloseHandle(handle);
            prompt_.MessageBox(error_.text.c_str(), MB_OK);
            return step.failure;
        }
    }
    if (!RemoveDefinition(drive)) {
        FormatError(&error_, GetLastError(), "Failed to remove %s.", drive);
        CloseHandle(handle);
        prompt_.MessageBox(error_.text.c_str(), MB_OK);
        return UNMOUNT_REMOVE_FAILED;
    }
    CloseHandle(handle);
    return UNMOUNT_OK;
}

void MountManager::UnmountLeftoverDrives()
{
    DWORD drives = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!((drives >> i) & 1))
            continue;
        char drive[3] = {static_cast<char>('A' + i), ':', '\0'};
        if (DriveTarget(drive).rfind(QTD_DEVICE_DIRECTORY, 0) == 0)
            UnmountDrive(drive);
    }
}
