// GetFullPath: GetFullPathNameA asked for the size first, then for the name.
#include "app/tools/FullPath.h"

#include <vector>

BOOL GetFullPath(const char* path, std::string* fullPath)
{
    DWORD needed = GetFullPathNameA(path, 0, nullptr, nullptr);
    if (needed == 0)
        return FALSE;
    std::vector<char> buffer(needed);
    DWORD length = GetFullPathNameA(path, needed, buffer.data(), nullptr);
    if (length == 0)
        return FALSE;
    if (length >= needed) {  // the name grew between the calls (the current folder moved)
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    fullPath->assign(buffer.data(), length);
    return TRUE;
}
