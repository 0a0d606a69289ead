// A kernel32 handle to a regular file or folder: the native file and the handle's
// file position.
#pragma once

#include "kernel32/HandleTable.h"
#include "ntdll/NativeFile.h"

namespace platform {

class FileObject : public IoObject {
public:
    explicit FileObject(std::unique_ptr<NativeFile> file) : file_(std::move(file)) {}

    NTSTATUS ReadAt(void* buffer, ULONG length, LONGLONG offset, ULONG* transferred) override
    {
        return file_->Read(buffer, length, offset, transferred);
    }
    NTSTATUS WriteAt(const void* buffer, ULONG length, LONGLONG offset,
                     ULONG* transferred) override
    {
        return file_->Write(buffer, length, offset, transferred);
    }
    NTSTATUS QuerySize(LONGLONG* size) override { return file_->QuerySize(size); }

    NativeFile& File() { return *file_; }

private:
    std::unique_ptr<NativeFile> file_;
};

} // namespace platform
