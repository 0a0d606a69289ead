// The drive map of the prefix: which folder each drive letter (and each network share)
// stands for. Kept in the prefix's "dosdevices" file, one "NAME FOLDER" line each, for
// example "C: /home/ann" or "\\server\share /mnt/share"; Z: = / and C: = the home folder
// when the file does not exist yet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct DriveMapping {
    std::string name;    // "C:" or "\\server\share", as written
    std::string folder;  // absolute Unix folder
};

std::vector<DriveMapping> LoadDriveMap();
bool SaveDriveMap(const std::vector<DriveMapping>& map);

// The folder a drive letter stands for, or empty when the letter is not mapped.
std::string DriveFolder(char letter);

// The folder of a network share, or empty when it has no mapping.
std::string ShareFolder(const std::string& server, const std::string& share);

// Bit n set for each mapped letter 'A' + n.
uint32_t MappedDriveLetters();

}  // namespace platform
