// DeviceIoControl on any handle that does input and output and SetEndOfFile, with their
// fault switches, and the allocated size of a file (GetCompressedFileSizeA).
#include "platform/kernel32/DeviceObject.h"
#include "platform/kernel32/FaultSwitches.h"
#include "platform/kernel32/FileObject.h"
#include "platform/kernel32/LastError.h"
#include "platform/ntdll/DosPath.h"

#include <sys/stat.h>

using namespace platform;

namespace {

std::shared_ptr<IoObject> LookupIoObject(HANDLE handle)
{
    std::shared_ptr<IoObject> object = LookupHandleAs<IoObject>(handle);
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

// The fault switch a device control consumes: any control on a drive, the sparse-file
// controls on a file.
faults::Fault ControlFault(const IoObject& object, DWORD code)
{
    if (dynamic_cast<const DeviceObject*>(&object))
        return faults::Fault::DriveControl;
    if (code == FSCTL_SET_SPARSE)
        return faults::Fault::SetSparse;
    if (code == FSCTL_SET_ZERO_DATA)
        return faults::Fault::SetZeroData;
    return faults::Fault::Count;
}

// Opens the file for its attributes only, as Windows does for a query by name: every
// share mode of other holders allows that.
NTSTATUS OpenForAttributes(LPCSTR path, std::unique_ptr<NativeFile>* file)
{
    TranslatedPath translated;
    NTSTATUS status = TranslateDosPath(path, &translated);
    if (!NT_SUCCESS(status))
        return status;
    if (translated.kind != PathKind::File)
        return STATUS_INVALID_PARAMETER;
    NativeOpenRequest request;
    request.unixPath = translated.unixPath;
    request.desiredAccess = FILE_READ_ATTRIBUTES;
    request.shareAccess = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    request.disposition = FILE_OPEN;
    ULONG_PTR information = 0;
    return NativeFile::Open(request, file, &information);
}

}  // namespace

BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer,
                            DWORD nInBufferSize, LPVOID lpOutBuffer, DWORD nOutBufferSize,
                            LPDWORD lpBytesReturned, LPOVERLAPPED lpOverlapped)
{
    if (!lpBytesReturned && !lpOverlapped) {
        // Windows writes the byte count through this pointer on a synchronous call.
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<IoObject> object = LookupIoObject(hDevice);
    if (!object)
        return FALSE;
    if (faults::FailCall(ControlFault(*object, dwIoControlCode))) {
        if (lpBytesReturned)
            *lpBytesReturned = 0;
        return FALSE;
    }
    ULONG returned = 0;
    NTSTATUS status = object->DeviceControl(dwIoControlCode, lpInBuffer, nInBufferSize, lpOutBuffer,
                                            nOutBufferSize, &returned);
    if (lpBytesReturned)
        *lpBytesReturned = returned;
    if (lpOverlapped) {
        lpOverlapped->Internal = static_cast<ULONG_PTR>(static_cast<ULONG>(status));
        lpOverlapped->InternalHigh = returned;
    }
    if (!NT_SUCCESS(status) || status == STATUS_BUFFER_OVERFLOW) {
        SetLastNtError(status);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI SetEndOfFile(HANDLE hFile)
{
    std::shared_ptr<IoObject> object = LookupIoObject(hFile);
    if (!object || faults::FailCall(faults::Fault::SetEndOfFile))
        return FALSE;
    std::lock_guard<std::mutex> guard(object->positionLock);
    NTSTATUS status = object->SetSize(object->position);
    if (!NT_SUCCESS(status)) {
        SetLastNtError(status);
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI GetCompressedFileSizeA(LPCSTR lpFileName, LPDWORD lpFileSizeHigh)
{
    std::unique_ptr<NativeFile> file;
    NTSTATUS status = OpenForAttributes(lpFileName, &file);
    struct stat info;
    if (NT_SUCCESS(status) && fstat(file->Descriptor(), &info) != 0)
        status = STATUS_UNSUCCESSFUL;
    if (!NT_SUCCESS(status)) {
        SetLastNtError(status);
        return INVALID_FILE_SIZE;
    }
    ULONGLONG allocated = S_ISREG(info.st_mode) ? static_cast<ULONGLONG>(info.st_blocks) * 512 : 0;
    if (lpFileSizeHigh)
        *lpFileSizeHigh = static_cast<DWORD>(allocated >> 32);
    DWORD low = static_cast<DWORD>(allocated);
    SetLastError(NO_ERROR);  // lets the caller tell a size of 0xFFFFFFFF from a failure
    return low;
}
