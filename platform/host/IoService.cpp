// Decodes the I/O requests, keeps the handle tables and hands the work to the objects.
#include "platform/host/IoService.h"

#include "platform/ntdll/StreamingCopy.h"

#include <algorithm>
#include <sys/mman.h>
#include <cstring>
#include <vector>

namespace host {
namespace {

// A write from the shared area reaches the disk in as many segments as the area has
// pages; copied first into a buffer of whole 2 MiB pages (one per connection thread,
// kept), the disk takes it in one.
class StagingArea {
public:
    static constexpr size_t kHugePage = 2u << 20;

    StagingArea()
    {
        span_ = kTransferAreaSize + kHugePage;
        raw_ = mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw_ == MAP_FAILED) {
            raw_ = nullptr;
            return;
        }
        uintptr_t aligned =
            (reinterpret_cast<uintptr_t>(raw_) + kHugePage - 1) / kHugePage * kHugePage;
        madvise(reinterpret_cast<void*>(aligned), kTransferAreaSize, MADV_HUGEPAGE);
        base_ = reinterpret_cast<uint8_t*>(aligned);
    }
    ~StagingArea()
    {
        if (raw_)
            munmap(raw_, span_);  // the connection's thread ends
    }
    StagingArea(const StagingArea&) = delete;
    StagingArea& operator=(const StagingArea&) = delete;
    uint8_t* Base() const { return base_; }

private:
    void* raw_ = nullptr;
    size_t span_ = 0;
    uint8_t* base_ = nullptr;
};

uint8_t* WriteStagingArea()
{
    thread_local StagingArea staging;
    return staging.Base();
}

}  // namespace

std::string IoService::ResolveLinks(const std::string& name) const
{
    std::string resolved = name;
    // A link may lead to another link ("\??\X:" to "\??\Y:"); a bounded walk ends cycles.
    for (int depth = 0; depth < 32 && resolved.rfind("\\??\\", 0) == 0; ++depth) {
        std::string rest = resolved.substr(4);
        size_t slash = rest.find('\\');
        std::string link = rest.substr(0, slash);
        std::vector<std::string> targets = dosDevices_.Targets(link);
        if (targets.empty())
            break;
        resolved = targets.front() + (slash == std::string::npos ? "" : rest.substr(slash));
    }
    return resolved;
}

void IoService::Register(HostServer& server)
{
    using namespace std::placeholders;
    server.Register(MessageType::Open, std::bind(&IoService::Open, this, _1, _2, _3));
    server.Register(MessageType::Close, std::bind(&IoService::Close, this, _1, _2, _3));
    server.Register(MessageType::Read, std::bind(&IoService::Read, this, _1, _2, _3));
    server.Register(MessageType::Write, std::bind(&IoService::Write, this, _1, _2, _3));
    server.Register(MessageType::DeviceControl, std::bind(&IoService::Control, this, _1, _2, _3));
    server.Register(MessageType::ReadShared,
                    std::bind(&IoService::SharedTransfer, this, _1, _2, _3, false));
    server.Register(MessageType::WriteShared,
                    std::bind(&IoService::SharedTransfer, this, _1, _2, _3, true));
}

std::shared_ptr<OpenObject> IoService::Lookup(pid_t pid, uint64_t handle)
{
    std::lock_guard<std::mutex> guard(lock_);
    auto process = handles_.find(pid);
    if (process == handles_.end())
        return nullptr;
    auto found = process->second.find(handle);
    return found == process->second.end() ? nullptr : found->second;
}

void IoService::CloseProcessHandles(pid_t pid)
{
    std::map<uint64_t, std::shared_ptr<OpenObject>> closing;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto process = handles_.find(pid);
        if (process == handles_.end())
            return;
        closing.swap(process->second);
        handles_.erase(process);
    }
    // The objects close here, outside the lock, as their last references go.
}

ReplyHeader IoService::Open(const PeerIdentity& peer, PayloadReader& request, PayloadWriter& reply)
{
    OpenRequest open;
    open.name = request.String();
    open.desiredAccess = request.U32();
    open.shareMode = request.U32();
    open.creationDisposition = request.U32();
    open.flagsAndAttributes = request.U32();
    if (!request.Ok() || open.name.empty())
        return ReplyHeader{STATUS_INVALID_PARAMETER};
    open.name = ResolveLinks(open.name);
    std::unique_ptr<OpenObject> object;
    ULONG_PTR information = 0;
    NTSTATUS status =
        opener_ ? opener_(peer, open, &object, &information) : STATUS_OBJECT_NAME_NOT_FOUND;
    if (!NT_SUCCESS(status) || !object)
        return ReplyHeader{NT_SUCCESS(status) ? STATUS_UNSUCCESSFUL : status};
    uint64_t handle;
    {
        std::lock_guard<std::mutex> guard(lock_);
        handle = nextHandle_;
        nextHandle_ += 4;
        handles_[peer.pid][handle] = std::move(object);
    }
    reply.U64(handle);
    return ReplyHeader{STATUS_SUCCESS, information};
}

ReplyHeader IoService::Close(const PeerIdentity& peer, PayloadReader& request, PayloadWriter&)
{
    uint64_t handle = request.U64();
    if (!request.Ok())
        return ReplyHeader{STATUS_INVALID_PARAMETER};
    std::shared_ptr<OpenObject> closing;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto process = handles_.find(peer.pid);
        if (process != handles_.end()) {
            auto found = process->second.find(handle);
            if (found != process->second.end()) {
                closing = std::move(found->second);
                process->second.erase(found);
            }
        }
    }
    return ReplyHeader{closing ? STATUS_SUCCESS : STATUS_INVALID_HANDLE};
}

ReplyHeader IoService::Read(const PeerIdentity& peer, PayloadReader& request, PayloadWriter& reply)
{
    uint64_t handle = request.U64();
    uint64_t offset = request.U64();
    uint32_t length = request.U32();
    if (!request.Ok() || length > kMaxPayload || offset > static_cast<uint64_t>(INT64_MAX))
        return ReplyHeader{STATUS_INVALID_PARAMETER};
    std::shared_ptr<OpenObject> object = Lookup(peer.pid, handle);
    if (!object) {
        reply.Bytes(nullptr, 0);
        return ReplyHeader{STATUS_INVALID_HANDLE};
    }
    // The read lands in the reply itself: the field's length is set after it.
    size_t dataAt = reply.ReserveBytes(length);
    ULONG_PTR information = 0;
    NTSTATUS status =
        object->Read(reply.At(dataAt), length, static_cast<LONGLONG>(offset), &information);
    information = std::min<ULONG_PTR>(information, length);
    reply.PatchU32(dataAt - 4, static_cast<uint32_t>(information));
    reply.Truncate(dataAt + information);
    return ReplyHeader{status, information};
}

ReplyHeader IoService::Write(const PeerIdentity& peer, PayloadReader& request, PayloadWriter&)
{
    uint64_t handle = request.U64();
    uint64_t offset = request.U64();
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    request.Bytes(&data, &length);
    if (!request.Ok() || offset > static_cast<uint64_t>(INT64_MAX))
        return ReplyHeader{STATUS_INVALID_PARAMETER};
    std::shared_ptr<OpenObject> object = Lookup(peer.pid, handle);
    if (!object)
        return ReplyHeader{STATUS_INVALID_HANDLE};
    ULONG_PTR information = 0;
    NTSTATUS status = object->Write(data, length, static_cast<LONGLONG>(offset), &information);
    return ReplyHeader{status, std::min<ULONG_PTR>(information, length)};
}

// Transfers through the connection's shared area: the bytes never cross the socket.
ReplyHeader IoService::SharedTransfer(const PeerIdentity& peer, PayloadReader& request,
                                      PayloadWriter&, bool writing)
{
    uint64_t handle = request.U64();
    uint64_t offset = request.U64();
    uint32_t length = request.U32();
    if (!request.Ok() || !peer.transfer || length > peer.transferSize ||
        offset > static_cast<uint64_t>(INT64_MAX))
        return ReplyHeader{STATUS_INVALID_PARAMETER};
    std::shared_ptr<OpenObject> object = Lookup(peer.pid, handle);
    if (!object)
        return ReplyHeader{STATUS_INVALID_HANDLE};
    ULONG_PTR information = 0;
    LONGLONG at = static_cast<LONGLONG>(offset);
    NTSTATUS status;
    if (writing) {
        uint8_t* staging = WriteStagingArea();
        if (staging)
            platform::StreamingCopy(staging, peer.transfer, length);  // the disk reads it next
        status = object->Write(staging ? staging : peer.transfer, length, at, &information);
    } else {
        status = object->Read(peer.transfer, length, at, &information);
    }
    return ReplyHeader{status, std::min<ULONG_PTR>(information, length)};
}

ReplyHeader IoService::Control(const PeerIdentity& peer, PayloadReader& request,
                               PayloadWriter& reply)
{
    uint64_t handle = request.U64();
    uint32_t code = request.U32();
    const uint8_t* in = nullptr;
    uint32_t inLength = 0;
    request.Bytes(&in, &inLength);
    uint32_t outLength = request.U32();
    if (!request.Ok() || outLength > kMaxPayload)
        return ReplyHeader{STATUS_INVALID_PARAMETER};
    std::shared_ptr<OpenObject> object = Lookup(peer.pid, handle);
    if (!object) {
        reply.Bytes(nullptr, 0);
        return ReplyHeader{STATUS_INVALID_HANDLE};
    }
    std::vector<uint8_t> out(outLength);
    ULONG_PTR information = 0;
    NTSTATUS status = object->Control(code, in, inLength, out.data(), outLength, &information);
    // A buffered control returns Information bytes of output, also with a warning
    // status such as STATUS_BUFFER_OVERFLOW; an error returns none.
    uint32_t returned =
        NT_ERROR(status) ? 0 : static_cast<uint32_t>(std::min<ULONG_PTR>(information, outLength));
    reply.Bytes(out.data(), returned);
    return ReplyHeader{status, information};
}

}  // namespace host
