// Drive arguments and the driver's drives.
#include "tools/quillonctl/DriveCommands.h"

#include "common/QtdControl.h"

#include <cctype>
#include <cstdio>

bool ParseDriveArgument(const char* argument, std::string* drive)
{
    if (!argument || !isalpha(static_cast<unsigned char>(argument[0])) || argument[1] != ':' ||
        argument[2] != '\0') {
        fprintf(stderr, "%s is not a drive name.\nA drive name is a letter from A to Z followed by a colon.\n",
                argument ? argument : "");
        return false;
    }
    *drive = {static_cast<char>(toupper(static_cast<unsigned char>(argument[0]))), ':'};
    return true;
}

std::vector<DriverDrive> DriverDrives()
{
    std::vector<DriverDrive> drives;
    DWORD letters = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!((letters >> i) & 1))
            continue;
        char drive[3] = {static_cast<char>('A' + i), ':', '\0'};
        char target[1024];
        if (QueryDosDeviceA(drive, target, sizeof(target)) == 0)
            continue;
        if (std::string(target).rfind(QTD_DEVICE_DIRECTORY "\\", 0) == 0)
            drives.push_back({drive, target});
    }
    return drives;
}
