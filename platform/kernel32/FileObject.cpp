// File handles' size changes and file-system controls. Sparse files map to Linux
// holes: a zeroed range of a sparse file is punched (its whole blocks are freed, the
// size stays), a zeroed range of any other file is written with zeros and keeps its
// space, and a file system that keeps no holes refuses the sparse mark, as FAT does.
#include "platform/kernel32/FileObject.h"

#include "platform/kernel32/FileSystemKind.h"
#include "platform/ntdll/StatusTable.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr ULONG kZeroChunk = 64 * 1024;

// fallocate failures that mean the file system lacks the call (FUSE drivers without it
// answer EPERM).
bool Unsupported(int error)
{
    return error == EOPNOTSUPP || error == ENOSYS || error == EPERM;
}

NTSTATUS WriteZeros(int fd, LONGLONG start, LONGLONG end)
{
    static const char zeros[kZeroChunk] = {};
    while (start < end) {
        size_t length = static_cast<size_t>(std::min<LONGLONG>(end - start, kZeroChunk));
        ssize_t put = pwrite(fd, zeros, length, start);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return NtStatusFromErrno(errno);
        }
        start += put;
    }
    return STATUS_SUCCESS;
}

}  // namespace

bool FileObject::IsSparse() const
{
    if (sparseMarked_.load(std::memory_order_relaxed))
        return true;
    struct stat info;
    return fstat(file_->Descriptor(), &info) == 0 && S_ISREG(info.st_mode) &&
           static_cast<LONGLONG>(info.st_blocks) * 512 < static_cast<LONGLONG>(info.st_size);
}

NTSTATUS FileObject::SetSize(LONGLONG size)
{
    if (!(file_->GrantedAccess() & FILE_WRITE_DATA) || file_->IsDirectory())
        return file_->IsDirectory() ? STATUS_INVALID_PARAMETER : STATUS_ACCESS_DENIED;
    if (size < 0)
        return STATUS_INVALID_PARAMETER;
    LONGLONG current = 0;
    NTSTATUS status = file_->QuerySize(&current);
    if (!NT_SUCCESS(status))
        return status;
    if (size > current && !IsSparse()) {
        // Reserving the space also moves the end of the file; without fallocate the
        // space is reserved by writing the zeros.
        if (fallocate(file_->Descriptor(), 0, current, size - current) == 0)
            return STATUS_SUCCESS;
        if (!Unsupported(errno))
            return NtStatusFromErrno(errno);
        return WriteZeros(file_->Descriptor(), current, size);
    }
    return file_->SetSize(size);
}

NTSTATUS FileObject::DeviceControl(ULONG code, const void* in, ULONG inLength, void*, ULONG,
                                   ULONG* returned)
{
    *returned = 0;
    switch (code) {
    case FSCTL_SET_SPARSE: return SetSparse(in, inLength);
    case FSCTL_SET_ZERO_DATA: return SetZeroData(in, inLength);
    default: return STATUS_INVALID_DEVICE_REQUEST;
    }
}

NTSTATUS FileObject::SetSparse(const void* in, ULONG inLength)
{
    if (file_->IsDirectory())
        return STATUS_INVALID_PARAMETER;
    if (!(file_->GrantedAccess() & (FILE_WRITE_DATA | FILE_WRITE_ATTRIBUTES)))
        return STATUS_ACCESS_DENIED;
    if (inLength > 0 && !in)
        return STATUS_INVALID_USER_BUFFER;
    if (!FileSystemKindOf(file_->Descriptor()).keepsHoles)
        return STATUS_INVALID_DEVICE_REQUEST;
    bool setSparse = inLength == 0 || static_cast<const FILE_SET_SPARSE_BUFFER*>(in)->SetSparse;
    sparseMarked_.store(setSparse, std::memory_order_relaxed);
    return STATUS_SUCCESS;
}

NTSTATUS FileObject::SetZeroData(const void* in, ULONG inLength)
{
    if (file_->IsDirectory())
        return STATUS_INVALID_PARAMETER;
    if (!(file_->GrantedAccess() & FILE_WRITE_DATA))
        return STATUS_ACCESS_DENIED;
    if (!in || inLength < sizeof(FILE_ZERO_DATA_INFORMATION))
        return STATUS_INVALID_PARAMETER;
    FILE_ZERO_DATA_INFORMATION range;
    memcpy(&range, in, sizeof(range));
    LONGLONG start = range.FileOffset.QuadPart;
    LONGLONG end = range.BeyondFinalZero.QuadPart;
    if (start < 0 || end < start)
        return STATUS_INVALID_PARAMETER;
    return ZeroRange(start, end);
}

// Zeroes [start, end) within the file; the part beyond the end of the file is ignored,
// so the size never changes.
NTSTATUS FileObject::ZeroRange(LONGLONG start, LONGLONG end)
{
    LONGLONG size = 0;
    NTSTATUS status = file_->QuerySize(&size);
    if (!NT_SUCCESS(status))
        return status;
    end = std::min(end, size);
    if (start >= end)
        return STATUS_SUCCESS;
    int fd = file_->Descriptor();
    if (IsSparse() && FileSystemKindOf(fd).keepsHoles) {
        // A range that reaches the end of the file covers all the data of the file's
        // last block: the punch goes on to the block's end, so that block is freed too.
        LONGLONG punchEnd = end;
        struct stat info;
        if (end == size && fstat(fd, &info) == 0 && info.st_blksize > 0)
            punchEnd = (end + info.st_blksize - 1) / info.st_blksize * info.st_blksize;
        if (fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, start, punchEnd - start) == 0)
            return STATUS_SUCCESS;
        if (!Unsupported(errno))
            return NtStatusFromErrno(errno);
    } else {
        if (fallocate(fd, FALLOC_FL_ZERO_RANGE | FALLOC_FL_KEEP_SIZE, start, end - start) == 0)
            return STATUS_SUCCESS;
        if (!Unsupported(errno))
            return NtStatusFromErrno(errno);
    }
    return WriteZeros(fd, start, end);
}

}  // namespace platform
