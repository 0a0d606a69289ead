// quillonctl list: one line per drive letter that points at one of the driver's
// devices: the drive, a tab, the device name.
#include "app/mount/DriveNames.h"
#include "tools/quillonctl/Commands.h"

#include <cstdio>

int RunList(int argc, char**)
{
    if (argc != 0)
        return Usage("list");
    std::vector<DriverDrive> drives;
    ListDriverDrives(&drives);  // none when the drive letters cannot be read
    for (const DriverDrive& drive : drives)
        printf("%s\t%s\n", drive.drive.c_str(), drive.device.c_str());
    return kExitSuccess;
}
