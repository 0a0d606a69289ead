// Translation between Windows paths and Unix paths. Drive letters and network shares
// go through the prefix's drive map; an absolute Unix path stands for itself; relative
// paths start at the current folder; names are matched without regard to case where
// the exact name does not exist, as Windows file systems do.
#pragma once

#include <ntstatus.h>

#include <string>

namespace platform {

enum class PathKind {
    File,    // unixPath names a file or folder
    Device,  // deviceName names an object of the kernel's namespace ("\??\E:", "\Device\X")
};

struct TranslatedPath {
    PathKind kind = PathKind::File;
    std::string unixPath;
    std::string deviceName;
};

// A Win32 path ("C:\x", "x\y", "\\server\share\x", "\\?\C:\x", "\\.\E:") or an absolute
// Unix path. Fails with STATUS_OBJECT_PATH_NOT_FOUND for an unmapped drive letter or an
// empty path, STATUS_BAD_NETWORK_PATH for a share without a mapping and
// STATUS_OBJECT_NAME_INVALID for characters that Windows refuses in names.
NTSTATUS TranslateDosPath(const char* path, TranslatedPath* result);

// An object-manager path: "\??\C:\x" and "\??\UNC\server\share\x" name files, any other
// name ("\??\E:", "\Device\...") an object of the kernel's namespace.
NTSTATUS TranslateNtPath(const char* path, TranslatedPath* result);

// The Windows form of an absolute Unix path through the mapped folder that holds it
// most closely; false when no mapped folder holds it.
bool UnixPathToDos(const std::string& unixPath, std::string* dosPath);

} // namespace platform
