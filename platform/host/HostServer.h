// The session host's server: a Unix socket in the runtime folder (mode 0600 in a 0700
// folder) that refuses peers of another user, one thread per connection, and an end
// when no client is connected and nothing keeps the host alive, or when stopped; its
// connection threads have all ended by then. Out of descriptors, it stops taking
// connections for a moment and serves the ones it has.
#pragma once

#include "platform/host/Protocol.h"

#include <ntstatus.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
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
    uint64_t connection = 0;  // this connection's number, unique while the host runs
    int socket = -1;          // the connection's socket, for a handler that waits to watch
    // Where a handler places a descriptor to go with its reply (the reply owns it from
    // then on); nullptr where the request came other than over a connection.
    int* replyDescriptor = nullptr;
};

// A handler reads its request's fields, writes the fields its reply adds after the reply
// header and returns that header's status and information. A request whose fields do not
// decode gets STATUS_INVALID_PARAMETER.
using Handler = std::function<ReplyHeader(const PeerIdentity& peer, PayloadReader& request,
                                          PayloadWriter& reply)>;

class HostServer {
public:
    HostServer();

    void Register(MessageType type, Handler handler);
    // Called when a client process's last connection has closed (the process ended
    // or let go of the host): its handles are to be closed.
    void OnClientGone(std::function<void(pid_t)> callback) { clientGone_ = std::move(callback); }
    // Called when one connection has closed (the client thread ended or let go of the
    // host), before its process's handles are let go.
    void OnConnectionEnded(std::function<void(uint64_t)> callback)
    {
        connectionEnded_ = std::move(callback);
    }
    // Called once Run serves the folder (no other host does), before the first connection.
    void OnServing(std::function<void()> callback) { serving_ = std::move(callback); }
    // Asked when no client is connected: true keeps the host running (a loaded driver).
    void SetKeepAlive(std::function<bool()> keepAlive) { keepAlive_ = std::move(keepAlive); }

    // Serves until idle or stopped. Returns 0, also when another host already serves the
    // folder. Every connection thread has ended when it returns.
    int Run(const std::string& runtimeFolder);
    // Makes Run end soon, from any thread: the connections still open are cut.
    void Stop() { stopping_.store(true); }

    // Answers one request as a connection would: the reply header, then the handler's
    // fields (only the header for an unknown type or undecodable fields).
    void Handle(const PeerIdentity& peer, const Message& request, PayloadWriter& reply);

private:
    // A connection's thread, started, reaped and joined by Run's thread alone.
    struct Connection {
        std::thread thread;
        int socket = -1;     // while the thread serves it; -1 from just before it closes
        bool ended = false;  // the thread has nothing left to do but return
    };

    enum class Accepted { Taken, Refused, OutOfResources };
    // Takes one pending connection and starts its thread. OutOfResources (errno set) when
    // no descriptor, memory or thread was to be had: the connection stays pending, or is
    // dropped, and taking more has to wait until something is freed.
    Accepted AcceptConnection(int listener);
    // A connection thread's whole life: serving, closing, letting the client's handles go.
    void RunConnection(uint64_t id, int fd, PeerIdentity peer);
    void Serve(Channel& channel, PeerIdentity& peer);
    enum class Work { Message, SharedRequest };
    // Waits for the client's next request: a message, or one in the exchange page.
    static Work AwaitWork(Channel& channel, const PeerIdentity& peer, uint32_t answered,
                          std::chrono::nanoseconds watch);
    // Answers the exchange page's request as the ReadShared or WriteShared message would
    // be answered; returns its sequence number.
    uint32_t AnswerSharedRequest(Channel& channel, const PeerIdentity& peer);
    // Maps a client's sealed shared-memory file as the connection's transfer area.
    static NTSTATUS AttachTransferArea(int fd, PayloadReader& request, PeerIdentity* peer);
    // The handler's header, its fields written to reply.
    ReplyHeader Answer(const PeerIdentity& peer, const Message& request, PayloadWriter& reply);
    void ConnectionEnded(pid_t pid);
    // Joins the threads that have ended (Run's thread).
    void ReapEndedThreads();
    // Cuts every connection still open and joins every thread (Run's thread, at its end).
    void EndConnections();

    std::map<uint16_t, Handler> handlers_;  // set before Run, read-only after
    std::function<void(pid_t)> clientGone_;
    std::function<void(uint64_t)> connectionEnded_;
    std::function<bool()> keepAlive_;
    std::function<void()> serving_;
    std::atomic<bool> stopping_{false};

    std::mutex lock_;
    int connections_ = 0;                     // guarded by lock_
    std::map<pid_t, int> connectionsByPid_;   // guarded by lock_
    long long lastActivityMs_ = 0;            // guarded by lock_
    std::map<uint64_t, Connection> threads_;  // guarded by lock_ (thread: Run's thread only)
    uint64_t nextConnection_ = 0;             // guarded by lock_
};

}  // namespace host
