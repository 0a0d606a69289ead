// The client side of the session host: each thread talks to the host over its own
// connection, which the first request opens, starting the host when none runs. The
// host learns who is asking from the socket's peer credentials, not from the request.
#pragma once

#include "platform/host/Protocol.h"

#include <ntstatus.h>

namespace host {

enum class StartPolicy { StartHost, OnlyIfRunning };

// A reply as a client reads it: the header's status and information, then the fields
// the message's reply adds, read from Body().
struct Reply {
    NTSTATUS status = STATUS_UNSUCCESSFUL;
    uint64_t information = 0;
    Buffer payload;  // the whole reply, header first

    PayloadReader Body() const;
};

// Takes a reply's payload and reads its header: the one place a client does. False when
// the payload is too short to hold the header.
bool ReadReply(Buffer payload, Reply* reply);

// Sends one request and waits for its reply. STATUS_SUCCESS when the exchange took place
// (the operation's own status is the reply's); otherwise a transport failure:
// STATUS_CONNECTION_REFUSED when no host runs or one cannot be started,
// STATUS_PORT_DISCONNECTED when the host went away during the exchange or answered with
// something that is not a reply.
NTSTATUS Transact(MessageType type, const PayloadWriter& request, Reply* reply,
                  StartPolicy policy = StartPolicy::StartHost);

// Sends a request that wants no reply, without waiting (the host takes it in order with
// this thread's other requests). STATUS_SUCCESS when it went out; a transport failure
// as Transact gives one otherwise. Never starts a host.
NTSTATUS Notify(MessageType type, const PayloadWriter& request);

// The same, with the request's last field's bytes sent from where they lie (the caller
// wrote that field's length).
NTSTATUS TransactWithTail(MessageType type, const PayloadWriter& request, const void* tail,
                          uint32_t tailLength, Reply* reply, StartPolicy policy);

// The same, for a request whose reply may bring a descriptor along: *descriptor gets it
// (the caller owns it), or -1 when the reply brought none or the exchange failed.
NTSTATUS TransactForDescriptor(MessageType type, const PayloadWriter& request, Reply* reply,
                               int* descriptor);

// This thread's shared transfer bytes with the host (kTransferDataSize of them, the area
// attached on first use), or nullptr when there is none: no host, or
// QUILLON_TRANSPORT=socket, which sends every transfer's bytes through the socket instead.
uint8_t* TransferArea();

// Asks the host to read into or write from this thread's transfer bytes (TransferArea()
// first), through the area's exchange page. STATUS_SUCCESS when the exchange took place,
// with the operation's status and byte count set; STATUS_PORT_DISCONNECTED when the host
// went away (or no area is attached).
NTSTATUS TransactShared(bool writing, uint64_t handle, uint64_t offset, uint32_t length,
                        NTSTATUS* status, uint64_t* information);

// The socket of the runtime folder's host.
std::string HostSocketPath();

// Drops this thread's connection (the next request opens a new one).
void DisconnectFromHost();

// Makes this thread talk to the host at socketPath from now on, instead of the runtime
// folder's in force when it connects: for a thread that another thread starts for one
// session (it never reads the environment the other may be changing).
void PinThreadToHost(const std::string& socketPath);

}  // namespace host
