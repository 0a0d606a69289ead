// quillonctl list: one line per drive letter that points at one of the driver's
// devices: the drive, a tab, the device name.
#include "tools/quillonctl/Commands.h"
#include "tools/quillonctl/DriveCommands.h"

#include <cstdio>

int RunList(int argc, char**)
{
    if (argc != 0)
        return Usage("list");
    for (const DriverDrive& drive : DriverDrives())
        printf("%s\t%s\n", drive.drive.c_str(), drive.device.c_str());
    return kExitSuccess;
}
