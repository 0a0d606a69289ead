// What the drive commands share: drive arguments and the driver's devices among the
// drive letters.
#pragma once

#include <string>
#include <vector>

// "e:" or "E:" as "E:"; false (with a message) for anything that is not a drive name.
bool ParseDriveArgument(const char* argument, std::string* drive);

struct DriverDrive {
    std::string drive;   // "E:"
    std::string device;  // "\Device\Tessaly\Fixed0"
};

// The drive letters that point at one of the driver's devices, A to Z.
std::vector<DriverDrive> DriverDrives();
