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

// Why a name of a Unix path cannot stand in a Windows path as it is.
enum class DosNameFault {
    None,
    Backslash,          // a separator in a Windows path
    InvalidCharacter,   // a control character or one of < > : " | ? *
    TrailingDotOrSpace  // dropped from Windows names, so the name would become another
};
DosNameFault CheckDosName(const std::string& name);

// The Windows form of an absolute Unix path through the mapped folder that holds it
// most closely, with "." and ".." taken out. STATUS_OBJECT_PATH_NOT_FOUND when no
// mapped folder holds it; STATUS_OBJECT_NAME_INVALID when a name below that folder
// cannot be written in a Windows path as it is (it holds a backslash or a character
// Windows refuses, or ends in a dot or space that Windows drops), since its Windows
// form would name another file or none.
NTSTATUS DosPathOfUnixPath(const std::string& unixPath, std::string* dosPath);

// DosPathOfUnixPath as a yes or no.
bool UnixPathToDos(const std::string& unixPath, std::string* dosPath);

// The full path that an open of path uses, as GetFullPathName forms it: relative
// paths joined to the current folder, separators made backslashes, "." and ".." and
// trailing dots and spaces of names taken out, below the drive ("C:\"), the share
// ("\\server\share\") or the device namespace ("\\.\"); a "\\?\" path stays as
// it is. Names are not checked. An absolute Unix path, and the current folder of a
// relative one, are written in their Windows form (DosPathOfUnixPath, with its
// failures).
NTSTATUS FullDosPathName(const char* path, std::string* fullPath);

}  // namespace platform
