// What the drive commands share: reading a drive argument.
#pragma once

#include <string>

// "e:" or "E:" as "E:"; false (with the drive-name refusal on standard error) for
// anything that is not a drive name.
bool ParseDriveArgument(const char* argument, std::string* drive);
