// GetWindowsDirectoryA over the prefix's Windows folder, and the folder's furnishing.
#include "platform/kernel32/WindowsFolder.h"

#include "platform/kernel32/HelpProgramImage.h"
#include "platform/ntdll/DosPath.h"
#include "platform/ntdll/Prefix.h"

#include <cstdio>
#include <cstring>

namespace platform {
namespace {

bool WriteWholeFile(const std::string& path, const std::vector<BYTE>& bytes)
{
    FILE* file = fopen(path.c_str(), "wbe");
    if (file == nullptr)
        return false;
    bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && written;
}

bool FurnishWindowsFolder(const std::string& folder)
{
    return WriteWholeFile(folder + "/winhlp32.exe", HelpProgramImage());
}

}  // namespace

std::string WindowsFolder()
{
    return PrefixFolder("windows", FurnishWindowsFolder);
}

}  // namespace platform

UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize)
{
    std::string folder = platform::WindowsFolder();
    std::string path;
    if (folder.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    NTSTATUS status = platform::DosPathOfUnixPath(folder, &path);
    if (!NT_SUCCESS(status)) {
        // No drive letter holds the prefix.
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    UINT length = static_cast<UINT>(path.size());
    if (lpBuffer == nullptr || uSize <= length)
        return length + 1;  // the size needed, terminator included
    memcpy(lpBuffer, path.c_str(), path.size() + 1);
    return length;
}
