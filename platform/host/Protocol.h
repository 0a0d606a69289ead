// The wire format between clients and the session host: a fixed header and a payload
// of length-checked fields. Every decoder refuses short, oversized or malformed input
// with an error instead of reading beyond what arrived.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

constexpr uint32_t kMagic = 0x484E4C51;  // "QLNH"
constexpr uint16_t kProtocolVersion = 1;
constexpr uint32_t kMaxPayload = 64u << 20;  // largest transfer carried in one message
constexpr uint16_t kReplyFlag = 0x8000;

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
};

// Operations carried in a ServiceControl message (after the operation, the handle the
// operation works on); its replies lead with a Win32 error instead of a status.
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
    std::vector<uint8_t> payload;
};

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
    const std::vector<uint8_t>& Data() const { return data_; }
    std::vector<uint8_t>& Data() { return data_; }

private:
    std::vector<uint8_t> data_;
};

// Reads fields back; every read fails (and the reader stays failed) when the payload is
// too short, so a decoder checks Ok() once at the end.
class PayloadReader {
public:
    PayloadReader(const uint8_t* data, size_t length) : data_(data), length_(length) {}
    explicit PayloadReader(const std::vector<uint8_t>& data) : PayloadReader(data.data(), data.size()) {}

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

} // namespace host
