// The kernel's file calls over the native file layer, so kernel opens and user-mode
// opens share one set of share modes. Transfers are synchronous. A kernel caller's
// buffer need not be sector-aligned on an unbuffered handle (only offset and length
// are), so such a transfer passes through an aligned buffer of the stand-in's own.
#include <ntddk.h>

#include "platform/ntdll/DosPath.h"
#include "platform/ntdll/NativeFile.h"
#include "platform/ntoskrnl/FaultInjection.h"
#include "platform/ntoskrnl/ObjectManager.h"
#include "platform/ntoskrnl/ObjectNamespace.h"

#include <cstdlib>
#include <memory>
#include <new>

using namespace platform;
using namespace platform::kernel;

namespace {

struct KernelFile {
    NativeFile* file;
    LONGLONG position;
};

void DestroyKernelFile(void* body)
{
    delete static_cast<KernelFile*>(body)->file;
}

NTSTATUS ReferenceFile(HANDLE handle, void** body)
{
    NTSTATUS status = ReferenceByHandle(handle, FileType, body);
    if (NT_SUCCESS(status) && HeaderOf(*body)->kind != ObjectKind::File) {
        DereferenceObject(*body);
        return STATUS_OBJECT_TYPE_MISMATCH;
    }
    return status;
}

bool NeedsAlignedCopy(const KernelFile* file, const void* buffer)
{
    return file->file->NoBuffering() && reinterpret_cast<ULONG_PTR>(buffer) % kFileSectorSize;
}

NTSTATUS Transfer(HANDLE handle, PIO_STATUS_BLOCK iosb, PVOID buffer, ULONG length,
                  PLARGE_INTEGER byteOffset, bool write)
{
    iosb->Status = STATUS_SUCCESS;
    iosb->Information = 0;
    void* body;
    NTSTATUS status = ReferenceFile(handle, &body);
    if (!NT_SUCCESS(status))
        return status;
    auto* file = static_cast<KernelFile*>(body);
    LONGLONG offset = byteOffset ? byteOffset->QuadPart : file->position;
    void* staging = buffer;
    if (NeedsAlignedCopy(file, buffer) && length) {
        staging =
            aligned_alloc(kFileSectorSize, (length + kFileSectorSize - 1) & ~(kFileSectorSize - 1));
        if (!staging) {
            DereferenceObject(body);
            return STATUS_INSUFFICIENT_RESOURCES;
        }
        if (write)
            memcpy(staging, buffer, length);
    }
    ULONG transferred = 0;
    status = write ? file->file->Write(staging, length, offset, &transferred)
                   : file->file->Read(staging, length, offset, &transferred);
    if (staging != buffer) {
        if (!write)
            memcpy(buffer, staging, transferred);
        free(staging);
    }
    // A refused transfer leaves the file position where it was, as Windows does.
    if (NT_SUCCESS(status) || transferred != 0)
        file->position = offset + transferred;
    DereferenceObject(body);
    iosb->Status = status;
    iosb->Information = transferred;
    return status;
}

}  // namespace

extern "C" {

NTSTATUS NTAPI ZwCreateFile(PHANDLE FileHandle, ACCESS_MASK DesiredAccess,
                            POBJECT_ATTRIBUTES ObjectAttributes, PIO_STATUS_BLOCK IoStatusBlock,
                            PLARGE_INTEGER AllocationSize, ULONG FileAttributes, ULONG ShareAccess,
                            ULONG CreateDisposition, ULONG CreateOptions, PVOID EaBuffer,
                            ULONG EaLength)
{
    (void)AllocationSize;
    *FileHandle = nullptr;
    if (!ObjectAttributes || !ObjectAttributes->ObjectName || ObjectAttributes->RootDirectory ||
        (EaBuffer && EaLength))
        return STATUS_INVALID_PARAMETER;
    std::string name = ToUtf8(ToU16(ObjectAttributes->ObjectName));
    TranslatedPath path;
    NTSTATUS status =
        name.empty() ? STATUS_OBJECT_NAME_INVALID : TranslateNtPath(name.c_str(), &path);
    if (NT_SUCCESS(status) && path.kind != PathKind::File)
        status = NameExists(FromUtf8(path.deviceName)) ? STATUS_NOT_SUPPORTED
                                                       : STATUS_OBJECT_PATH_NOT_FOUND;
    if (!NT_SUCCESS(status)) {
        IoStatusBlock->Status = status;
        IoStatusBlock->Information = 0;
        return status;
    }
    NativeOpenRequest request;
    request.unixPath = path.unixPath;
    request.desiredAccess = DesiredAccess;
    request.fileAttributes = FileAttributes;
    request.shareAccess = ShareAccess;
    request.disposition = CreateDisposition;
    request.createOptions = CreateOptions;
    std::unique_ptr<NativeFile> file;
    ULONG_PTR information = 0;
    status = NativeFile::Open(request, &file, &information);
    IoStatusBlock->Status = status;
    IoStatusBlock->Information = information;
    if (!NT_SUCCESS(status))
        return status;
    void* body = CreateObject(ObjectKind::File, FileType, sizeof(KernelFile), DestroyKernelFile);
    if (!body)
        return IoStatusBlock->Status = STATUS_INSUFFICIENT_RESOURCES;
    static_cast<KernelFile*>(body)->file = file.release();
    *FileHandle = InsertHandle(body);
    DereferenceObject(body);
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI ZwReadFile(HANDLE FileHandle, HANDLE Event, PIO_APC_ROUTINE ApcRoutine,
                          PVOID ApcContext, PIO_STATUS_BLOCK IoStatusBlock, PVOID Buffer,
                          ULONG Length, PLARGE_INTEGER ByteOffset, PULONG Key)
{
    (void)Event;
    (void)ApcRoutine;
    (void)ApcContext;
    (void)Key;
    return Transfer(FileHandle, IoStatusBlock, Buffer, Length, ByteOffset, false);
}

NTSTATUS NTAPI ZwWriteFile(HANDLE FileHandle, HANDLE Event, PIO_APC_ROUTINE ApcRoutine,
                           PVOID ApcContext, PIO_STATUS_BLOCK IoStatusBlock, PVOID Buffer,
                           ULONG Length, PLARGE_INTEGER ByteOffset, PULONG Key)
{
    (void)Event;
    (void)ApcRoutine;
    (void)ApcContext;
    (void)Key;
    return Transfer(FileHandle, IoStatusBlock, Buffer, Length, ByteOffset, true);
}

NTSTATUS NTAPI ZwQueryInformationFile(HANDLE FileHandle, PIO_STATUS_BLOCK IoStatusBlock,
                                      PVOID FileInformation, ULONG Length,
                                      FILE_INFORMATION_CLASS FileInformationClass)
{
    IoStatusBlock->Status = STATUS_SUCCESS;
    IoStatusBlock->Information = 0;
    void* body;
    NTSTATUS status = ReferenceFile(FileHandle, &body);
    if (!NT_SUCCESS(status))
        return status;
    auto* file = static_cast<KernelFile*>(body);
    if (ShouldFail(Fault::QueryFile)) {
        status = STATUS_INVALID_DEVICE_REQUEST;
    } else if (FileInformationClass == FileAlignmentInformation) {
        if (Length < sizeof(FILE_ALIGNMENT_INFORMATION)) {
            status = STATUS_INFO_LENGTH_MISMATCH;
        } else {
            static_cast<PFILE_ALIGNMENT_INFORMATION>(FileInformation)->AlignmentRequirement =
                file->file->AlignmentRequirement();
            IoStatusBlock->Information = sizeof(FILE_ALIGNMENT_INFORMATION);
        }
    } else if (FileInformationClass == FileStandardInformation) {
        LONGLONG size = 0;
        if (Length < sizeof(FILE_STANDARD_INFORMATION)) {
            status = STATUS_INFO_LENGTH_MISMATCH;
        } else if (NT_SUCCESS(status = file->file->QuerySize(&size))) {
            auto* info = static_cast<PFILE_STANDARD_INFORMATION>(FileInformation);
            RtlZeroMemory(info, sizeof(*info));
            info->EndOfFile.QuadPart = size;
            info->AllocationSize.QuadPart = (size + 4095) & ~LONGLONG(4095);
            info->NumberOfLinks = 1;
            info->Directory = file->file->IsDirectory();
            IoStatusBlock->Information = sizeof(FILE_STANDARD_INFORMATION);
        }
    } else {
        status = STATUS_INVALID_INFO_CLASS;
    }
    DereferenceObject(body);
    IoStatusBlock->Status = status;
    return status;
}

}  // extern "C"
