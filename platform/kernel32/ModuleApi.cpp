// GetModuleFileNameA: the program's own path in Windows form.
#include "platform/kernel32/LastError.h"
#include "platform/ntdll/DosPath.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize)
{
    if (hModule != nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    char executable[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
    if (length < 0) {
        platform::SetLastErrnoError(errno);
        return 0;
    }
    executable[length] = '\0';
    std::string path;
    if (!platform::UnixPathToDos(executable, &path))
        path = executable;
    if (nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() + 1 > nSize) {
        // Windows truncates, terminates and reports the full buffer.
        memcpy(lpFilename, path.c_str(), nSize - 1);
        lpFilename[nSize - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    memcpy(lpFilename, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}
