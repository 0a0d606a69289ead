// The full path name that an open of a path uses (GetFullPathNameA), as a string: the
// one name by which a file that was examined or made is handed on.
#pragma once

#include <windows.h>

#include <string>

// FALSE with the last error of GetFullPathNameA when the path has no full form.
BOOL GetFullPath(const char* path, std::string* fullPath);
