// Fuzzes the session host's request handling: any message type with any payload, in
// any order, against the DOS device table, the I/O service and the kernel's namespace
// of one host. Names reach the DOS links and the kernel's name walk as they are, with
// a device, a folder and links of every kind (relative, looping, growing) in the
// namespace. No request may crash or hang the host or read beyond its payload, every
// reply starts with the reply header as the client reads it, and the bytes a read or a
// control returns are no more than its information says.
#include "platform/host/DosDeviceService.h"
#include "platform/host/HostClient.h"
#include "platform/host/HostServer.h"
#include "platform/host/IoService.h"
#include "platform/host/KernelBridge.h"
#include "platform/host/RawVolume.h"

#include <ntddk.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr pid_t kClient = 1000;

// The device's driver completes every request at once, with nothing transferred.
NTSTATUS CompleteAtOnce(PDEVICE_OBJECT, PIRP irp)
{
    irp->IoStatus.Status = STATUS_SUCCESS;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return STATUS_SUCCESS;
}

void CreateLink(const char16_t* name, const std::u16string& target)
{
    UNICODE_STRING linkName, targetName;
    RtlInitUnicodeString(&linkName, name);
    targetName.Buffer = const_cast<PWSTR>(reinterpret_cast<const WCHAR*>(target.c_str()));
    targetName.Length = static_cast<USHORT>(target.size() * sizeof(WCHAR));
    targetName.MaximumLength = targetName.Length;
    if (!NT_SUCCESS(IoCreateSymbolicLink(&linkName, &targetName)))
        abort();
}

// The kernel's namespace, made once: \Device\Fuzz\Disk0 and links in \?? to it and to
// names that must fail.
void MakeNamespace()
{
    static DRIVER_OBJECT driver{};
    for (PDRIVER_DISPATCH& dispatch : driver.MajorFunction)
        dispatch = CompleteAtOnce;
    UNICODE_STRING folderName, deviceName;
    RtlInitUnicodeString(&folderName, u"\\Device\\Fuzz");
    RtlInitUnicodeString(&deviceName, u"\\Device\\Fuzz\\Disk0");
    OBJECT_ATTRIBUTES folder;
    InitializeObjectAttributes(&folder, &folderName, OBJ_PERMANENT, nullptr, nullptr);
    HANDLE handle;
    PDEVICE_OBJECT device;
    if (!NT_SUCCESS(ZwCreateDirectoryObject(&handle, DIRECTORY_ALL_ACCESS, &folder)) ||
        !NT_SUCCESS(IoCreateDevice(&driver, 0, &deviceName, FILE_DEVICE_DISK, 0, FALSE, &device)))
        abort();
    ZwClose(handle);
    device->Flags &= ~DO_DEVICE_INITIALIZING;
    CreateLink(u"\\??\\F:", u"\\Device\\Fuzz\\Disk0");
    CreateLink(u"\\??\\D:", u"\\Device\\Fuzz");
    CreateLink(u"\\??\\R:", u"Foo");
    CreateLink(u"\\??\\T:", u"\\Device\\Fuzz\\");
    CreateLink(u"\\??\\L:", u"\\??\\L:");
    CreateLink(u"\\??\\G:", u"\\??\\G:\\x");
    CreateLink(u"\\??\\P:", u"\\??\\Q:");
    CreateLink(u"\\??\\Q:", u"\\??\\P:");
}

// One host per input, so that each input runs alike: its links and handles go with it.
struct Host {
    host::HostServer server;
    host::DosDeviceTable dosDevices;
    host::IoService io{dosDevices};
    Host()
    {
        host::RegisterDosDeviceService(server, dosDevices);
        io.SetOpener(host::RawVolumeOpener(host::KernelDeviceOpener()));
        io.Register(server);
    }
};

// The handle of the input's index-th open (the I/O service numbers them 4, 8, ...).
uint64_t HandleAt(uint8_t index)
{
    return 4 + 4 * uint64_t(index % 8);
}

std::string Text(const uint8_t* data, size_t length)
{
    return std::string(reinterpret_cast<const char*>(data), length);
}

// Fills in the fields of a well-formed message of the type from the record's bytes;
// false for a type that has no such form.
bool BuildFields(host::MessageType type, const uint8_t* data, size_t length,
                 host::PayloadWriter* fields)
{
    using host::MessageType;
    uint8_t first = length > 0 ? data[0] : 0;
    const uint8_t* rest = length > 0 ? data + 1 : data;
    size_t restLength = length > 0 ? length - 1 : 0;
    switch (type) {
    case MessageType::Open:
        fields->String(Text(data, length))
            .U32(GENERIC_READ | GENERIC_WRITE)
            .U32(FILE_SHARE_READ | FILE_SHARE_WRITE)
            .U32(OPEN_EXISTING)
            .U32(0);
        return true;
    case MessageType::DefineDosDevice: {
        const void* split = memchr(rest, 0, restLength);
        size_t nameLength = split ? static_cast<const uint8_t*>(split) - rest : restLength;
        size_t targetAt = split ? nameLength + 1 : restLength;
        fields->U32(first & 7)
            .String(Text(rest, nameLength))
            .String(Text(rest + targetAt, restLength - targetAt));
        return true;
    }
    case MessageType::QueryDosDevice: fields->String(Text(data, length)); return true;
    case MessageType::Close: fields->U64(HandleAt(first)); return true;
    case MessageType::Read:
        fields->U64(HandleAt(first)).U64(0).U32(restLength > 0 ? rest[0] * 512u : 512u);
        return true;
    case MessageType::Write:
        fields->U64(HandleAt(first)).U64(0).Bytes(rest, static_cast<uint32_t>(restLength));
        return true;
    case MessageType::DeviceControl: {
        uint32_t code = 0;
        memcpy(&code, rest, std::min<size_t>(restLength, 4));
        size_t inAt = std::min<size_t>(restLength, 4);
        fields->U64(HandleAt(first))
            .U32(code)
            .Bytes(rest + inAt, static_cast<uint32_t>(restLength - inAt))
            .U32(512);
        return true;
    }
    default: return false;
    }
}

// The reply as a client reads it: its header, and for a read or a control that returns
// bytes, one byte field of at most (for a read: exactly) the information's count.
bool WellFormed(uint16_t type, const host::Buffer& payload)
{
    host::Reply reply;
    if (!host::ReadReply(payload, &reply))
        return false;
    auto message = static_cast<host::MessageType>(type);
    if (message != host::MessageType::Read && message != host::MessageType::DeviceControl)
        return true;
    host::PayloadReader body = reply.Body();
    if (body.Ok())
        return true;  // no fields: refused before the object was reached
    const uint8_t* data;
    uint32_t length;
    body.Bytes(&data, &length);
    if (!body.Ok())
        return false;
    return message == host::MessageType::Read ? length == reply.information
                                              : length <= reply.information;
}

}  // namespace

// The input is a series of records: a type byte, a length byte (255: the rest of the
// input), then that many bytes. A type below 0x80 is sent with the bytes as its payload;
// with 0x80 set, the bytes fill in the fields of a well-formed message of the type
// below it (an Open's whole bytes are its name; a DefineDosDevice's are the flags, then
// the name and the target apart at a zero byte; handles are picked by index).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool made = (MakeNamespace(), true);
    (void)made;
    Host instance;
    size_t at = 0;
    while (at + 2 <= size) {
        uint8_t type = data[at];
        size_t length = data[at + 1] == 255 ? size - at - 2 : data[at + 1];
        at += 2;
        length = std::min(length, size - at);
        host::Message request;
        request.type = type & 0x7F;
        host::PayloadWriter fields;
        if ((type & 0x80) &&
            BuildFields(static_cast<host::MessageType>(type & 0x7F), data + at, length, &fields))
            request.payload = fields.Data();
        else
            request.payload.assign(data + at, data + at + length);
        at += length;
        host::PeerIdentity peer{kClient, 0, 0, {}, nullptr, nullptr, 0};
        host::PayloadWriter reply;
        instance.server.Handle(peer, request, reply);
        if (!WellFormed(request.type, reply.Data()))
            __builtin_trap();
    }
    return 0;
}
