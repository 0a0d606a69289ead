// kernel32's file calls over the native layer: CreateFileA, ReadFile, WriteFile, file
// position and size, attributes, full path names, deletion, moving, the kind of a
// handle and CloseHandle.
#include "platform/kernel32/DeviceFiles.h"
#include "platform/kernel32/FaultSwitches.h"
#include "platform/kernel32/FileObject.h"
#include "platform/kernel32/LastError.h"
#include "platform/ntdll/DosPath.h"
#include "platform/ntdll/StatusTable.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

ULONG NtDisposition(DWORD creationDisposition)
{
    switch (creationDisposition) {
    case CREATE_NEW: return FILE_CREATE;
    case CREATE_ALWAYS: return FILE_OVERWRITE_IF;
    case OPEN_EXISTING: return FILE_OPEN;
    case OPEN_ALWAYS: return FILE_OPEN_IF;
    case TRUNCATE_EXISTING: return FILE_OVERWRITE;
    default: return ~0u;
    }
}

ULONG NtCreateOptions(DWORD flags)
{
    ULONG options = FILE_SYNCHRONOUS_IO_NONALERT;
    if (!(flags & FILE_FLAG_BACKUP_SEMANTICS))
        options |= FILE_NON_DIRECTORY_FILE;
    if (flags & FILE_FLAG_NO_BUFFERING)
        options |= FILE_NO_INTERMEDIATE_BUFFERING;
    if (flags & FILE_FLAG_SEQUENTIAL_SCAN)
        options |= FILE_SEQUENTIAL_ONLY;
    if (flags & FILE_FLAG_RANDOM_ACCESS)
        options |= FILE_RANDOM_ACCESS;
    if (flags & FILE_FLAG_WRITE_THROUGH)
        options |= FILE_WRITE_THROUGH;
    if (flags & FILE_FLAG_DELETE_ON_CLOSE)
        options |= FILE_DELETE_ON_CLOSE;
    return options;
}

// Translates a path for a call that works on files only; sets the last error on failure.
bool TranslateFilePath(LPCSTR path, TranslatedPath* translated)
{
    NTSTATUS status = TranslateDosPath(path, translated);
    if (!NT_SUCCESS(status)) {
        SetLastNtError(status);
        return false;
    }
    if (translated->kind != PathKind::File) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

// Opens a file by its Unix path for deletion, as DeleteFileA and MoveFileExA do: every
// holder that does not share delete refuses it.
NTSTATUS OpenForDelete(const std::string& unixPath, bool fileOnly,
                       std::unique_ptr<NativeFile>* file)
{
    NativeOpenRequest request;
    request.unixPath = unixPath;
    request.desiredAccess = DELETE;
    request.shareAccess = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    request.disposition = FILE_OPEN;
    request.createOptions = fileOnly ? FILE_NON_DIRECTORY_FILE : 0;
    ULONG_PTR information = 0;
    return NativeFile::Open(request, file, &information);
}

bool IsReadOnly(const NativeFile& file)
{
    struct stat info;
    return fstat(file.Descriptor(), &info) == 0 && (info.st_mode & 0222) == 0;
}

std::string FolderOf(const std::string& unixPath)
{
    size_t slash = unixPath.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : unixPath.substr(0, slash);
}

// Replacing needs the old file opened for deletion and not read-only; a folder is never
// replaced. Sets the last error when the target cannot go.
bool CheckReplaceable(const std::string& unixPath, std::unique_ptr<NativeFile>* held)
{
    struct stat info;
    if (lstat(unixPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    NTSTATUS status = OpenForDelete(unixPath, true, held);
    if (!NT_SUCCESS(status)) {
        SetLastNtError(status);
        return false;
    }
    if (IsReadOnly(**held)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

std::shared_ptr<IoObject> LookupIo(HANDLE handle)
{
    std::shared_ptr<IoObject> object = LookupHandleAs<IoObject>(handle);
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

// Where a transfer starts: the offset an OVERLAPPED names, else the handle's position
// (the caller holds positionLock).
LONGLONG TransferOffset(const IoObject& object, const OVERLAPPED* overlapped)
{
    if (!overlapped)
        return object.position;
    return static_cast<LONGLONG>((static_cast<ULONGLONG>(overlapped->OffsetHigh) << 32) |
                                 overlapped->Offset);
}

// Moves the handle's position; false with the last error set for a negative result.
bool MovePosition(IoObject& object, LONGLONG distance, DWORD method, LONGLONG* result,
                  bool fitsIn32Bits)
{
    LONGLONG base = 0;
    std::lock_guard<std::mutex> guard(object.positionLock);
    switch (method) {
    case FILE_BEGIN: base = 0; break;
    case FILE_CURRENT: base = object.position; break;
    case FILE_END: {
        NTSTATUS status = object.QuerySize(&base);
        if (!NT_SUCCESS(status)) {
            SetLastNtError(status);
            return false;
        }
        break;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return false;
    }
    LONGLONG target;
    if (__builtin_add_overflow(base, distance, &target)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return false;
    }
    if (fitsIn32Bits && target > 0xFFFFFFFFLL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    object.position = target;
    *result = target;
    return true;
}

}  // namespace

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE)
{
    ULONG disposition = NtDisposition(dwCreationDisposition);
    bool truncateWithoutWrite = dwCreationDisposition == TRUNCATE_EXISTING &&
                                !(MapGenericFileAccess(dwDesiredAccess) & FILE_WRITE_DATA);
    if (disposition == ~0u || truncateWithoutWrite) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    TranslatedPath translated;
    NTSTATUS status = TranslateDosPath(lpFileName, &translated);
    if (!NT_SUCCESS(status)) {
        SetLastNtError(status);
        return INVALID_HANDLE_VALUE;
    }
    if (faults::FailCall(faults::Fault::CreateFile))
        return INVALID_HANDLE_VALUE;
    if (translated.kind == PathKind::Device)
        return OpenDeviceFile(translated.deviceName, dwDesiredAccess, dwShareMode,
                              dwCreationDisposition, dwFlagsAndAttributes);

    NativeOpenRequest request;
    request.unixPath = translated.unixPath;
    request.desiredAccess = dwDesiredAccess;
    request.fileAttributes = dwFlagsAndAttributes & 0xFFFF;
    request.shareAccess = dwShareMode;
    request.disposition = disposition;
    request.createOptions = NtCreateOptions(dwFlagsAndAttributes);
    std::unique_ptr<NativeFile> file;
    ULONG_PTR information = 0;
    status = NativeFile::Open(request, &file, &information);
    if (!NT_SUCCESS(status)) {
        if (status == STATUS_OBJECT_NAME_COLLISION && dwCreationDisposition == CREATE_NEW)
            SetLastError(ERROR_FILE_EXISTS);
        else
            SetLastNtError(status);
        return INVALID_HANDLE_VALUE;
    }
    bool existed = information == FILE_OPENED || information == FILE_OVERWRITTEN;
    bool reportsExisting =
        dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS;
    HANDLE handle = InsertHandle(std::make_shared<FileObject>(std::move(file)));
    SetLastError(existed && reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped)
{
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    std::shared_ptr<IoObject> object = LookupIo(hFile);
    if (!object || faults::FailCall(faults::Fault::ReadFault))
        return FALSE;
    std::lock_guard<std::mutex> guard(object->positionLock);
    LONGLONG offset = TransferOffset(*object, lpOverlapped);
    ULONG transferred = 0;
    NTSTATUS status = object->ReadAt(lpBuffer, nNumberOfBytesToRead, offset, &transferred);
    if (status == STATUS_END_OF_FILE && !lpOverlapped)
        status = STATUS_SUCCESS;  // a synchronous read at the end succeeds with 0 bytes
    if (!NT_SUCCESS(status)) {
        SetLastNtError(status);
        return FALSE;
    }
    object->position = offset + transferred;
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = transferred;
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped)
{
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = 0;
    std::shared_ptr<IoObject> object = LookupIo(hFile);
    if (!object || faults::FailCall(faults::Fault::WriteDiskFull))
        return FALSE;
    std::lock_guard<std::mutex> guard(object->positionLock);
    LONGLONG offset = TransferOffset(*object, lpOverlapped);
    ULONG transferred = 0;
    NTSTATUS status = object->WriteAt(lpBuffer, nNumberOfBytesToWrite, offset, &transferred);
    object->position = offset + transferred;
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = transferred;
    if (!NT_SUCCESS(status)) {
        SetLastNtError(status);
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                            DWORD dwMoveMethod)
{
    std::shared_ptr<IoObject> object = LookupIo(hFile);
    if (!object || faults::FailCall(faults::Fault::Seek))
        return INVALID_SET_FILE_POINTER;
    LONGLONG distance =
        lpDistanceToMoveHigh
            ? static_cast<LONGLONG>(
                  (static_cast<ULONGLONG>(static_cast<DWORD>(*lpDistanceToMoveHigh)) << 32) |
                  static_cast<DWORD>(lDistanceToMove))
            : static_cast<LONGLONG>(lDistanceToMove);
    LONGLONG target = 0;
    if (!MovePosition(*object, distance, dwMoveMethod, &target, lpDistanceToMoveHigh == nullptr))
        return INVALID_SET_FILE_POINTER;
    if (lpDistanceToMoveHigh)
        *lpDistanceToMoveHigh = static_cast<LONG>(target >> 32);
    DWORD low = static_cast<DWORD>(target);
    if (low == INVALID_SET_FILE_POINTER)
        SetLastError(NO_ERROR);  // lets the caller tell this position from a failure
    return low;
}

BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove,
                             PLARGE_INTEGER lpNewFilePointer, DWORD dwMoveMethod)
{
    std::shared_ptr<IoObject> object = LookupIo(hFile);
    if (!object || faults::FailCall(faults::Fault::Seek))
        return FALSE;
    LONGLONG target = 0;
    if (!MovePosition(*object, liDistanceToMove.QuadPart, dwMoveMethod, &target, false))
        return FALSE;
    if (lpNewFilePointer)
        lpNewFilePointer->QuadPart = target;
    return TRUE;
}

BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize)
{
    std::shared_ptr<IoObject> object = LookupIo(hFile);
    if (!object)
        return FALSE;
    LONGLONG size = 0;
    NTSTATUS status = object->QuerySize(&size);
    if (!NT_SUCCESS(status)) {
        SetLastNtError(status);
        return FALSE;
    }
    lpFileSize->QuadPart = size;
    return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(hFile, &size))
        return INVALID_FILE_SIZE;
    if (lpFileSizeHigh)
        *lpFileSizeHigh = static_cast<DWORD>(size.HighPart);
    if (size.LowPart == INVALID_FILE_SIZE)
        SetLastError(NO_ERROR);  // lets the caller tell this size from a failure
    return size.LowPart;
}

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName)
{
    TranslatedPath translated;
    if (!TranslateFilePath(lpFileName, &translated))
        return INVALID_FILE_ATTRIBUTES;
    struct stat info;
    if (stat(translated.unixPath.c_str(), &info) != 0) {
        int error = errno;
        if (error == ENOENT) {
            std::string parent = translated.unixPath.substr(0, translated.unixPath.rfind('/'));
            struct stat folder;
            bool folderExists = stat(parent.empty() ? "/" : parent.c_str(), &folder) == 0 &&
                                S_ISDIR(folder.st_mode);
            SetLastError(folderExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        } else {
            SetLastErrnoError(error);
        }
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if ((info.st_mode & 0222) == 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    if (S_ISREG(info.st_mode) && static_cast<off_t>(info.st_blocks) * 512 < info.st_size)
        attributes |= FILE_ATTRIBUTE_SPARSE_FILE;
    return attributes;
}

BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes)
{
    TranslatedPath translated;
    if (!TranslateFilePath(lpFileName, &translated))
        return FALSE;
    struct stat info;
    if (stat(translated.unixPath.c_str(), &info) != 0) {
        SetLastErrnoError(errno);
        return FALSE;
    }
    mode_t mode = info.st_mode & 07777;
    if (dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~0222;
    else if ((mode & 0222) == 0)
        mode |= 0200;
    if (mode != (info.st_mode & 07777) && chmod(translated.unixPath.c_str(), mode) != 0) {
        SetLastErrnoError(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName)
{
    TranslatedPath translated;
    if (!TranslateFilePath(lpFileName, &translated) || faults::FailCall(faults::Fault::DeleteFile))
        return FALSE;
    // Opening for delete finds the file as an open would and respects the share modes
    // of every holder: one that does not share delete refuses the deletion.
    std::unique_ptr<NativeFile> file;
    NTSTATUS status = OpenForDelete(translated.unixPath, true, &file);
    if (!NT_SUCCESS(status)) {
        SetLastNtError(status);
        return FALSE;
    }
    if (IsReadOnly(*file)) {
        SetLastError(ERROR_ACCESS_DENIED);  // the read-only attribute forbids deletion
        return FALSE;
    }
    if (unlink(translated.unixPath.c_str()) != 0) {
        SetLastErrnoError(errno);
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer,
                              LPSTR* lpFilePart)
{
    if (!lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string full;
    NTSTATUS status = FullDosPathName(lpFileName, &full);
    if (!NT_SUCCESS(status)) {
        SetLastNtError(status);
        return 0;
    }
    if (!lpBuffer || full.size() + 1 > nBufferLength)
        return static_cast<DWORD>(full.size() + 1);  // the size needed, terminator included
    memcpy(lpBuffer, full.c_str(), full.size() + 1);
    if (lpFilePart) {
        size_t slash = full.find_last_of('\\');
        bool named = slash != std::string::npos && slash + 1 < full.size();
        *lpFilePart = named ? lpBuffer + slash + 1 : nullptr;
    }
    return static_cast<DWORD>(full.size());
}

BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags)
{
    // Copying to another volume and moving at the next start are not provided here.
    const DWORD supported = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (!lpExistingFileName || !lpNewFileName || (dwFlags & ~supported)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    TranslatedPath source, target;
    if (!TranslateFilePath(lpExistingFileName, &source) ||
        !TranslateFilePath(lpNewFileName, &target) || faults::FailCall(faults::Fault::MoveFile))
        return FALSE;
    std::unique_ptr<NativeFile> sourceFile, targetFile;
    NTSTATUS status = OpenForDelete(source.unixPath, false, &sourceFile);
    if (!NT_SUCCESS(status)) {
        SetLastNtError(status);
        return FALSE;
    }
    struct stat info;
    bool targetExists = lstat(target.unixPath.c_str(), &info) == 0;
    if (targetExists && !(dwFlags & MOVEFILE_REPLACE_EXISTING)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (targetExists && !CheckReplaceable(target.unixPath, &targetFile))
        return FALSE;
    // Both stay open for deletion until the name has moved, so no open that refuses
    // deletion can slip in between.
    int moved = (dwFlags & MOVEFILE_REPLACE_EXISTING)
                    ? rename(source.unixPath.c_str(), target.unixPath.c_str())
                    : renameat2(AT_FDCWD, source.unixPath.c_str(), AT_FDCWD,
                                target.unixPath.c_str(), RENAME_NOREPLACE);
    if (moved != 0) {
        int error = errno;
        if (error == EEXIST)
            SetLastError(ERROR_ALREADY_EXISTS);
        else
            SetLastErrnoError(error);
        return FALSE;
    }
    if (dwFlags & MOVEFILE_WRITE_THROUGH) {
        int folder = open(FolderOf(target.unixPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            fsync(folder);
            close(folder);
        }
    }
    return TRUE;
}

DWORD WINAPI GetFileType(HANDLE hFile)
{
    std::shared_ptr<KernelObject> object = LookupHandle(hFile);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FILE_TYPE_UNKNOWN;
    }
    SetLastError(NO_ERROR);
    auto file = std::dynamic_pointer_cast<FileObject>(object);
    if (!file)  // devices of the kernel's namespace are disks; other objects have no type
        return std::dynamic_pointer_cast<IoObject>(object) ? FILE_TYPE_DISK : FILE_TYPE_UNKNOWN;
    struct stat info;
    if (fstat(file->File().Descriptor(), &info) != 0) {
        SetLastErrnoError(errno);
        return FILE_TYPE_UNKNOWN;
    }
    if (S_ISCHR(info.st_mode))
        return FILE_TYPE_CHAR;
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))
        return FILE_TYPE_PIPE;
    return FILE_TYPE_DISK;
}

BOOL WINAPI CloseHandle(HANDLE hObject)
{
    if (!RemoveHandle(hObject)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
