// Accepts connections, checks their peers and serves each on its own thread. Shutdown
// rule: only Run's thread starts, reaps and joins connection threads. Run ends when no
// connection is open and nothing keeps the host alive, or once Stop was called; it then
// closes the listener, so no connection is taken any more, shuts down the socket of every
// connection still open, so its thread's wait for a request returns at once (one inside
// a handler ends when the handler returns), and joins every thread, also those whose
// connection has ended but which are still letting the client's handles go. Nothing of
// the server runs after Run returns, so what its handlers use may be destroyed then.
// lock_ guards counts and the thread table only: no handler, callback or send runs under
// it. A socket is shut down under it (that never blocks), so that the thread cannot
// close it, and its number be reused, meanwhile.
#include "platform/host/HostServer.h"

#include "platform/host/Channel.h"
#include "platform/ntdll/SpinWait.h"
#include "platform/ntdll/Trace.h"

#include <ntstatus.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <system_error>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace host {
namespace {

constexpr long long kIdleGraceMs = 1000;   // lets short client runs reuse one host
constexpr long long kAcceptPauseMs = 100;  // rest of the listener when out of descriptors

long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int ListenAt(const std::string& path)
{
    sockaddr_un address;
    if (!UnixSocketAddress(path, &address))
        return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    unlink(path.c_str());  // a socket left by a host that died; we hold the host lock
    mode_t previous = umask(0077);
    int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    umask(previous);
    if (bound != 0 || listen(fd, 64) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The supplementary groups of a process, from /proc: for kernels whose sockets do not
// tell them. False when the process's status cannot be read.
bool ProcessGroups(pid_t pid, std::vector<gid_t>* groups)
{
    FILE* status = fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "re");
    if (!status)
        return false;
    char line[4096];
    while (fgets(line, sizeof(line), status)) {
        if (strncmp(line, "Groups:", 7) != 0)
            continue;
        char* at = line + 7;
        char* end = nullptr;
        for (unsigned long group = strtoul(at, &end, 10); end != at;
             group = strtoul(at, &end, 10)) {
            groups->push_back(static_cast<gid_t>(group));
            at = end;
        }
        break;
    }
    fclose(status);
    return true;
}

// The supplementary groups the peer had when it connected, from the socket itself: no
// descriptor is needed (the host may have none to spare) and a pid reused meanwhile
// cannot lend its groups.
bool PeerGroups(int fd, pid_t pid, std::vector<gid_t>* groups)
{
    groups->resize(64);
    for (;;) {
        socklen_t length = static_cast<socklen_t>(groups->size() * sizeof(gid_t));
        if (getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, groups->data(), &length) == 0) {
            groups->resize(length / sizeof(gid_t));
            return true;
        }
        if (errno == ERANGE && length / sizeof(gid_t) > groups->size()) {
            groups->resize(length / sizeof(gid_t));  // the length needed came back
            continue;
        }
        groups->clear();
        return errno == ENOPROTOOPT && ProcessGroups(pid, groups);
    }
}

// Failures of accept that concern only the connection at hand. Any other (no descriptor
// or memory left) would fail again at once, until something is freed.
bool ConnectionOnlyFailure(int error)
{
    return error == EINTR || error == EAGAIN || error == EWOULDBLOCK || error == ECONNABORTED ||
           error == EPROTO || error == EPERM;
}

// Writes a reply: its header, reserved first and filled in with what body returns once
// body has written the fields that follow it. Every reply the host sends is made here.
template <typename Body> void WriteReply(PayloadWriter& reply, Body body)
{
    size_t at = reply.Size();
    reply.I32(0).U64(0);
    ReplyHeader header = body();
    reply.PatchU32(at, static_cast<uint32_t>(header.status));
    reply.PatchU64(at + 4, header.information);
}

}  // namespace

HostServer::HostServer()
{
    Register(
        MessageType::Hello, [](const PeerIdentity&, PayloadReader& request, PayloadWriter& reply) {
            uint32_t version = request.U32();
            if (!request.Ok())
                return ReplyHeader{STATUS_INVALID_PARAMETER};
            reply.U32(kProtocolVersion).U32(static_cast<uint32_t>(getpid()));
            return ReplyHeader{version == kProtocolVersion ? STATUS_SUCCESS : STATUS_NOT_SUPPORTED};
        });
}

void HostServer::Register(MessageType type, Handler handler)
{
    handlers_[static_cast<uint16_t>(type)] = std::move(handler);
}

ReplyHeader HostServer::Answer(const PeerIdentity& peer, const Message& request,
                               PayloadWriter& reply)
{
    auto found = handlers_.find(request.type);
    if (found == handlers_.end())
        return ReplyHeader{STATUS_NOT_IMPLEMENTED};
    PayloadReader reader(request.payload);
    return found->second(peer, reader, reply);
}

void HostServer::Handle(const PeerIdentity& peer, const Message& request, PayloadWriter& reply)
{
    WriteReply(reply, [&] { return Answer(peer, request, reply); });
}

NTSTATUS HostServer::AttachTransferArea(int fd, PayloadReader& request, PeerIdentity* peer)
{
    uint32_t size = request.U32();
    if (fd < 0 || !request.Ok() || size <= kExchangePageSize || size > kTransferAreaSize ||
        peer->transfer) {
        if (fd >= 0)
            close(fd);
        return STATUS_INVALID_PARAMETER;
    }
    // The client must not be able to shrink the file under the mapping (that would
    // fault the host), so only a file sealed against shrinking of at least the size
    // is taken.
    struct stat info;
    int seals = fcntl(fd, F_GET_SEALS);
    if (seals < 0 || !(seals & F_SEAL_SHRINK) || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size < static_cast<off_t>(size)) {
        close(fd);
        return STATUS_ACCESS_DENIED;
    }
    void* area = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (area == MAP_FAILED)
        return STATUS_INSUFFICIENT_RESOURCES;
    peer->exchange = static_cast<SharedExchange*>(area);
    peer->transfer = static_cast<uint8_t*>(area) + kExchangePageSize;
    peer->transferSize = size - kExchangePageSize;
    return STATUS_SUCCESS;
}

HostServer::Work HostServer::AwaitWork(Channel& channel, const PeerIdentity& peer,
                                       uint32_t answered, std::chrono::nanoseconds watch)
{
    SharedExchange* exchange = peer.exchange;
    if (!exchange)
        return Work::Message;  // the receive watches the socket before it sleeps
    auto requested = [&] {
        return exchange->requestSequence.load(std::memory_order_acquire) != answered;
    };
    bool message = false;
    unsigned turn = 0;
    auto work = [&] {
        if (requested())
            return true;
        // The socket is looked at on every 64th turn only: that is a system call.
        message = turn++ % 64 == 0 && channel.HasInput();
        return message;
    };
    if (platform::WatchFor(watch, work))
        return message ? Work::Message : Work::SharedRequest;
    return RaiseSleepingFlag(exchange->hostSleeping, requested) ? Work::Message
                                                                : Work::SharedRequest;
}

uint32_t HostServer::AnswerSharedRequest(Channel& channel, const PeerIdentity& peer)
{
    SharedExchange& exchange = *peer.exchange;
    uint32_t sequence = exchange.requestSequence.load(std::memory_order_acquire);
    bool writing = exchange.writing.load(std::memory_order_relaxed) != 0;
    PayloadWriter fields;
    fields.U64(exchange.handle.load(std::memory_order_relaxed))
        .U64(exchange.offset.load(std::memory_order_relaxed))
        .U32(exchange.length.load(std::memory_order_relaxed));
    Message request;
    request.type =
        static_cast<uint16_t>(writing ? MessageType::WriteShared : MessageType::ReadShared);
    request.payload = fields.Data();
    PayloadWriter fieldsAfter;  // a shared transfer's reply adds none
    ReplyHeader header = Answer(peer, request, fieldsAfter);
    exchange.status.store(header.status, std::memory_order_relaxed);
    exchange.information.store(header.information, std::memory_order_relaxed);
    exchange.replySequence.store(sequence);
    if (exchange.clientSleeping.load())
        channel.RingDoorbell();
    return sequence;
}

void HostServer::RunConnection(uint64_t id, int fd, PeerIdentity peer)
{
    {
        Channel channel(fd);
        Serve(channel, peer);
        std::lock_guard<std::mutex> guard(lock_);
        threads_.at(id).socket = -1;  // the channel closes it next
    }
    if (connectionEnded_)
        connectionEnded_(id);
    ConnectionEnded(peer.pid);
    std::lock_guard<std::mutex> guard(lock_);
    threads_.at(id).ended = true;
}

void HostServer::Serve(Channel& channel, PeerIdentity& peer)
{
    Message request;
    uint32_t answered = 0;        // the exchange page's last request answered
    platform::WaitHistory waits;  // for requests, once they may come through the exchange page
    for (;;) {
        auto start = std::chrono::steady_clock::now();
        if (AwaitWork(channel, peer, answered, waits.Watch()) == Work::SharedRequest) {
            waits.Record(std::chrono::steady_clock::now() - start);
            answered = AnswerSharedRequest(channel, peer);
            continue;
        }
        bool exchanging = peer.exchange != nullptr;
        Channel::Result result = channel.Receive(&request, !exchanging);
        if (exchanging) {
            peer.exchange->hostSleeping.store(0);
            waits.Record(std::chrono::steady_clock::now() - start);
        }
        if (result == Channel::Result::Malformed) {
            fprintf(stderr, "quillon-host: malformed message from pid %d; connection closed\n",
                    peer.pid);
            break;
        }
        if (result != Channel::Result::Ok)
            break;
        // Only the attach takes the descriptor a message brought; for any other it closes
        // here (the channel closed every further one as it arrived).
        int descriptor = channel.TakeReceivedDescriptor();
        bool attaching = request.type == static_cast<uint16_t>(MessageType::AttachTransferArea);
        if (!attaching && descriptor >= 0)
            close(descriptor);
        if (request.type == static_cast<uint16_t>(MessageType::Doorbell))
            continue;  // the exchange page is looked at next
        PayloadWriter reply;
        int replyDescriptor = -1;
        if (attaching) {
            PayloadReader reader(request.payload);
            WriteReply(reply,
                       [&] { return ReplyHeader{AttachTransferArea(descriptor, reader, &peer)}; });
        } else {
            peer.replyDescriptor = &replyDescriptor;
            Handle(peer, request, reply);
            peer.replyDescriptor = nullptr;
        }
        if (request.requestId == kNoReplyRequestId && replyDescriptor < 0)
            continue;  // the client only told us something
        uint16_t replyType = request.type | kReplyFlag;
        bool sent = replyDescriptor < 0 ? channel.Send(replyType, request.requestId, reply.Data())
                                        : channel.SendWithDescriptor(replyType, request.requestId,
                                                                     reply.Data(), replyDescriptor);
        if (replyDescriptor >= 0)
            close(replyDescriptor);
        if (!sent)
            break;
    }
    if (peer.exchange)
        munmap(peer.exchange, peer.transferSize + kExchangePageSize);
}

void HostServer::ConnectionEnded(pid_t pid)
{
    bool processGone = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        --connections_;
        if (--connectionsByPid_[pid] == 0) {
            connectionsByPid_.erase(pid);
            processGone = true;
        }
        lastActivityMs_ = NowMs();
    }
    if (processGone && clientGone_)
        clientGone_(pid);
}

HostServer::Accepted HostServer::AcceptConnection(int listener)
{
    int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return ConnectionOnlyFailure(errno) ? Accepted::Refused : Accepted::OutOfResources;
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        credentials.uid != geteuid()) {
        fprintf(stderr, "quillon-host: refused a peer of user %u\n", credentials.uid);
        close(fd);
        return Accepted::Refused;
    }
    PeerIdentity peer{credentials.pid, credentials.uid, credentials.gid, {}};
    peer.socket = fd;
    if (!PeerGroups(fd, peer.pid, &peer.groups)) {
        int error = errno;
        close(fd);  // who it is cannot be told in full: it gets no answers
        errno = error;
        return error == EMFILE || error == ENFILE || error == ENOMEM ? Accepted::OutOfResources
                                                                     : Accepted::Refused;
    }
    uint64_t id;
    {
        std::lock_guard<std::mutex> guard(lock_);
        ++connections_;
        ++connectionsByPid_[peer.pid];
        id = nextConnection_++;
        threads_[id].socket = fd;
    }
    peer.connection = id;
    std::thread thread;
    try {
        thread = std::thread(&HostServer::RunConnection, this, id, fd, peer);
    } catch (const std::system_error& failure) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            threads_.erase(id);
        }
        close(fd);
        ConnectionEnded(peer.pid);
        errno = failure.code().value();
        return Accepted::OutOfResources;  // no thread to be had: the same as no descriptor
    }
    std::lock_guard<std::mutex> guard(lock_);
    threads_.at(id).thread = std::move(thread);
    return Accepted::Taken;
}

void HostServer::ReapEndedThreads()
{
    std::vector<std::thread> ended;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (auto at = threads_.begin(); at != threads_.end();) {
            if (!at->second.ended) {
                ++at;
                continue;
            }
            ended.push_back(std::move(at->second.thread));
            at = threads_.erase(at);
        }
    }
    for (std::thread& thread : ended)
        thread.join();
}

void HostServer::EndConnections()
{
    std::vector<std::thread> running;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (auto& [id, connection] : threads_) {
            if (connection.socket >= 0)
                shutdown(connection.socket, SHUT_RDWR);
            running.push_back(std::move(connection.thread));
        }
    }
    // The entries stay until their threads have ended: each thread marks its own.
    for (std::thread& thread : running)
        thread.join();
    std::lock_guard<std::mutex> guard(lock_);
    threads_.clear();
}

int HostServer::Run(const std::string& runtimeFolder)
{
    signal(SIGPIPE, SIG_IGN);
    int lock = open((runtimeFolder + "/host.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0)
        return 0;  // another host serves this folder
    std::string socketPath = runtimeFolder + "/host.sock";
    int listener = ListenAt(socketPath);
    if (listener < 0) {
        fprintf(stderr, "quillon-host: cannot listen at %s: %s\n", socketPath.c_str(),
                strerror(errno));
        return 1;
    }
    PLATFORM_TRACE(Host, "host %d serving %s", getpid(), socketPath.c_str());
    if (serving_)
        serving_();
    {
        std::lock_guard<std::mutex> guard(lock_);
        lastActivityMs_ = NowMs();
    }
    long long acceptPausedUntil = 0;  // while out of descriptors: the listener rests
    bool outOfResources = false;
    while (!stopping_.load()) {
        ReapEndedThreads();
        long long now = NowMs();
        bool paused = now < acceptPausedUntil;
        // poll passes over a negative descriptor: a pending connection waits in the
        // backlog meanwhile instead of waking the loop again and again.
        pollfd waiting{paused ? -1 : listener, POLLIN, 0};
        int ready = poll(&waiting, 1, paused ? static_cast<int>(acceptPausedUntil - now) : 200);
        if (ready > 0) {
            Accepted accepted = AcceptConnection(listener);
            if (accepted == Accepted::OutOfResources) {
                if (!outOfResources)
                    fprintf(
                        stderr,
                        "quillon-host: cannot take a connection: %s; trying again every %lld ms\n",
                        strerror(errno), kAcceptPauseMs);
                acceptPausedUntil = NowMs() + kAcceptPauseMs;
            }
            outOfResources = accepted == Accepted::OutOfResources;
            continue;
        }
        // Only this thread takes connections, so none is opened between the look and the
        // question asked of the host's keeper, which is asked without the lock.
        bool idle;
        {
            std::lock_guard<std::mutex> guard(lock_);
            idle = connections_ == 0 && NowMs() - lastActivityMs_ >= kIdleGraceMs;
        }
        if (idle && !(keepAlive_ && keepAlive_()))
            break;
    }
    unlink(socketPath.c_str());
    close(listener);
    EndConnections();
    close(lock);
    PLATFORM_TRACE(Host, "host %d ends: %s", getpid(), stopping_.load() ? "stopped" : "no clients");
    return 0;
}

}  // namespace host
