// One end of a host connection: whole messages over a Unix stream socket, never a
// partial one, with SIGPIPE suppressed.
#pragma once

#include "host/Protocol.h"

namespace host {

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
    // Malformed when the header is not one we accept.
    Result Receive(Message* message);

    int Fd() const { return fd_; }

private:
    int fd_;
};

} // namespace host
