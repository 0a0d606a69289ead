// Volume queries: free space (GetDiskFreeSpaceExA) and the file system's name and
// flags (GetVolumeInformationA), answered from the Linux file system that holds the
// folder. Sparse-file support is reported only where that file system keeps holes.
#include "platform/kernel32/FaultSwitches.h"
#include "platform/kernel32/FileSystemKind.h"
#include "platform/kernel32/LastError.h"
#include "platform/ntdll/DosPath.h"
#include "platform/ntdll/NativeFile.h"

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace platform;

namespace {

// The folder a volume query names, or the current folder for NULL; sets the last error
// on failure. A folder that is missing is a missing path; a file is not a folder.
std::unique_ptr<NativeFile> OpenFolder(LPCSTR path)
{
    TranslatedPath translated;
    NTSTATUS status = STATUS_SUCCESS;
    if (path) {
        status = TranslateDosPath(path, &translated);
        if (NT_SUCCESS(status) && translated.kind != PathKind::File)
            status = STATUS_INVALID_PARAMETER;
    } else {
        char folder[4096];
        if (!getcwd(folder, sizeof(folder))) {
            SetLastErrnoError(errno);
            return nullptr;
        }
        translated.unixPath = folder;
    }
    std::unique_ptr<NativeFile> file;
    if (NT_SUCCESS(status)) {
        NativeOpenRequest request;
        request.unixPath = translated.unixPath;
        request.desiredAccess = FILE_READ_ATTRIBUTES;
        request.shareAccess = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        request.disposition = FILE_OPEN;
        request.createOptions = FILE_DIRECTORY_FILE;
        ULONG_PTR information = 0;
        status = NativeFile::Open(request, &file, &information);
    }
    if (status == STATUS_OBJECT_NAME_NOT_FOUND)
        status = STATUS_OBJECT_PATH_NOT_FOUND;
    if (!NT_SUCCESS(status)) {
        SetLastNtError(status);
        return nullptr;
    }
    return file;
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// "X:\", "\\?\X:\" or "\\server\share\": the root of a drive or of a share.
bool IsRootSyntax(const std::string& path)
{
    std::string rest = path.rfind("\\\\?\\", 0) == 0 ? path.substr(4) : path;
    if (rest.size() == 3 && isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':' &&
        IsSeparator(rest[2]))
        return true;
    if (path.size() < 5 || path[0] != '\\' || path[1] != '\\')
        return false;
    size_t server = path.find('\\', 2);
    if (server == std::string::npos || server == 2)
        return false;
    size_t share = path.find('\\', server + 1);
    return share != std::string::npos && share > server + 1 && share == path.size() - 1;
}

// A folder on which a file system is mounted: the Linux counterpart of a volume root
// (a drive letter may stand for a folder inside a file system, as a mounted folder).
bool IsMountPoint(const NativeFile& folder)
{
    struct stat self, parent;
    std::string parentPath = folder.UnixPath() + "/..";
    if (fstat(folder.Descriptor(), &self) != 0 || stat(parentPath.c_str(), &parent) != 0)
        return false;
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

bool CopyName(const char* name, LPSTR buffer, DWORD size)
{
    if (!buffer)
        return true;
    size_t length = strlen(name);
    if (length + 1 > size)
        return false;
    memcpy(buffer, name, length + 1);
    return true;
}

}  // namespace

BOOL WINAPI GetDiskFreeSpaceExA(LPCSTR lpDirectoryName,
                                PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                PULARGE_INTEGER lpTotalNumberOfBytes,
                                PULARGE_INTEGER lpTotalNumberOfFreeBytes)
{
    if (faults::FailCall(faults::Fault::DiskFreeSpace))
        return FALSE;
    std::unique_ptr<NativeFile> folder = OpenFolder(lpDirectoryName);
    if (!folder)
        return FALSE;
    struct statvfs info;
    if (fstatvfs(folder->Descriptor(), &info) != 0) {
        SetLastErrnoError(errno);
        return FALSE;
    }
    ULONGLONG unit = info.f_frsize ? info.f_frsize : info.f_bsize;
    if (lpFreeBytesAvailableToCaller)
        lpFreeBytesAvailableToCaller->QuadPart = unit * info.f_bavail;
    if (lpTotalNumberOfBytes)
        lpTotalNumberOfBytes->QuadPart = unit * info.f_blocks;
    if (lpTotalNumberOfFreeBytes)
        lpTotalNumberOfFreeBytes->QuadPart = unit * info.f_bfree;
    return TRUE;
}

BOOL WINAPI GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer,
                                  DWORD nVolumeNameSize, LPDWORD lpVolumeSerialNumber,
                                  LPDWORD lpMaximumComponentLength, LPDWORD lpFileSystemFlags,
                                  LPSTR lpFileSystemNameBuffer, DWORD nFileSystemNameSize)
{
    // The root must be written with its trailing backslash.
    if (lpRootPathName &&
        (!*lpRootPathName || !IsSeparator(lpRootPathName[strlen(lpRootPathName) - 1]))) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    if (faults::FailCall(faults::Fault::VolumeInfo))
        return FALSE;
    std::unique_ptr<NativeFile> folder = OpenFolder(lpRootPathName);
    if (!folder)
        return FALSE;
    if (lpRootPathName && !IsRootSyntax(lpRootPathName) && !IsMountPoint(*folder)) {
        SetLastError(ERROR_DIR_NOT_ROOT);
        return FALSE;
    }
    struct statvfs info;
    if (fstatvfs(folder->Descriptor(), &info) != 0) {
        SetLastErrnoError(errno);
        return FALSE;
    }
    FileSystemKind kind = FileSystemKindOf(folder->Descriptor());
    if (!CopyName("", lpVolumeNameBuffer, nVolumeNameSize) ||
        !CopyName(kind.name, lpFileSystemNameBuffer, nFileSystemNameSize)) {
        SetLastError(ERROR_BAD_LENGTH);
        return FALSE;
    }
    if (lpVolumeSerialNumber)
        *lpVolumeSerialNumber = static_cast<DWORD>(info.f_fsid);
    if (lpMaximumComponentLength)
        *lpMaximumComponentLength = static_cast<DWORD>(info.f_namemax);
    if (lpFileSystemFlags) {
        DWORD flags = FILE_CASE_SENSITIVE_SEARCH | FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
        if (kind.keepsHoles)
            flags |= FILE_SUPPORTS_SPARSE_FILES;
        if (info.f_flag & ST_RDONLY)
            flags |= FILE_READ_ONLY_VOLUME;
        *lpFileSystemFlags = flags;
    }
    return TRUE;
}
