// Field encoding and bounds-checked decoding of host messages.
#include "platform/host/Protocol.h"

#include <cstring>

namespace host {

bool ValidHeader(const MessageHeader& header)
{
    return header.magic == kMagic && header.version == kProtocolVersion &&
           header.payloadLength <= kMaxPayload + 64;
}

PayloadWriter& PayloadWriter::U8(uint8_t value)
{
    data_.push_back(value);
    return *this;
}

PayloadWriter& PayloadWriter::U32(uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        data_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return *this;
}

PayloadWriter& PayloadWriter::U64(uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        data_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return *this;
}

PayloadWriter& PayloadWriter::Bytes(const void* data, uint32_t length)
{
    U32(length);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    data_.insert(data_.end(), bytes, bytes + length);
    return *this;
}

size_t PayloadWriter::ReserveBytes(uint32_t length)
{
    U32(length);
    size_t start = data_.size();
    data_.resize(start + length);
    return start;
}

void PayloadWriter::PatchU32(size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        data_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PayloadWriter::PatchU64(size_t offset, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        data_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

PayloadWriter& PayloadWriter::String(const std::string& value)
{
    return Bytes(value.data(), static_cast<uint32_t>(value.size()));
}

bool PayloadReader::Take(size_t count, const uint8_t** at)
{
    if (!ok_ || count > length_ - offset_) {
        ok_ = false;
        return false;
    }
    *at = data_ + offset_;
    offset_ += count;
    return true;
}

uint8_t PayloadReader::U8()
{
    const uint8_t* at;
    return Take(1, &at) ? at[0] : 0;
}

uint32_t PayloadReader::U32()
{
    const uint8_t* at;
    if (!Take(4, &at))
        return 0;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(at[i]) << (8 * i);
    return value;
}

uint64_t PayloadReader::U64()
{
    const uint8_t* at;
    if (!Take(8, &at))
        return 0;
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value |= static_cast<uint64_t>(at[i]) << (8 * i);
    return value;
}

bool PayloadReader::Bytes(const uint8_t** data, uint32_t* length)
{
    *length = U32();
    if (!Take(*length, data)) {
        *length = 0;
        *data = nullptr;
        return false;
    }
    return true;
}

std::string PayloadReader::String()
{
    const uint8_t* data;
    uint32_t length;
    if (!Bytes(&data, &length))
        return std::string();
    if (length > kMaxNameLength || memchr(data, 0, length)) {
        ok_ = false;  // names never hold a zero byte
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(data), length);
}

}  // namespace host
