// Payload decoding refuses truncated, oversized and malformed fields; headers are
// checked for magic, version and size; every reply the server makes starts with the
// reply header the client reads, and a reply too short for it is refused.
#include "platform/host/HostClient.h"
#include "platform/host/HostServer.h"
#include "platform/host/Protocol.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using host::PayloadReader;
using host::PayloadWriter;

TEST(Protocol, FieldsRoundTrip)
{
    PayloadWriter writer;
    writer.U8(7)
        .U32(0xDEADBEEF)
        .U64(0x0123456789ABCDEFULL)
        .I32(-5)
        .String("\\??\\E:")
        .Bytes("ab", 2);
    PayloadReader reader(writer.Data());
    EXPECT_EQ(7, reader.U8());
    EXPECT_EQ(0xDEADBEEFu, reader.U32());
    EXPECT_EQ(0x0123456789ABCDEFULL, reader.U64());
    EXPECT_EQ(-5, reader.I32());
    EXPECT_EQ("\\??\\E:", reader.String());
    const uint8_t* bytes;
    uint32_t length;
    ASSERT_TRUE(reader.Bytes(&bytes, &length));
    EXPECT_EQ(std::string("ab"), std::string(reinterpret_cast<const char*>(bytes), length));
    EXPECT_TRUE(reader.Ok());
}

TEST(Protocol, EveryTruncationFails)
{
    PayloadWriter writer;
    writer.U32(1).U64(2).String("name").U8(3);
    const host::Buffer& full = writer.Data();
    for (size_t cut = 0; cut < full.size(); ++cut) {
        PayloadReader reader(full.data(), cut);
        reader.U32();
        reader.U64();
        reader.String();
        reader.U8();
        EXPECT_FALSE(reader.Ok()) << "cut at " << cut;
    }
    PayloadReader whole(full);
    whole.U32();
    whole.U64();
    whole.String();
    whole.U8();
    EXPECT_TRUE(whole.Ok());
}

TEST(Protocol, MalformedFieldsFail)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"length beyond the payload", {0xFF, 0xFF, 0xFF, 0x7F, 'a'}},
        {"length of four gigabytes", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"zero byte inside a name", {3, 0, 0, 0, 'a', 0, 'b'}},
    };
    for (const Case& c : cases) {
        PayloadReader reader(c.bytes);
        reader.String();
        EXPECT_FALSE(reader.Ok()) << c.what;
    }
    std::vector<uint8_t> longName(4 + host::kMaxNameLength + 1, 'n');
    uint32_t length = host::kMaxNameLength + 1;
    memcpy(longName.data(), &length, 4);
    PayloadReader reader(longName);
    reader.String();
    EXPECT_FALSE(reader.Ok()) << "a name beyond the longest allowed";

    std::vector<uint8_t> extra = {1, 0, 0, 0, 9};
    PayloadReader trailing(extra);
    trailing.U32();
    EXPECT_FALSE(trailing.Ok()) << "bytes left over";
    EXPECT_TRUE(trailing.Ok(false));
}

TEST(Protocol, HeadersAreChecked)
{
    host::MessageHeader good{host::kMagic, host::kProtocolVersion, 1, 1, 16};
    EXPECT_TRUE(host::ValidHeader(good));
    host::MessageHeader badMagic = good, badVersion = good, oversized = good;
    badMagic.magic ^= 1;
    badVersion.version = 99;
    oversized.payloadLength = 0xFFFFFFFF;
    EXPECT_FALSE(host::ValidHeader(badMagic));
    EXPECT_FALSE(host::ValidHeader(badVersion));
    EXPECT_FALSE(host::ValidHeader(oversized));
}

// 32-bit and 64-bit programs talk to one host: a header and every kind of field have the
// same bytes in both widths (this test runs in both configurations).
TEST(Protocol, TheWireBytesAreTheSameInBothWidths)
{
    host::MessageHeader header{host::kMagic, host::kProtocolVersion,
                               static_cast<uint16_t>(host::MessageType::DeviceControl), 7, 0x1234};
    const uint8_t expectedHeader[] = {
        0x51, 0x4C, 0x4E, 0x48,  // magic
        1,    0,    9,    0,     // version, type
        7,    0,    0,    0,     // request
        0x34, 0x12, 0,    0,     // payload length
    };
    ASSERT_EQ(sizeof(expectedHeader), sizeof(header));
    EXPECT_EQ(0, memcmp(expectedHeader, &header, sizeof(header)));

    PayloadWriter writer;
    writer.U8(0xAB).U32(0x8000E000).U64(0x0000000100000004ULL).I32(-2);
    writer.String("E:").Bytes("\x01", 1);
    const std::vector<uint8_t> expected = {
        0xAB,                                            // U8
        0x00, 0xE0, 0x00, 0x80,                          // U32
        0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // U64, a handle beyond 32 bits
        0xFE, 0xFF, 0xFF, 0xFF,                          // I32
        0x02, 0x00, 0x00, 0x00, 'E',  ':',               // String: a 32-bit length, the bytes
        0x01, 0x00, 0x00, 0x00, 0x01,                    // Bytes
    };
    EXPECT_EQ(expected, std::vector<uint8_t>(writer.Data().begin(), writer.Data().end()));
}

TEST(Protocol, RepliesStartWithTheHeaderTheClientReads)
{
    host::HostServer server;
    server.Register(host::MessageType::Read,
                    [](const host::PeerIdentity&, PayloadReader& request, PayloadWriter& reply) {
                        uint32_t length = request.U32();
                        if (!request.Ok())
                            return host::ReplyHeader{STATUS_INVALID_PARAMETER};
                        reply.Bytes("abcdef", length);
                        return host::ReplyHeader{STATUS_BUFFER_OVERFLOW, length};
                    });
    host::PeerIdentity peer{1, 0, 0, {}};
    struct Case {
        const char* what;
        uint16_t type;
        host::Buffer payload;
        NTSTATUS status;
        uint64_t information;
        std::string fields;  // the byte field after the header, if any
    };
    PayloadWriter four;
    four.U32(4);
    const Case cases[] = {
        {"the handler's header and fields", static_cast<uint16_t>(host::MessageType::Read),
         four.Data(), STATUS_BUFFER_OVERFLOW, 4, "abcd"},
        {"fields that do not decode",
         static_cast<uint16_t>(host::MessageType::Read),
         {1, 2},
         STATUS_INVALID_PARAMETER,
         0,
         ""},
        {"an unknown type", 999, {}, STATUS_NOT_IMPLEMENTED, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::Message request;
        request.type = c.type;
        request.payload = c.payload;
        PayloadWriter written;
        server.Handle(peer, request, written);
        host::Reply reply;
        ASSERT_TRUE(host::ReadReply(written.Data(), &reply));
        EXPECT_EQ(c.status, reply.status);
        EXPECT_EQ(c.information, reply.information);
        PayloadReader body = reply.Body();
        if (!c.fields.empty()) {
            const uint8_t* bytes;
            uint32_t length;
            ASSERT_TRUE(body.Bytes(&bytes, &length));
            EXPECT_EQ(c.fields, std::string(reinterpret_cast<const char*>(bytes), length));
        }
        EXPECT_TRUE(body.Ok()) << "nothing after the fields";
    }

    PayloadWriter header;
    header.I32(STATUS_PENDING).U64(7);
    for (size_t cut = 0; cut < host::kReplyHeaderSize; ++cut) {
        host::Reply reply;
        EXPECT_FALSE(host::ReadReply(
            host::Buffer(header.Data().begin(), header.Data().begin() + cut), &reply))
            << "cut at " << cut;
        EXPECT_TRUE(reply.Body().Ok()) << "a refused reply has no fields to read";
    }
    host::Reply whole;
    ASSERT_TRUE(host::ReadReply(header.Data(), &whole));
    EXPECT_EQ(STATUS_PENDING, whole.status);
    EXPECT_EQ(7u, whole.information);
}

}  // namespace
