// The session host's server: a Unix socket in the runtime folder (mode 0600 in a 0700
// folder) that refuses peers of another user, one thread per connection, and an end
// when no client is connected and nothing keeps the host alive. Out of descriptors, it
// stops taking connections for a moment and serves the ones it has.
#pragma once

#include "host/Protocol.h"

#include <ntstatus.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include <sys/types.h>

namespace host {

class Channel;

// Who sent a request (from the socket's peer credentials) and the connection's shared
// transfer area, when the client attached one.
struct PeerIdentity {
    pid_t pid;
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;           // supplementary groups at connect, from the socket
    SharedExchange* exchange = nullptr;  // the area's first page
    uint8_t* transfer = nullptr;         // the area's transfer bytes, after that page
    uint32_t transferSize = 0;
};

// A handler reads its request's fields and writes the reply, which starts with an
// NTSTATUS. A request whose fields do not decode gets STATUS_INVALID_PARAMETER.
using Handler =
    std::function<void(const PeerIdentity& peer, PayloadReader& request, PayloadWriter& reply)>;

class HostServer {
public:
    HostServer();

    void Register(MessageType type, Handler handler);
    // Called when a client process's last connection has closed (the process ended
    // or let go of the host): its handles are to be closed.
    void OnClientGone(std::function<void(pid_t)> callback) { clientGone_ = std::move(callback); }
    // Asked when no client is connected: true keeps the host running (a loaded driver).
    void SetKeepAlive(std::function<bool()> keepAlive) { keepAlive_ = std::move(keepAlive); }

    // Serves until idle. Returns 0, also when another host already serves the folder.
    int Run(const std::string& runtimeFolder);

    // Answers one request as a connection would (the handler's reply, or the status for
    // an unknown type or undecodable fields).
    void Handle(const PeerIdentity& peer, const Message& request, PayloadWriter& reply);

private:
    enum class Accepted { Taken, Refused, OutOfResources };
    // Takes one pending connection and starts its thread. OutOfResources (errno set) when
    // no descriptor, memory or thread was to be had: the connection stays pending, or is
    // dropped, and taking more has to wait until something is freed.
    Accepted AcceptConnection(int listener);
    void Serve(int fd, PeerIdentity peer);
    enum class Work { Message, SharedRequest };
    // Waits for the client's next request: a message, or one in the exchange page.
    static Work AwaitWork(Channel& channel, const PeerIdentity& peer, uint32_t answered,
                          std::chrono::nanoseconds watch);
    // Answers the exchange page's request as the ReadShared or WriteShared message would
    // be answered; returns its sequence number.
    uint32_t AnswerSharedRequest(Channel& channel, const PeerIdentity& peer);
    // Maps a client's sealed shared-memory file as the connection's transfer area.
    static NTSTATUS AttachTransferArea(int fd, PayloadReader& request, PeerIdentity* peer);
    void ConnectionEnded(pid_t pid);

    std::map<uint16_t, Handler> handlers_;  // set before Run, read-only after
    std::function<void(pid_t)> clientGone_;
    std::function<bool()> keepAlive_;

    std::mutex lock_;
    int connections_ = 0;                    // guarded by lock_
    std::map<pid_t, int> connectionsByPid_;  // guarded by lock_
    long long lastActivityMs_ = 0;           // guarded by lock_
};

}  // namespace host
