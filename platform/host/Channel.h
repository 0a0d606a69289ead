// One end of a host connection: whole messages over a Unix stream socket, never a
// partial one, with SIGPIPE suppressed; of the descriptors a message carries, one is
// kept for the receiver and every other one is closed.
#pragma once

#include "platform/host/Protocol.h"
#include "platform/ntdll/SpinWait.h"

#include <chrono>

#include <sys/types.h>

struct msghdr;
struct sockaddr_un;

namespace host {

// Fills a Unix socket address for path; false when the path does not fit.
bool UnixSocketAddress(const std::string& path, sockaddr_un* address);

class Channel {
public:
    // Takes the connected socket and widens its buffers, so a large transfer crosses in
    // one piece instead of many small wake-ups.
    explicit Channel(int fd);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    enum class Result { Ok, Closed, Malformed };

    // Sends the payload followed by tail (the bytes of the payload's last field, sent
    // from where they lie instead of copied into it).
    bool Send(uint16_t type, uint32_t requestId, const Buffer& payload, const void* tail = nullptr,
              size_t tailLength = 0);
    // Reads one message: Closed when the peer went away (also mid-message),
    // Malformed when the header is not one we accept. A caller that has just watched for
    // the message itself asks to sleep at once.
    Result Receive(Message* message, bool watchFirst = true);
    // True when a message (or the peer's end) is there to be received, without waiting.
    bool HasInput();
    // Sends a Doorbell without waiting: with the peer's buffer full one is waiting there.
    bool RingDoorbell();
    // Sends a message that carries a file descriptor along.
    bool SendWithDescriptor(uint16_t type, uint32_t requestId, const Buffer& payload, int fd);
    // The descriptor that came with the last message received, or -1; the caller owns it.
    // A message that brings several keeps only its first: the channel closes the others.
    int TakeReceivedDescriptor();

    int Fd() const { return fd_; }

private:
    static constexpr size_t kReadAheadSize = 64u << 10;
    static constexpr size_t kMaxCarried = 253;  // the kernel's limit of descriptors per message

    ssize_t ReceiveOnce(void* into, size_t capacity, int flags);
    ssize_t ReceiveSome(void* into, size_t capacity, std::chrono::nanoseconds watch);
    void KeepDescriptor(msghdr* msg);
    bool ReadExactly(void* buffer, size_t length, std::chrono::nanoseconds watch);

    int fd_;
    int receivedFd_ = -1;
    platform::WaitHistory waits_;  // of this connection's thread for messages
    Buffer readAhead_;
    size_t readAt_ = 0;
    size_t readEnd_ = 0;
};

}  // namespace host
