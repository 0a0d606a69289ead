// Where the session host shows the drives to Linux as disk files: the folder named by
// "drives-folder" in platform.conf, else "drives" in the runtime folder. The host mounts
// its file system there; the tools name the files in it.
#pragma once

#include <string>

namespace platform {

// The drives folder; empty when the runtime folder is not to be had.
std::string DrivesFolder();

// The disk file of a drive ("E:" gives the folder's "E"); empty when the drive is not
// being shown (no such file is served).
std::string DriveExportPath(const std::string& drive);

}  // namespace platform
