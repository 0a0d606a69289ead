// Opening names of the kernel's namespace ("\??\E:", "\Device\X") from user mode: the
// object lives in the session host and the handle is a DeviceObject carrying the host's
// handle number. A drive letter of the prefix's drive map opens its folder, as a volume
// of this machine.
#include "platform/kernel32/DeviceFiles.h"

#include "platform/host/HostClient.h"
#include "platform/kernel32/DeviceObject.h"
#include "platform/kernel32/FileObject.h"
#include "platform/kernel32/LastError.h"
#include "platform/ntdll/DriveMap.h"

#include <cctype>

namespace platform {
namespace {

// "\??\X:" for a letter of the drive map: a handle to its folder.
HANDLE OpenMappedDrive(const std::string& deviceName, DWORD desiredAccess, DWORD shareMode)
{
    NativeOpenRequest request;
    request.unixPath = DriveFolder(deviceName[4]);
    request.desiredAccess = desiredAccess & ~(GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA);
    request.shareAccess = shareMode;
    request.disposition = FILE_OPEN;
    request.createOptions = FILE_DIRECTORY_FILE;
    std::unique_ptr<NativeFile> file;
    ULONG_PTR information = 0;
    NTSTATUS status = NativeFile::Open(request, &file, &information);
    if (!NT_SUCCESS(status)) {
        SetLastNtError(status);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    return InsertHandle(std::make_shared<FileObject>(std::move(file)));
}

bool IsMappedDriveName(const std::string& name)
{
    return name.size() == 6 && name.compare(0, 4, "\\??\\") == 0 &&
           isalpha(static_cast<unsigned char>(name[4])) && name[5] == ':' &&
           !DriveFolder(name[4]).empty();
}

}  // namespace

HANDLE OpenDeviceFile(const std::string& deviceName, DWORD desiredAccess, DWORD shareMode,
                      DWORD creationDisposition, DWORD flagsAndAttributes)
{
    host::PayloadWriter request;
    request.String(deviceName)
        .U32(desiredAccess)
        .U32(shareMode)
        .U32(creationDisposition)
        .U32(flagsAndAttributes);
    host::Reply reply;
    NTSTATUS status = host::Transact(host::MessageType::Open, request, &reply);
    if (NT_SUCCESS(status)) {
        status = reply.status;
        if (NT_SUCCESS(status)) {
            host::PayloadReader reader = reply.Body();
            uint64_t handle = reader.U64();
            if (reader.Ok()) {
                SetLastError(ERROR_SUCCESS);
                return InsertHandle(std::make_shared<DeviceObject>(handle));
            }
            status = STATUS_INVALID_PARAMETER;
        }
    }
    if ((status == STATUS_OBJECT_NAME_NOT_FOUND || status == STATUS_CONNECTION_REFUSED) &&
        IsMappedDriveName(deviceName))
        return OpenMappedDrive(deviceName, desiredAccess, shareMode);
    SetLastNtError(status == STATUS_CONNECTION_REFUSED ? STATUS_OBJECT_NAME_NOT_FOUND : status);
    return INVALID_HANDLE_VALUE;
}

}  // namespace platform
