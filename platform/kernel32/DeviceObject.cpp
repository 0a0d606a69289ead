// A user-mode handle to an object of the session host: the host's handle number, with
// reads, writes and device controls sent to the host as requests, which it turns into
// IRPs. Transfers go through the connection's shared area, or in the messages where no
// area can be had.
#include "platform/kernel32/DeviceObject.h"

#include "platform/host/HostClient.h"
#include "platform/ntdll/StreamingCopy.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

constexpr ULONG kLargestTransfer = host::kTransferDataSize;  // one request moves at most this much

}  // namespace

DeviceObject::~DeviceObject()
{
    host::PayloadWriter request;
    request.U64(hostHandle_);
    host::Reply reply;
    host::Transact(host::MessageType::Close, request, &reply, host::StartPolicy::OnlyIfRunning);
}

namespace {

// A failed exchange with the host: a host that went away is a disconnection.
NTSTATUS TransportStatus(NTSTATUS status)
{
    return status == STATUS_CONNECTION_REFUSED ? STATUS_PORT_DISCONNECTED : status;
}

// The end of either path: a count beyond what was asked for is a broken answer; a read's
// bytes are handed over.
NTSTATUS TakeTransferred(bool writing, char* buffer, ULONG length, const uint8_t* data,
                         uint64_t information, NTSTATUS status, ULONG* done)
{
    if (information > length)
        return STATUS_INVALID_PARAMETER;
    if (!writing && information)
        memcpy(buffer, data, static_cast<size_t>(information));
    *done = static_cast<ULONG>(information);
    return status;
}

// One chunk through the connection's shared area. *done receives the bytes moved.
NTSTATUS TransferThroughArea(uint8_t* area, uint64_t handle, bool writing, char* buffer,
                             ULONG length, LONGLONG offset, ULONG* done)
{
    if (writing)
        platform::StreamingCopy(area, buffer, length);  // the host reads it next
    NTSTATUS status;
    uint64_t information = 0;
    NTSTATUS transport = host::TransactShared(writing, handle, static_cast<uint64_t>(offset),
                                              length, &status, &information);
    if (!NT_SUCCESS(transport))
        return TransportStatus(transport);
    return TakeTransferred(writing, buffer, length, area, information, status, done);
}

// One chunk in the messages themselves, where no shared area can be had.
NTSTATUS TransferInMessages(uint64_t handle, bool writing, char* buffer, ULONG length,
                            LONGLONG offset, ULONG* done)
{
    host::PayloadWriter request;
    request.U64(handle).U64(static_cast<uint64_t>(offset)).U32(length);
    host::Reply reply;
    NTSTATUS status = writing
                          ? host::TransactWithTail(host::MessageType::Write, request, buffer,
                                                   length, &reply, host::StartPolicy::OnlyIfRunning)
                          : host::Transact(host::MessageType::Read, request, &reply,
                                           host::StartPolicy::OnlyIfRunning);
    if (!NT_SUCCESS(status))
        return TransportStatus(status);
    host::PayloadReader reader = reply.Body();
    uint64_t information = reply.information;
    const uint8_t* data = nullptr;
    if (!writing) {
        uint32_t got = 0;
        reader.Bytes(&data, &got);
        if (got != information)
            return STATUS_INVALID_PARAMETER;
    }
    if (!reader.Ok())
        return STATUS_INVALID_PARAMETER;
    return TakeTransferred(writing, buffer, length, data, information, reply.status, done);
}

NTSTATUS TransferChunk(uint64_t handle, bool writing, char* buffer, ULONG length, LONGLONG offset,
                       ULONG* done)
{
    *done = 0;
    if (uint8_t* area = host::TransferArea())
        return TransferThroughArea(area, handle, writing, buffer, length, offset, done);
    return TransferInMessages(handle, writing, buffer, length, offset, done);
}

// Moves length bytes in chunks of at most one message's worth, stopping at a short one.
NTSTATUS TransferAll(uint64_t handle, bool writing, char* buffer, ULONG length, LONGLONG offset,
                     ULONG* transferred)
{
    *transferred = 0;
    do {
        ULONG chunk = std::min(length - *transferred, kLargestTransfer);
        ULONG done = 0;
        NTSTATUS status = TransferChunk(handle, writing, buffer + *transferred, chunk,
                                        offset + *transferred, &done);
        *transferred += done;
        if (!NT_SUCCESS(status))
            return status;
        if (done < chunk)
            break;
    } while (*transferred < length);
    return STATUS_SUCCESS;
}

}  // namespace

NTSTATUS DeviceObject::ReadAt(void* buffer, ULONG length, LONGLONG offset, ULONG* transferred)
{
    return TransferAll(hostHandle_, false, static_cast<char*>(buffer), length, offset, transferred);
}

NTSTATUS DeviceObject::WriteAt(const void* buffer, ULONG length, LONGLONG offset,
                               ULONG* transferred)
{
    return TransferAll(hostHandle_, true, const_cast<char*>(static_cast<const char*>(buffer)),
                       length, offset, transferred);
}

NTSTATUS DeviceObject::QuerySize(LONGLONG*)
{
    return STATUS_INVALID_DEVICE_REQUEST;
}

NTSTATUS DeviceObject::DeviceControl(ULONG code, const void* in, ULONG inLength, void* out,
                                     ULONG outLength, ULONG* returned)
{
    *returned = 0;
    host::PayloadWriter request;
    request.U64(hostHandle_).U32(code).Bytes(in, in ? inLength : 0).U32(outLength);
    host::Reply reply;
    NTSTATUS status = host::Transact(host::MessageType::DeviceControl, request, &reply,
                                     host::StartPolicy::OnlyIfRunning);
    if (!NT_SUCCESS(status))
        return TransportStatus(status);
    host::PayloadReader reader = reply.Body();
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    reader.Bytes(&data, &length);
    if (!reader.Ok() || length > outLength || (length && !out))
        return STATUS_INVALID_PARAMETER;
    if (length)
        memcpy(out, data, length);
    *returned = static_cast<ULONG>(reply.information);
    return reply.status;
}

}  // namespace platform
