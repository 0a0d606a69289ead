// The wire format between clients and the session host: a fixed header and a payload
// of length-checked fields. Every decoder refuses short, oversized or malformed input
// with an error instead of reading beyond what arrived.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

// Leaves the bytes of a resized buffer as they are: transfer buffers are filled at once
// by a read or a receive, so clearing them first is wasted work.
template <typename T> struct UninitializedAllocator : std::allocator<T> {
    template <typename U> struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <typename U> UninitializedAllocator(const UninitializedAllocator<U>&) {}
    template <typename U> void construct(U* at) { ::new (static_cast<void*>(at)) U; }
    template <typename U, typename... Args> void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

using Buffer = std::vector<uint8_t, UninitializedAllocator<uint8_t>>;

constexpr uint32_t kMagic = 0x484E4C51;  // "QLNH"
constexpr uint16_t kProtocolVersion = 1;
constexpr uint32_t kMaxPayload = 64u << 20;  // largest transfer carried in one message
constexpr uint16_t kReplyFlag = 0x8000;
// A request sent with this identifier wants no reply: the host answers it and sends
// nothing back (for what a client only tells the host, in order with its other requests).
constexpr uint32_t kNoReplyRequestId = 0;

enum class MessageType : uint16_t {
    Hello = 1,
    DefineDosDevice = 2,
    QueryDosDevice = 3,
    LogicalDrives = 4,
    Open = 5,
    Close = 6,
    Read = 7,
    Write = 8,
    DeviceControl = 9,
    ServiceControl = 10,
    // Large transfers: the client hands the host a sealed shared-memory file once per
    // connection (passed with the message), then reads and writes through it.
    AttachTransferArea = 11,
    ReadShared = 12,
    WriteShared = 13,
    // Tells the other side of the connection to look at the area's exchange page; it has
    // no payload and gets no reply.
    Doorbell = 14,
    // The machine the session's kernel runs as (an IMAGE_FILE_MACHINE value: the host's
    // width), which tells a 32-bit program whether it runs as under WOW64.
    SystemInformation = 15,
    // Named objects of the session (see NamedObjectService): mutexes, and sections whose
    // memory file comes back with the create or open reply.
    CreateMutant = 40,
    OpenMutant = 41,
    ReleaseMutant = 42,
    WaitMutant = 43,
    CreateSection = 44,
    OpenSection = 45,
    CloseNamedObject = 46,
    // Windows of the session (see WindowService): handle blocks, the top-level windows
    // other processes find, messages sent and posted between processes, questions about
    // another process's window, and registered message numbers.
    WindowHandleBlock = 50,
    PublishWindow = 51,
    WithdrawWindow = 52,
    FindWindow = 53,
    ListTopWindows = 54,
    DeliverWindowMessage = 55,
    CompleteWindowMessage = 56,
    AwaitWindowWork = 57,
    QueryWindow = 58,
    AnswerWindowQuery = 59,
    RegisterWindowMessage = 60,
};

// The shared transfer area: a page of exchange fields, then the transfer bytes.
constexpr uint32_t kExchangePageSize = 4096;
constexpr uint32_t kTransferDataSize = 16u << 20;
constexpr uint32_t kTransferAreaSize = kExchangePageSize + kTransferDataSize;

// A transfer through the shared area is asked for without a message while both sides
// are awake: the client fills the request fields and advances requestSequence; the host
// answers in the reply fields and sets replySequence to the same number. A side about
// to sleep in its socket raises its Sleeping flag and looks once more; the other side,
// having advanced its sequence, rings the doorbell when it sees the flag. Every field is
// the client's to scribble on: the host reads each request field once and checks it as
// it checks a message's.
struct SharedExchange {
    std::atomic<uint32_t> requestSequence;
    std::atomic<uint32_t> replySequence;
    std::atomic<uint32_t> hostSleeping;
    std::atomic<uint32_t> clientSleeping;
    std::atomic<uint32_t> writing;  // request: 0 reads into the area, 1 writes from it
    std::atomic<uint32_t> length;
    std::atomic<uint64_t> handle;
    std::atomic<uint64_t> offset;
    std::atomic<int32_t> status;  // reply
    std::atomic<uint64_t> information;
};
static_assert(sizeof(SharedExchange) <= kExchangePageSize);
// 32-bit and 64-bit clients and hosts share the page, so its layout is one in both widths.
static_assert(offsetof(SharedExchange, handle) == 24 && offsetof(SharedExchange, offset) == 32 &&
                  offsetof(SharedExchange, status) == 40 &&
                  offsetof(SharedExchange, information) == 48 && sizeof(SharedExchange) == 56,
              "the exchange page's layout");

// A side about to sleep raises its flag and looks once more: what the other side placed
// meanwhile either shows here (the flag is lowered again and false returned) or that side
// saw the flag and rings the doorbell.
template <typename Ready> bool RaiseSleepingFlag(std::atomic<uint32_t>& sleeping, Ready ready)
{
    sleeping.store(1);
    if (!ready())
        return true;
    sleeping.store(0);
    return false;
}
static_assert(std::atomic<uint32_t>::is_always_lock_free &&
                  std::atomic<uint64_t>::is_always_lock_free,
              "the exchange is shared between processes");

// Operations carried in a ServiceControl message (after the operation, the handle the
// operation works on). The service control manager's Win32 errors travel in the reply
// header's status wrapped as Windows wraps them in an NTSTATUS (0xC007xxxx).
enum class ServiceOp : uint32_t {
    OpenManager = 1,
    Create = 2,
    Open = 3,
    Start = 4,
    Control = 5,
    Query = 6,
    Delete = 7,
    Close = 8,
};

// Window handles of the session: a handle's upper 16 bits name a block the host gave one
// process (blocks from kFirstWindowBlock up), its lower 16 bits an even index in it, so a
// handle names one window of one process and tells the host whose it is. Block 1 is a
// process's own when no host serves it (and holds the desktop's handle).
constexpr uint32_t kLocalWindowBlock = 1;
constexpr uint32_t kFirstWindowBlock = 2;
constexpr uint32_t kLastWindowBlock = 0xFFFF;
constexpr uint32_t WindowBlockOf(uint64_t handle)
{
    return static_cast<uint32_t>(handle >> 16);
}
// The handle a broadcast names (HWND_BROADCAST).
constexpr uint32_t kBroadcastHandle = 0xFFFF;

// What a DeliverWindowMessage asks of the window's process.
enum class Delivery : uint32_t {
    Send = 1,           // a sent message; its result comes back
    Post = 2,           // a posted message; nothing comes back
    ShowWindow = 3,     // ShowWindow(window, wParam) on the window's thread
    SetForeground = 4,  // SetForegroundWindow(window) on the window's thread
};

// The work an AwaitWindowWork reply brings a process's window agent (its first field).
enum class WindowWork : uint32_t {
    None = 0,     // nothing came meanwhile; ask again
    Deliver = 1,  // id, handle, Delivery, message, wParam, lParam, data bytes
    Reply = 2,    // cookie, status, result, data bytes: the answer to a message it sent
    Query = 3,    // id, handle, WindowQuery
};

// What a QueryWindow asks about another process's window, answered by that process
// without its window's thread.
enum class WindowQuery : uint32_t {
    Exists = 1,
    Iconic = 2,
    Visible = 3,
    LastActivePopup = 4,
    ThreadId = 5,
    Hung = 6,  // the window's thread has left a message waiting for five seconds
};

// Registered window messages: 0xC000 to 0xFFFF. A name (upper-cased) proposes the slot
// its FNV-1a hash gives, so a process that no host serves yet numbers it as the host
// will, unless another name took that number first.
constexpr uint32_t kFirstRegisteredMessage = 0xC000;
constexpr uint32_t kLastRegisteredMessage = 0xFFFF;
inline uint32_t RegisteredMessageSlot(const std::string& upperName)
{
    uint32_t hash = 2166136261u;
    for (unsigned char c : upperName)
        hash = (hash ^ c) * 16777619u;
    return hash % (kLastRegisteredMessage - kFirstRegisteredMessage + 1);
}

#pragma pack(push, 1)
struct MessageHeader {
    uint32_t magic;
    uint16_t version;
    uint16_t type;  // MessageType, with kReplyFlag on replies
    uint32_t requestId;
    uint32_t payloadLength;
};
#pragma pack(pop)
static_assert(sizeof(MessageHeader) == 16);

struct Message {
    uint16_t type = 0;
    uint32_t requestId = 0;
    Buffer payload;
};

// Every reply's payload starts with this header, whatever the message: the operation's
// status and its information, as an I/O status block holds them (the bytes moved, what
// an open did; 0 where the operation has none). The fields a message's reply adds follow
// it. On the wire the status comes first (32 bits), then the information (64 bits); the
// host writes the header in one place (HostServer) and clients read it in one place
// (HostClient's ReadReply).
struct ReplyHeader {
    int32_t status = 0;  // an NTSTATUS
    uint64_t information = 0;
};
constexpr uint32_t kReplyHeaderSize = 12;

// True when the header is one this side can accept (magic, version, size limit).
bool ValidHeader(const MessageHeader& header);

// Appends fields in little-endian order.
class PayloadWriter {
public:
    PayloadWriter& U8(uint8_t value);
    PayloadWriter& U32(uint32_t value);
    PayloadWriter& U64(uint64_t value);
    PayloadWriter& I32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
    // A 32-bit length, then the bytes.
    PayloadWriter& Bytes(const void* data, uint32_t length);
    PayloadWriter& String(const std::string& value);
    // A byte field of the given length whose bytes the caller fills in place; returns
    // the offset of its first byte.
    size_t ReserveBytes(uint32_t length);
    // Rewrites a 32-bit or 64-bit field already written at offset.
    void PatchU32(size_t offset, uint32_t value);
    void PatchU64(size_t offset, uint64_t value);
    size_t Size() const { return data_.size(); }
    uint8_t* At(size_t offset) { return data_.data() + offset; }
    void Truncate(size_t size) { data_.resize(size); }
    const Buffer& Data() const { return data_; }
    Buffer& Data() { return data_; }

private:
    Buffer data_;
};

// Reads fields back; every read fails (and the reader stays failed) when the payload is
// too short, so a decoder checks Ok() once at the end.
class PayloadReader {
public:
    PayloadReader(const uint8_t* data, size_t length) : data_(data), length_(length) {}
    explicit PayloadReader(const std::vector<uint8_t>& data)
        : PayloadReader(data.data(), data.size())
    {
    }
    explicit PayloadReader(const Buffer& data) : PayloadReader(data.data(), data.size()) {}

    uint8_t U8();
    uint32_t U32();
    uint64_t U64();
    int32_t I32() { return static_cast<int32_t>(U32()); }
    // A view of a length-prefixed byte field inside the payload (valid while it lives).
    bool Bytes(const uint8_t** data, uint32_t* length);
    std::string String();
    // True when no read failed and, with exact, nothing is left over.
    bool Ok(bool exact = true) const { return ok_ && (!exact || offset_ == length_); }

private:
    bool Take(size_t count, const uint8_t** at);

    const uint8_t* data_;
    size_t length_;
    size_t offset_ = 0;
    bool ok_ = true;
};

// Longest name (device, link target) a message may carry.
constexpr uint32_t kMaxNameLength = 32767;

}  // namespace host
