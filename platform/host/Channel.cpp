// Message framing over a stream socket.
#include "platform/host/Channel.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

namespace host {

bool UnixSocketAddress(const std::string& path, sockaddr_un* address)
{
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof(address->sun_path))
        return false;
    memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

Channel::Channel(int fd) : fd_(fd), readAhead_(kReadAheadSize)
{
    int size = 4 << 20;  // the largest a user may ask for by default
    setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
}

Channel::~Channel()
{
    if (receivedFd_ >= 0)
        close(receivedFd_);
    if (fd_ >= 0)
        close(fd_);
}

int Channel::TakeReceivedDescriptor()
{
    int fd = receivedFd_;
    receivedFd_ = -1;
    return fd;
}

bool Channel::SendWithDescriptor(uint16_t type, uint32_t requestId, const Buffer& payload, int fd)
{
    MessageHeader header{kMagic, kProtocolVersion, type, requestId,
                         static_cast<uint32_t>(payload.size())};
    Buffer whole(sizeof(header) + payload.size());
    memcpy(whole.data(), &header, sizeof(header));
    if (!payload.empty())
        memcpy(whole.data() + sizeof(header), payload.data(), payload.size());
    iovec part{whole.data(), whole.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &part;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof(control);
    cmsghdr* carried = CMSG_FIRSTHDR(&msg);
    carried->cmsg_level = SOL_SOCKET;
    carried->cmsg_type = SCM_RIGHTS;
    carried->cmsg_len = CMSG_LEN(sizeof(int));
    memcpy(CMSG_DATA(carried), &fd, sizeof(int));
    ssize_t sent;
    do {
        sent = sendmsg(fd_, &msg, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(whole.size());  // small: goes out in one piece
}

// One receive call, keeping a descriptor that comes along; EINTR is retried.
ssize_t Channel::ReceiveOnce(void* into, size_t capacity, int flags)
{
    for (;;) {
        iovec part{into, capacity};
        // Room for as many descriptors as one message can carry, so none is cut off.
        alignas(cmsghdr) char control[CMSG_SPACE(kMaxCarried * sizeof(int))];
        msghdr msg{};
        msg.msg_iov = &part;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof(control);
        ssize_t got = recvmsg(fd_, &msg, MSG_CMSG_CLOEXEC | flags);
        if (got < 0 && errno == EINTR)
            continue;
        if (got >= 0)
            KeepDescriptor(&msg);
        return got;
    }
}

// Reads what the socket has, at least one byte. The peer's answer is often on its way,
// so the socket is watched for a moment before the thread sleeps in it.
ssize_t Channel::ReceiveSome(void* into, size_t capacity, std::chrono::nanoseconds watch)
{
    ssize_t got = -1;
    auto arrived = [&] {
        got = ReceiveOnce(into, capacity, MSG_DONTWAIT);
        return got >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    };
    if (watch.count() > 0 && platform::WatchFor(watch, arrived))
        return got;
    return ReceiveOnce(into, capacity, 0);
}

// Keeps the first descriptor a message brings, for the receiver to take with it, and closes
// every other one. When some were cut off (MSG_CTRUNC) the message is not one this
// protocol sends, and all that did arrive are closed.
void Channel::KeepDescriptor(msghdr* msg)
{
    bool truncated = msg->msg_flags & MSG_CTRUNC;
    bool kept = false;
    const char* controlEnd = static_cast<const char*>(msg->msg_control) + msg->msg_controllen;
    for (cmsghdr* carried = CMSG_FIRSTHDR(msg); carried; carried = CMSG_NXTHDR(msg, carried)) {
        if (carried->cmsg_level != SOL_SOCKET || carried->cmsg_type != SCM_RIGHTS)
            continue;
        const char* data = reinterpret_cast<const char*>(CMSG_DATA(carried));
        size_t bytes = std::min<size_t>(carried->cmsg_len - CMSG_LEN(0), controlEnd - data);
        for (size_t at = 0; at + sizeof(int) <= bytes; at += sizeof(int)) {
            int fd;
            memcpy(&fd, data + at, sizeof(int));
            if (truncated || kept) {
                close(fd);
                continue;
            }
            if (receivedFd_ >= 0)
                close(receivedFd_);  // an earlier message's, never taken
            receivedFd_ = fd;
            kept = true;
        }
    }
}

// Fills buffer from the bytes read ahead and then from the socket. A message and its
// successor's first bytes often arrive together, so small reads go through the read-ahead
// buffer (one call for a whole small message); large ones go straight to their place.
bool Channel::ReadExactly(void* buffer, size_t length, std::chrono::nanoseconds watch)
{
    auto* at = static_cast<uint8_t*>(buffer);
    for (;;) {
        size_t buffered = std::min(length, readEnd_ - readAt_);
        memcpy(at, readAhead_.data() + readAt_, buffered);
        readAt_ += buffered;
        at += buffered;
        length -= buffered;
        if (length == 0)
            return true;
        if (length >= kReadAheadSize) {
            ssize_t got = ReceiveSome(at, length, watch);
            if (got <= 0)
                return false;
            at += got;
            length -= static_cast<size_t>(got);
            if (length == 0)
                return true;
            continue;
        }
        ssize_t got = ReceiveSome(readAhead_.data(), readAhead_.size(), watch);
        if (got <= 0)
            return false;
        readAt_ = 0;
        readEnd_ = static_cast<size_t>(got);
    }
}

bool Channel::Send(uint16_t type, uint32_t requestId, const Buffer& payload, const void* tail,
                   size_t tailLength)
{
    MessageHeader header{kMagic, kProtocolVersion, type, requestId,
                         static_cast<uint32_t>(payload.size() + tailLength)};
    iovec parts[3] = {{&header, sizeof(header)},
                      {const_cast<uint8_t*>(payload.data()), payload.size()},
                      {const_cast<void*>(tail), tailLength}};
    msghdr msg{};
    msg.msg_iov = parts;
    msg.msg_iovlen = tailLength ? 3 : 2;
    size_t remaining = sizeof(header) + payload.size() + tailLength;
    while (remaining > 0) {
        ssize_t sent = sendmsg(fd_, &msg, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        remaining -= static_cast<size_t>(sent);
        // Advance the vector past what went out.
        size_t skip = static_cast<size_t>(sent);
        while (skip > 0 && msg.msg_iovlen > 0) {
            if (skip >= msg.msg_iov[0].iov_len) {
                skip -= msg.msg_iov[0].iov_len;
                ++msg.msg_iov;
                --msg.msg_iovlen;
            } else {
                msg.msg_iov[0].iov_base = static_cast<char*>(msg.msg_iov[0].iov_base) + skip;
                msg.msg_iov[0].iov_len -= skip;
                skip = 0;
            }
        }
    }
    return true;
}

bool Channel::HasInput()
{
    if (readAt_ < readEnd_)
        return true;
    char byte;
    ssize_t got;
    do {
        got = recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    return got >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);  // an end or error is news too
}

bool Channel::RingDoorbell()
{
    MessageHeader header{kMagic, kProtocolVersion, static_cast<uint16_t>(MessageType::Doorbell), 0,
                         0};
    ssize_t sent;
    do {
        sent = send(fd_, &header, sizeof(header), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK;
    // A part sent leaves the stream cut mid-header: finish it, waiting if need be.
    size_t rest = sizeof(header) - static_cast<size_t>(sent);
    const char* at = reinterpret_cast<const char*>(&header) + sent;
    while (rest > 0) {
        ssize_t more = send(fd_, at, rest, MSG_NOSIGNAL);
        if (more < 0 && errno == EINTR)
            continue;
        if (more <= 0)
            return false;
        at += more;
        rest -= static_cast<size_t>(more);
    }
    return true;
}

Channel::Result Channel::Receive(Message* message, bool watchFirst)
{
    MessageHeader header;
    auto start = std::chrono::steady_clock::now();
    std::chrono::nanoseconds watch = watchFirst ? waits_.Watch() : std::chrono::nanoseconds(0);
    if (!ReadExactly(&header, sizeof(header), watch))
        return Result::Closed;
    if (watchFirst)
        waits_.Record(std::chrono::steady_clock::now() - start);
    if (!ValidHeader(header))
        return Result::Malformed;
    message->type = header.type;
    message->requestId = header.requestId;
    message->payload.resize(header.payloadLength);
    if (header.payloadLength > 0 &&
        !ReadExactly(message->payload.data(), header.payloadLength, watch))
        return Result::Closed;
    return Result::Ok;
}

}  // namespace host
