// Driver loading and device handles over the kernel stand-in's I/O manager.
#include "platform/host/KernelBridge.h"

#include <ntddk.h>

#include "platform/ntoskrnl/DriverLoader.h"
#include "platform/ntoskrnl/IoManager.h"
#include "platform/ntoskrnl/Security.h"

#include <string>

namespace host {
namespace {

std::u16string Widen(const std::string& text)
{
    std::u16string wide;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t code = c;
        size_t length = 1;
        if (c >= 0xF0 && i + 3 < text.size()) {
            code = ((c & 0x07) << 18) | ((text[i + 1] & 0x3F) << 12) | ((text[i + 2] & 0x3F) << 6) |
                   (text[i + 3] & 0x3F);
            length = 4;
        } else if (c >= 0xE0 && i + 2 < text.size()) {
            code = ((c & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F);
            length = 3;
        } else if (c >= 0xC0 && i + 1 < text.size()) {
            code = ((c & 0x1F) << 6) | (text[i + 1] & 0x3F);
            length = 2;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            wide.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            wide.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            wide.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return wide;
}

// The connection thread acts as the client for the length of one request.
class Impersonation {
public:
    explicit Impersonation(PACCESS_TOKEN token)
    {
        PsImpersonateClient(PsGetCurrentThread(), token, FALSE, FALSE, SecurityImpersonation);
    }
    ~Impersonation() { PsRevertToSelf(); }
    Impersonation(const Impersonation&) = delete;
    Impersonation& operator=(const Impersonation&) = delete;
};

ACCESS_MASK GrantedFileAccess(DWORD desired)
{
    ACCESS_MASK granted = desired & 0xFFFF;
    if (desired & (GENERIC_READ | GENERIC_ALL))
        granted |= FILE_READ_DATA | FILE_READ_ATTRIBUTES;
    if (desired & (GENERIC_WRITE | GENERIC_ALL))
        granted |= FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_ATTRIBUTES;
    return granted;
}

// Waits for a request the driver may have queued.
NTSTATUS CallAndWait(PDEVICE_OBJECT device, PIRP irp, KEVENT* event, IO_STATUS_BLOCK* status)
{
    NTSTATUS result = IoCallDriver(device, irp);
    if (result == STATUS_PENDING) {
        KeWaitForSingleObject(event, Executive, KernelMode, FALSE, nullptr);
        result = status->Status;
    }
    return result;
}

class DeviceHandle : public OpenObject {
public:
    DeviceHandle(PFILE_OBJECT file, ACCESS_MASK granted, PACCESS_TOKEN token)
        : file_(file), granted_(granted), token_(token)
    {
    }

    ~DeviceHandle() override
    {
        Impersonation acting(token_);
        platform::kernel::CloseDeviceFile(file_);
        PsDereferenceImpersonationToken(token_);
    }

    NTSTATUS Read(void* buffer, ULONG length, LONGLONG offset, ULONG_PTR* information) override
    {
        if (!(granted_ & FILE_READ_DATA))
            return STATUS_ACCESS_DENIED;
        return Transfer(IRP_MJ_READ, buffer, length, offset, information);
    }

    NTSTATUS Write(const void* buffer, ULONG length, LONGLONG offset,
                   ULONG_PTR* information) override
    {
        if (!(granted_ & FILE_WRITE_DATA))
            return STATUS_ACCESS_DENIED;
        return Transfer(IRP_MJ_WRITE, const_cast<void*>(buffer), length, offset, information);
    }

    NTSTATUS Control(ULONG code, const void* in, ULONG inLength, void* out, ULONG outLength,
                     ULONG_PTR* information) override
    {
        *information = 0;
        ULONG access = (code >> 14) & 3;
        if (((access & FILE_READ_ACCESS) && !(granted_ & FILE_READ_DATA)) ||
            ((access & FILE_WRITE_ACCESS) && !(granted_ & FILE_WRITE_DATA)))
            return STATUS_ACCESS_DENIED;
        KEVENT event;
        KeInitializeEvent(&event, NotificationEvent, FALSE);
        IO_STATUS_BLOCK status{};
        Impersonation acting(token_);
        PIRP irp = IoBuildDeviceIoControlRequest(code, file_->DeviceObject, const_cast<void*>(in),
                                                 in ? inLength : 0, out, outLength, FALSE, &event,
                                                 &status);
        if (!irp)
            return STATUS_INSUFFICIENT_RESOURCES;
        IoGetNextIrpStackLocation(irp)->FileObject = file_;
        NTSTATUS result = CallAndWait(file_->DeviceObject, irp, &event, &status);
        *information = status.Information;
        return result;
    }

private:
    NTSTATUS Transfer(UCHAR major, void* buffer, ULONG length, LONGLONG offset,
                      ULONG_PTR* information)
    {
        *information = 0;
        KEVENT event;
        KeInitializeEvent(&event, NotificationEvent, FALSE);
        IO_STATUS_BLOCK status{};
        LARGE_INTEGER start;
        start.QuadPart = offset;
        Impersonation acting(token_);
        PIRP irp = IoBuildSynchronousFsdRequest(major, file_->DeviceObject, buffer, length, &start,
                                                &event, &status);
        if (!irp)
            return STATUS_INSUFFICIENT_RESOURCES;
        IoGetNextIrpStackLocation(irp)->FileObject = file_;
        NTSTATUS result = CallAndWait(file_->DeviceObject, irp, &event, &status);
        *information = status.Information;
        return result;
    }

    PFILE_OBJECT file_;
    ACCESS_MASK granted_;
    PACCESS_TOKEN token_;  // the client's identity, one reference held
};

}  // namespace

NTSTATUS KernelDriverHost::Load(const std::string& unixPath, const std::string& serviceName,
                                void** driver)
{
    std::u16string registryPath =
        u"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\" + Widen(serviceName);
    PDRIVER_OBJECT loaded = nullptr;
    NTSTATUS status = platform::kernel::LoadDriver(unixPath, registryPath, &loaded);
    *driver = loaded;
    return status;
}

NTSTATUS KernelDriverHost::Unload(void* driver)
{
    return platform::kernel::UnloadDriver(static_cast<PDRIVER_OBJECT>(driver));
}

Opener KernelDeviceOpener()
{
    return [](const PeerIdentity& peer, const OpenRequest& request,
              std::unique_ptr<OpenObject>* object, ULONG_PTR* information) {
        *information = 0;
        PACCESS_TOKEN token = platform::kernel::CreateUserToken(peer.uid, peer.gid, peer.groups);
        PFILE_OBJECT file = nullptr;
        NTSTATUS status;
        {
            Impersonation acting(token);
            status = platform::kernel::OpenDeviceObject(Widen(request.name), &file);
        }
        if (!NT_SUCCESS(status)) {
            PsDereferenceImpersonationToken(token);
            return status;
        }
        *information = FILE_OPENED;
        *object =
            std::make_unique<DeviceHandle>(file, GrantedFileAccess(request.desiredAccess), token);
        return STATUS_SUCCESS;
    };
}

}  // namespace host
