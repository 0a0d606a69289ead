// quillonctl list: one line per drive letter that points at one of the driver's
// devices: the drive, a tab, the device name, and where the drive is shown to Linux as a
// disk file, after another tab, while it is.
#include "app/mount/DriveNames.h"
#include "platform/ntdll/DrivesFolder.h"
#include "tools/quillonctl/Commands.h"

#include <cstdio>

int RunList(int argc, char**)
{
    if (argc != 0)
        return Usage("list");
    std::vector<DriverDrive> drives;
    ListDriverDrives(&drives);  // none when the drive letters cannot be read
    for (const DriverDrive& drive : drives) {
        std::string exported = platform::DriveExportPath(drive.drive);
        printf("%s\t%s%s%s\n", drive.drive.c_str(), drive.device.c_str(),
               exported.empty() ? "" : "\t", exported.c_str());
    }
    return kExitSuccess;
}
