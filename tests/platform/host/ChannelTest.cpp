// Message framing over a socket pair: messages that arrive together, in pieces or larger
// than the read-ahead come out whole and in order; a peer gone mid-message and a foreign
// header are told apart; a descriptor sent along is kept for the receiver, and no other.
#include "platform/host/Channel.h"
#include "tests/platform/host/HostProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using host::Buffer;
using host::Channel;
using host::Message;

struct ChannelPair {
    ChannelPair()
    {
        int fds[2];
        EXPECT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
        sender = std::make_unique<Channel>(fds[0]);
        receiver = std::make_unique<Channel>(fds[1]);
    }
    std::unique_ptr<Channel> sender;
    std::unique_ptr<Channel> receiver;
};

Buffer Pattern(size_t length, uint8_t seed)
{
    Buffer bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 12));
    return bytes;
}

host::MessageHeader HeaderFor(uint16_t type, uint32_t payloadLength)
{
    return host::MessageHeader{host::kMagic, host::kProtocolVersion, type, 1, payloadLength};
}

TEST(Channel, MessagesSentTogetherArriveWholeAndInOrder)
{
    // Around the read-ahead's size (64 KiB) and well past it, mixed with small ones.
    const size_t sizes[] = {0,        1, 4096, (64u << 10) - 16, 64u << 10, (64u << 10) + 1, 5,
                            3u << 20, 0, 17};
    ChannelPair pair;
    std::thread sending([&] {
        for (uint32_t i = 0; i < std::size(sizes); ++i)
            EXPECT_TRUE(pair.sender->Send(static_cast<uint16_t>(i + 1), i,
                                          Pattern(sizes[i], static_cast<uint8_t>(i))));
    });
    for (uint32_t i = 0; i < std::size(sizes); ++i) {
        SCOPED_TRACE(sizes[i]);
        Message message;
        ASSERT_EQ(Channel::Result::Ok, pair.receiver->Receive(&message));
        EXPECT_EQ(i + 1, message.type);
        EXPECT_EQ(i, message.requestId);
        EXPECT_TRUE(message.payload == Pattern(sizes[i], static_cast<uint8_t>(i)));
    }
    sending.join();
}

TEST(Channel, AMessageArrivingInPiecesIsPutTogether)
{
    int fds[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
    Channel receiver(fds[1]);
    Buffer payload = Pattern(100000, 3);
    host::MessageHeader header = HeaderFor(9, static_cast<uint32_t>(payload.size()));
    std::thread sending([&] {
        // Three bytes of header, the rest of it, then the payload in uneven parts.
        const auto* raw = reinterpret_cast<const uint8_t*>(&header);
        EXPECT_EQ(3, write(fds[0], raw, 3));
        usleep(3000);
        EXPECT_EQ(static_cast<ssize_t>(sizeof(header) - 3),
                  write(fds[0], raw + 3, sizeof(header) - 3));
        for (size_t at = 0; at < payload.size();) {
            size_t part = std::min<size_t>(payload.size() - at, 1 + at % 40000);
            EXPECT_EQ(static_cast<ssize_t>(part), write(fds[0], payload.data() + at, part));
            at += part;
            usleep(1000);
        }
    });
    Message message;
    ASSERT_EQ(Channel::Result::Ok, receiver.Receive(&message));
    EXPECT_EQ(9, message.type);
    EXPECT_TRUE(message.payload == payload);
    sending.join();
    close(fds[0]);
}

TEST(Channel, APeerGoneOrForeignIsToldApart)
{
    struct Case {
        const char* name;
        bool foreignMagic;
        size_t payloadBytesSent;  // of 64 announced
        Channel::Result expected;
    };
    const Case cases[] = {
        {"closed before a header", false, SIZE_MAX, Channel::Result::Closed},
        {"closed mid-payload", false, 10, Channel::Result::Closed},
        {"foreign header", true, 0, Channel::Result::Malformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
        Channel receiver(fds[1]);
        if (c.payloadBytesSent != SIZE_MAX) {
            host::MessageHeader header = HeaderFor(2, 64);
            if (c.foreignMagic)
                header.magic ^= 0xFFFF;
            ASSERT_EQ(static_cast<ssize_t>(sizeof(header)), write(fds[0], &header, sizeof(header)));
            Buffer part = Pattern(c.payloadBytesSent, 1);
            ASSERT_EQ(static_cast<ssize_t>(part.size()), write(fds[0], part.data(), part.size()));
        }
        close(fds[0]);
        Message message;
        EXPECT_EQ(c.expected, receiver.Receive(&message));
    }
}

TEST(Channel, ADescriptorSentAlongIsKeptForTheReceiver)
{
    ChannelPair pair;
    int pipeFds[2];
    ASSERT_EQ(0, pipe(pipeFds));
    ASSERT_TRUE(pair.sender->SendWithDescriptor(4, 1, Pattern(8, 0), pipeFds[1]));
    close(pipeFds[1]);
    ASSERT_TRUE(pair.sender->Send(5, 2, Pattern(8, 1)));
    Message message;
    ASSERT_EQ(Channel::Result::Ok, pair.receiver->Receive(&message));
    int carried = pair.receiver->TakeReceivedDescriptor();
    ASSERT_GE(carried, 0);
    EXPECT_EQ(1, write(carried, "x", 1));
    char got = 0;
    EXPECT_EQ(1, read(pipeFds[0], &got, 1));
    EXPECT_EQ('x', got);
    close(carried);
    close(pipeFds[0]);
    // The next message brought none.
    ASSERT_EQ(Channel::Result::Ok, pair.receiver->Receive(&message));
    EXPECT_EQ(5, message.type);
    EXPECT_EQ(-1, pair.receiver->TakeReceivedDescriptor());
}

// Of several descriptors one message brings, the receiver keeps the first; every other
// one is closed as it arrives, and one never taken closes with the channel.
TEST(Channel, OfSeveralDescriptorsInAMessageOnlyTheFirstIsKept)
{
    int fds[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds));
    auto receiver = std::make_unique<Channel>(fds[1]);
    int pipeFds[2];
    ASSERT_EQ(0, pipe2(pipeFds, O_CLOEXEC));
    std::vector<int> carried = {pipeFds[1]};
    for (int i = 0; i < 5; ++i)
        carried.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
    int before = host_testing::OpenDescriptors(getpid());

    ASSERT_TRUE(host_testing::SendCarrying(fds[0], 4, Pattern(8, 0), carried));
    Message message;
    ASSERT_EQ(Channel::Result::Ok, receiver->Receive(&message));
    EXPECT_EQ(before + 1, host_testing::OpenDescriptors(getpid()))
        << "the first arrived, the others closed";
    int kept = receiver->TakeReceivedDescriptor();
    ASSERT_GE(kept, 0);
    EXPECT_EQ(1, write(kept, "x", 1)) << "the first is the one kept";
    char got = 0;
    EXPECT_EQ(1, read(pipeFds[0], &got, 1));
    close(kept);

    ASSERT_TRUE(host_testing::SendCarrying(fds[0], 5, Pattern(8, 1), carried));
    ASSERT_EQ(Channel::Result::Ok, receiver->Receive(&message));
    receiver.reset();
    EXPECT_EQ(before - 1, host_testing::OpenDescriptors(getpid()))
        << "none left behind by the channel";
    for (int fd : carried)
        close(fd);
    close(pipeFds[0]);
    close(fds[0]);
}

}  // namespace
