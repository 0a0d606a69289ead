// What the open and save dialogs offer to browse: the drive letters of the drive map and
// the entries of a folder, its folders first and then the files of the chosen type, each
// sorted without regard to case. A name that has no Windows form is left out, and so are
// the Linux desktop's hidden names (starting with a dot) unless they are asked for, as
// Windows leaves out hidden files.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct FolderEntry {
    std::string name;
    bool folder = false;
};

// Lists the folder of a full Windows path; false with the last error set when the folder
// cannot be read.
bool ListFolder(const std::string& folder, const std::string& patterns, bool showHidden,
                std::vector<FolderEntry>* entries);

// The mapped drive letters, in alphabetical order.
std::vector<char> MappedDrives();

}  // namespace platform
