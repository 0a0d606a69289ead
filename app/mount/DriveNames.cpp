// The drive names, device names and drive-letter walk of DriveNames.h.
#include "app/mount/DriveNames.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const size_t kTargetSize = 1024;

// The kind of the devices that serve an image of the kind.
WORD ServingKind(WORD driveKind)
{
    return driveKind == CdDvd || driveKind == Floppy ? driveKind : static_cast<WORD>(Fixed);
}

// The kind's device name without its number: the pattern up to its "%u".
std::string DeviceNamePrefix(WORD driveKind)
{
    std::string pattern = QtdDevicePattern(ServingKind(driveKind));
    return pattern.substr(0, pattern.find("%u"));
}

}  // namespace

bool IsDriveName(const char* drive)
{
    return drive &&
           ((drive[0] >= 'A' && drive[0] <= 'Z') || (drive[0] >= 'a' && drive[0] <= 'z')) &&
           drive[1] == ':' && drive[2] == '\0';
}

bool CheckDriveName(const char* drive, OperationPrompt& report)
{
    if (IsDriveName(drive))
        return true;
    report.Fail(0, 0,
                "%s is not a drive name.\nA drive name is a letter from A to Z followed by a "
                "colon.",
                drive ? drive : "");
    return false;
}

std::string DrivePath(const char* drive)
{
    return std::string("\\\\.\\") + drive;
}

std::string DeviceName(WORD driveKind, unsigned number)
{
    char name[64];
    snprintf(name, sizeof(name), QtdDevicePattern(ServingKind(driveKind)), number);
    return name;
}

int DeviceNumber(WORD driveKind, const std::string& target)
{
    std::string prefix = DeviceNamePrefix(driveKind);
    if (target.compare(0, prefix.size(), prefix) != 0)
        return -1;
    return atoi(target.c_str() + prefix.size());
}

bool IsDriverDevice(const std::string& target)
{
    return target.rfind(QTD_DEVICE_DIRECTORY "\\", 0) == 0;
}

bool DriveTarget(const char* drive, std::string* target)
{
    char buffer[kTargetSize];
    if (QueryDosDeviceA(drive, buffer, sizeof(buffer)) == 0)
        return false;
    *target = buffer;
    return true;
}

bool ListDriverDrives(std::vector<DriverDrive>* drives)
{
    drives->clear();
    DWORD letters = GetLogicalDrives();
    if (letters == 0)
        return false;
    for (int i = 0; i < 26; ++i) {
        if (!((letters >> i) & 1))
            continue;
        char drive[3] = {static_cast<char>('A' + i), ':', '\0'};
        std::string target;
        if (DriveTarget(drive, &target) && IsDriverDevice(target))
            drives->push_back({drive, target});
    }
    return true;
}
