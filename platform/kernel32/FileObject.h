// A kernel32 handle to a regular file or folder: the native file, the handle's file
// position, and the file-system controls and size changes done on the handle.
#pragma once

#include "platform/kernel32/HandleTable.h"
#include "platform/ntdll/NativeFile.h"

#include <atomic>

namespace platform {

class FileObject : public IoObject {
public:
    explicit FileObject(std::unique_ptr<NativeFile> file) : file_(std::move(file)) {}

    NTSTATUS ReadAt(void* buffer, ULONG length, LONGLONG offset, ULONG* transferred) override
    {
        return file_->Read(buffer, length, offset, transferred);
    }
    NTSTATUS WriteAt(const void* buffer, ULONG length, LONGLONG offset, ULONG* transferred) override
    {
        return file_->Write(buffer, length, offset, transferred);
    }
    NTSTATUS QuerySize(LONGLONG* size) override { return file_->QuerySize(size); }

    // Growing a file that is not sparse reserves the new space, as Windows does;
    // a sparse file grows by a hole.
    NTSTATUS SetSize(LONGLONG size) override;
    // FSCTL_SET_SPARSE and FSCTL_SET_ZERO_DATA; any other code is an invalid request.
    NTSTATUS DeviceControl(ULONG code, const void* in, ULONG inLength, void* out, ULONG outLength,
                           ULONG* returned) override;

    NativeFile& File() { return *file_; }

private:
    NTSTATUS SetSparse(const void* in, ULONG inLength);
    NTSTATUS SetZeroData(const void* in, ULONG inLength);
    // Marked sparse on this handle, or holding holes already (a file made sparse
    // before keeps its holes; Linux keeps no sparse mark of its own).
    bool IsSparse() const;
    NTSTATUS ZeroRange(LONGLONG start, LONGLONG end);

    std::unique_ptr<NativeFile> file_;
    std::atomic<bool> sparseMarked_{false};
};

}  // namespace platform
