// Native opens and transfers on Linux descriptors. Truncation waits until the share
// check has passed, so an open refused for sharing never changes the file. Opens never
// wait: a FIFO or socket is refused, and every open is made non-blocking, so a node
// swapped in after the check cannot hold the caller either.
#include "platform/ntdll/NativeFile.h"

#include "platform/ntdll/StatusTable.h"
#include "platform/ntdll/Trace.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr ACCESS_MASK kReadData = FILE_READ_DATA | FILE_EXECUTE;
constexpr ACCESS_MASK kWriteData = FILE_WRITE_DATA | FILE_APPEND_DATA;

bool IsReadOnlyMode(mode_t mode)
{
    return (mode & 0222) == 0;
}

// A FIFO or socket holds no data of its own, and an open of it waits for a peer. On
// Windows such a node of a Linux file system is a reparse point that no file system
// handles, and an open of it fails the same way.
bool IsPeerNode(mode_t mode)
{
    return S_ISFIFO(mode) || S_ISSOCK(mode);
}

bool NamesPeerNode(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && IsPeerNode(info.st_mode);
}

// The descriptor as the caller asked for it, blocking; false when it names a node
// that the open must refuse.
bool SettleDescriptor(int fd, int flags)
{
    struct stat info;
    if (fstat(fd, &info) != 0 || IsPeerNode(info.st_mode))
        return false;
    if (flags & O_PATH)
        return true;
    int current = fcntl(fd, F_GETFL);
    return current >= 0 && fcntl(fd, F_SETFL, current & ~O_NONBLOCK) == 0;
}

std::string ParentOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// ENOENT means a missing file when its folder exists and a missing path otherwise.
NTSTATUS MissingStatus(const std::string& path)
{
    struct stat parent;
    if (stat(ParentOf(path).c_str(), &parent) == 0 && S_ISDIR(parent.st_mode))
        return STATUS_OBJECT_NAME_NOT_FOUND;
    return STATUS_OBJECT_PATH_NOT_FOUND;
}

bool CreatesWhenMissing(ULONG disposition)
{
    return disposition == FILE_CREATE || disposition == FILE_OPEN_IF ||
           disposition == FILE_OVERWRITE_IF || disposition == FILE_SUPERSEDE;
}

bool Overwrites(ULONG disposition)
{
    return disposition == FILE_OVERWRITE || disposition == FILE_OVERWRITE_IF ||
           disposition == FILE_SUPERSEDE;
}

// Linux open flags for the access wanted: O_PATH for an existing file opened for its
// attributes only; an overwrite needs a writable descriptor whatever the access.
int OpenFlags(ACCESS_MASK access, bool directory, bool exists, bool overwrite)
{
    if (directory)
        return O_RDONLY | O_DIRECTORY;
    bool reads = access & kReadData;
    bool writes = (access & kWriteData) || (exists && overwrite);
    if (reads && writes)
        return O_RDWR;
    if (writes)
        return O_WRONLY;
    if (reads || !exists)
        return O_RDONLY;
    return O_PATH;
}

}  // namespace

ACCESS_MASK MapGenericFileAccess(ACCESS_MASK access)
{
    ACCESS_MASK mapped = access & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
    if (access & GENERIC_READ)
        mapped |= FILE_GENERIC_READ;
    if (access & GENERIC_WRITE)
        mapped |= FILE_GENERIC_WRITE;
    if (access & GENERIC_EXECUTE)
        mapped |= FILE_GENERIC_EXECUTE;
    if (access & GENERIC_ALL)
        mapped |= FILE_ALL_ACCESS;
    return mapped;
}

NTSTATUS NativeFile::Open(const NativeOpenRequest& request, std::unique_ptr<NativeFile>* file,
                          ULONG_PTR* information)
{
    *information = 0;
    if (request.disposition > FILE_MAXIMUM_DISPOSITION ||
        (request.shareAccess & ~FILE_SHARE_VALID_FLAGS) ||
        ((request.createOptions & FILE_DIRECTORY_FILE) &&
         (request.createOptions & FILE_NON_DIRECTORY_FILE)))
        return STATUS_INVALID_PARAMETER;

    ACCESS_MASK access = MapGenericFileAccess(request.desiredAccess);
    const std::string& path = request.unixPath;
    struct stat info;
    bool exists = stat(path.c_str(), &info) == 0;
    if (!exists && errno != ENOENT)
        return NtStatusFromErrno(errno);
    if (!exists && !CreatesWhenMissing(request.disposition)) {
        *information = FILE_DOES_NOT_EXIST;
        return MissingStatus(path);
    }
    if (exists && request.disposition == FILE_CREATE) {
        *information = FILE_EXISTS;
        return STATUS_OBJECT_NAME_COLLISION;
    }
    if (exists && IsPeerNode(info.st_mode))
        return STATUS_IO_REPARSE_TAG_NOT_HANDLED;
    bool directory = exists && S_ISDIR(info.st_mode);
    if (directory && (request.createOptions & FILE_NON_DIRECTORY_FILE))
        return STATUS_FILE_IS_A_DIRECTORY;
    if (exists && !directory && (request.createOptions & FILE_DIRECTORY_FILE))
        return STATUS_NOT_A_DIRECTORY;
    if (directory && Overwrites(request.disposition))
        return STATUS_FILE_IS_A_DIRECTORY;
    if (exists && !directory && IsReadOnlyMode(info.st_mode) &&
        ((access & kWriteData) || Overwrites(request.disposition)))
        return STATUS_ACCESS_DENIED;

    bool noBuffering = request.createOptions & FILE_NO_INTERMEDIATE_BUFFERING;
    int flags = OpenFlags(access, directory, exists, Overwrites(request.disposition));
    flags |= (flags & O_PATH) ? O_CLOEXEC : O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (!exists)
        flags |= O_CREAT | O_EXCL;
    mode_t mode = (request.fileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;

    int fd = -1;
    bool directIo = false;
    if (noBuffering && !directory) {
        fd = open(path.c_str(), flags | O_DIRECT, mode);
        directIo = fd >= 0;
    }
    if (fd < 0)
        fd = open(path.c_str(), flags, mode);
    if (fd < 0) {
        int error = errno;
        if (error == EEXIST) {
            *information = FILE_EXISTS;
            return STATUS_OBJECT_NAME_COLLISION;
        }
        if (error == ENXIO && NamesPeerNode(path))
            return STATUS_IO_REPARSE_TAG_NOT_HANDLED;  // made a FIFO after the check
        return error == ENOENT ? MissingStatus(path) : NtStatusFromErrno(error);
    }
    if (!SettleDescriptor(fd, flags)) {
        close(fd);
        if (!exists)
            unlink(path.c_str());
        return STATUS_IO_REPARSE_TAG_NOT_HANDLED;
    }

    std::unique_ptr<NativeFile> opened(new NativeFile());
    opened->fd_ = fd;
    opened->unixPath_ = path;
    opened->granted_ = access;
    opened->noBuffering_ = noBuffering;
    opened->isDirectory_ = directory;
    opened->deleteOnClose_ = request.createOptions & FILE_DELETE_ON_CLOSE;
    NTSTATUS status = opened->shareLock_.Acquire(fd, access, request.shareAccess);
    if (!NT_SUCCESS(status)) {
        if (!exists)
            unlink(path.c_str());
        opened->deleteOnClose_ = false;
        return status;
    }
    if (Overwrites(request.disposition) && exists && ftruncate(fd, 0) != 0)
        return NtStatusFromErrno(errno);
    if (request.createOptions & FILE_SEQUENTIAL_ONLY)
        posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (request.createOptions & FILE_RANDOM_ACCESS)
        posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);

    if (!exists)
        *information = FILE_CREATED;
    else if (request.disposition == FILE_SUPERSEDE)
        *information = FILE_SUPERSEDED;
    else if (Overwrites(request.disposition))
        *information = FILE_OVERWRITTEN;
    else
        *information = FILE_OPENED;
    PLATFORM_TRACE(Io, "open %s access=%#x share=%#x disp=%u -> fd %d%s", path.c_str(), access,
                   request.shareAccess, request.disposition, fd, directIo ? " direct" : "");
    *file = std::move(opened);
    return STATUS_SUCCESS;
}

NativeFile::~NativeFile()
{
    shareLock_.Release();
    if (deleteOnClose_)
        unlink(unixPath_.c_str());
    if (fd_ >= 0)
        close(fd_);
}

NTSTATUS NativeFile::CheckTransfer(const void* buffer, ULONG length, LONGLONG offset) const
{
    if (offset < 0)
        return STATUS_INVALID_PARAMETER;
    if (noBuffering_ && (offset % kFileSectorSize || length % kFileSectorSize ||
                         reinterpret_cast<uintptr_t>(buffer) % kFileSectorSize))
        return STATUS_INVALID_PARAMETER;
    return STATUS_SUCCESS;
}

// Some file systems take O_DIRECT at open but refuse a transfer the Windows rule allows
// (a 512-byte aligned transfer on a 4096-byte device); the alignment rule is ours to
// keep, so such a handle carries on without O_DIRECT.
bool NativeFile::DropDirectIo()
{
    int flags = fcntl(fd_, F_GETFL);
    if (flags < 0 || !(flags & O_DIRECT))
        return false;
    return fcntl(fd_, F_SETFL, flags & ~O_DIRECT) == 0;
}

NTSTATUS NativeFile::Read(void* buffer, ULONG length, LONGLONG offset, ULONG* transferred)
{
    *transferred = 0;
    if (!(granted_ & kReadData) || isDirectory_)
        return isDirectory_ ? STATUS_INVALID_DEVICE_REQUEST : STATUS_ACCESS_DENIED;
    NTSTATUS status = CheckTransfer(buffer, length, offset);
    if (!NT_SUCCESS(status))
        return status;
    ULONG done = 0;
    while (done < length) {
        ssize_t got = pread(fd_, static_cast<char*>(buffer) + done, length - done, offset + done);
        if (got < 0) {
            if (errno == EINTR || (errno == EINVAL && DropDirectIo()))
                continue;
            *transferred = done;
            return NtStatusFromErrno(errno);
        }
        if (got == 0)
            break;
        done += static_cast<ULONG>(got);
    }
    *transferred = done;
    return done == 0 && length > 0 ? STATUS_END_OF_FILE : STATUS_SUCCESS;
}

NTSTATUS NativeFile::Write(const void* buffer, ULONG length, LONGLONG offset, ULONG* transferred)
{
    *transferred = 0;
    if (!(granted_ & kWriteData) || isDirectory_)
        return isDirectory_ ? STATUS_INVALID_DEVICE_REQUEST : STATUS_ACCESS_DENIED;
    NTSTATUS status = CheckTransfer(buffer, length, offset);
    if (!NT_SUCCESS(status))
        return status;
    ULONG done = 0;
    while (done < length) {
        ssize_t put =
            pwrite(fd_, static_cast<const char*>(buffer) + done, length - done, offset + done);
        if (put < 0) {
            if (errno == EINTR || (errno == EINVAL && DropDirectIo()))
                continue;
            *transferred = done;
            return NtStatusFromErrno(errno);
        }
        done += static_cast<ULONG>(put);
    }
    *transferred = done;
    return STATUS_SUCCESS;
}

NTSTATUS NativeFile::QuerySize(LONGLONG* size) const
{
    struct stat info;
    if (fstat(fd_, &info) != 0)
        return NtStatusFromErrno(errno);
    *size = isDirectory_ ? 0 : static_cast<LONGLONG>(info.st_size);
    return STATUS_SUCCESS;
}

NTSTATUS NativeFile::SetSize(LONGLONG size)
{
    if (!(granted_ & kWriteData))
        return STATUS_ACCESS_DENIED;
    if (size < 0)
        return STATUS_INVALID_PARAMETER;
    if (ftruncate(fd_, size) != 0)
        return NtStatusFromErrno(errno);
    return STATUS_SUCCESS;
}

}  // namespace platform
