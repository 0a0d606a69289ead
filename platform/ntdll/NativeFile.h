// The native file object under kernel32's file handles and the kernel's file calls:
// an open with Windows' dispositions, access checks and share modes, and transfers
// with Windows' rules for unbuffered handles (sector-aligned offsets, lengths and
// buffers, on every file system).
#pragma once

#include <winternl.h>

#include "platform/ntdll/ShareAccess.h"

#include <memory>
#include <string>

namespace platform {

constexpr ULONG kFileSectorSize = 512;

struct NativeOpenRequest {
    std::string unixPath;
    ACCESS_MASK desiredAccess = 0;  // generic bits are mapped to file rights
    ULONG fileAttributes = 0;       // for a file the open creates
    ULONG shareAccess = 0;
    ULONG disposition = FILE_OPEN;
    ULONG createOptions = 0;
};

// GENERIC_READ/WRITE/EXECUTE/ALL to the file rights they stand for.
ACCESS_MASK MapGenericFileAccess(ACCESS_MASK access);

class NativeFile {
public:
    // Opens or creates the file; information receives FILE_OPENED, FILE_CREATED,
    // FILE_OVERWRITTEN or FILE_SUPERSEDED (or FILE_EXISTS / FILE_DOES_NOT_EXIST on the
    // matching failures), as Windows reports it.
    static NTSTATUS Open(const NativeOpenRequest& request, std::unique_ptr<NativeFile>* file,
                         ULONG_PTR* information);
    ~NativeFile();
    NativeFile(const NativeFile&) = delete;
    NativeFile& operator=(const NativeFile&) = delete;

    // STATUS_END_OF_FILE when offset lies at or beyond the end and length > 0; a read
    // that crosses the end returns the bytes that exist.
    NTSTATUS Read(void* buffer, ULONG length, LONGLONG offset, ULONG* transferred);
    NTSTATUS Write(const void* buffer, ULONG length, LONGLONG offset, ULONG* transferred);
    NTSTATUS QuerySize(LONGLONG* size) const;
    NTSTATUS SetSize(LONGLONG size);

    int Descriptor() const { return fd_; }
    ACCESS_MASK GrantedAccess() const { return granted_; }
    bool NoBuffering() const { return noBuffering_; }
    bool IsDirectory() const { return isDirectory_; }
    ULONG AlignmentRequirement() const { return noBuffering_ ? kFileSectorSize - 1 : 0; }
    const std::string& UnixPath() const { return unixPath_; }

private:
    NativeFile() = default;
    NTSTATUS CheckTransfer(const void* buffer, ULONG length, LONGLONG offset) const;
    bool DropDirectIo();

    int fd_ = -1;
    ShareLock shareLock_;
    ACCESS_MASK granted_ = 0;
    bool noBuffering_ = false;
    bool isDirectory_ = false;
    bool deleteOnClose_ = false;
    std::string unixPath_;
};

}  // namespace platform
