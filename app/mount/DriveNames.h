// Drive names and the driver's devices, as every part of the program spells them: the
// drive-name check with its refusal, a drive's Win32 path ("\\.\E:"), the names of the
// driver's devices built from their one pattern ("\Device\Tessaly\Fixed2"), and the
// drive letters that point at those devices.
#pragma once

#include "app/core/OperationPrompt.h"
#include "common/QtdControl.h"

#include <string>
#include <vector>

// True for a drive letter A to Z (either case) followed by a colon.
bool IsDriveName(const char* drive);

// True for a drive name; otherwise false, with "%s is not a drive name..." composed
// and shown through report.
bool CheckDriveName(const char* drive, OperationPrompt& report);

// The Win32 path of a drive name: "\\.\E:".
std::string DrivePath(const char* drive);

// The name of the driver's device with the number among the devices that serve the
// kind: floppy and CD/DVD images have devices of their own, every other kind is served
// by a fixed disk ("\Device\Tessaly\Fixed2" for Fixed or Removable and number 2).
std::string DeviceName(WORD driveKind, unsigned number);

// The number that follows the name of the kind's devices in target, as atoi reads it
// (so possibly out of range), or -1 when target does not name a device of that kind.
int DeviceNumber(WORD driveKind, const std::string& target);

// True when target names one of the driver's devices.
bool IsDriverDevice(const std::string& target);

// The current target of a drive name; false with the last error when it has none.
bool DriveTarget(const char* drive, std::string* target);

struct DriverDrive {
    std::string drive;   // "E:"
    std::string device;  // "\Device\Tessaly\Fixed0"
};

// The drive letters that point at one of the driver's devices, A to Z; false with the
// last error (and none listed) when the drive letters in use cannot be read.
bool ListDriverDrives(std::vector<DriverDrive>* drives);
