// Windows paths as the open and save dialogs handle them: a folder is kept in its full
// form ("C:\", "C:\Images", "\\server\share\"); the text typed into the file name field is
// taken relative to the folder shown, or as a full path, a path from the drive's root, a
// drive letter's path or an absolute Unix path, and comes out as a full Windows path.
#pragma once

#include <string>

namespace platform {

// A full path whose last name is path's last name in folder.
std::string JoinPath(const std::string& folder, const std::string& name);

// The folder holding path, or empty for a root.
std::string ParentFolder(const std::string& path);

// The last name of a path, and the part before it (without the separator between,
// except for a root that keeps it).
std::string LastName(const std::string& path);
std::string FolderPart(const std::string& path);

// Where the extension starts in the last name (after its last dot), or npos without one.
size_t ExtensionStart(const std::string& name);

// The full Windows path that typed names from folder; false when it names no path a
// Windows program could open (an absolute Unix path outside the drive map, say).
bool ResolveTypedPath(const std::string& folder, const std::string& typed, std::string* full);

// The text as typed, without the spaces around it and the quotes that may enclose it.
std::string CleanTyped(const std::string& typed);

// The current folder of the process in its Windows form, or empty.
std::string CurrentFolder();

// True when path names an existing folder.
bool IsFolder(const std::string& path);

}  // namespace platform
