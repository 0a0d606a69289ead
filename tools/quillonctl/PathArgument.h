// Image paths from the command line: Windows paths are taken as they are; absolute Unix
// paths and relative paths become full Windows paths through the drive map, so the
// record names a file the driver can open from any folder.
#pragma once

#include <string>

std::string WindowsPathArgument(const char* argument);
