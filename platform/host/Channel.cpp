// Message framing over a stream socket.
#include "host/Channel.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace host {
namespace {

// Waits a moment for the peer's next bytes before sleeping in the kernel: a reply that
// is on its way arrives sooner than a sleeping thread is woken on a virtual machine.
void SpinForData(int fd)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(250);
    char byte;
    while (recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && errno == EAGAIN &&
           std::chrono::steady_clock::now() < until)
        __builtin_ia32_pause();
}

bool ReadFully(int fd, void* buffer, size_t length)
{
    char* at = static_cast<char*>(buffer);
    SpinForData(fd);
    while (length > 0) {
        ssize_t got = recv(fd, at, length, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        at += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}

} // namespace

Channel::Channel(int fd) : fd_(fd)
{
    int size = 4 << 20;  // the largest a user may ask for by default
    setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
}

Channel::~Channel()
{
    if (fd_ >= 0)
        close(fd_);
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

Channel::Result Channel::Receive(Message* message)
{
    MessageHeader header;
    if (!ReadFully(fd_, &header, sizeof(header)))
        return Result::Closed;
    if (!ValidHeader(header))
        return Result::Malformed;
    message->type = header.type;
    message->requestId = header.requestId;
    message->payload.resize(header.payloadLength);
    if (header.payloadLength > 0 && !ReadFully(fd_, message->payload.data(), header.payloadLength))
        return Result::Closed;
    return Result::Ok;
}

} // namespace host
