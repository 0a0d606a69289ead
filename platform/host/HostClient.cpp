// Connects to the host, starting it under a lock so that clients starting at the same
// moment start one host between them.
#include "platform/host/HostClient.h"

#include "platform/host/Channel.h"
#include "platform/ntdll/Prefix.h"
#include "platform/ntdll/SpinWait.h"
#include "platform/ntdll/Trace.h"

#include <atomic>
#include <chrono>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace host {
namespace {

constexpr int kStartWaitMilliseconds = 10000;

struct Connection {
    pid_t owner = 0;  // a forked child must not talk on its parent's connection
    std::unique_ptr<Channel> channel;
    uint8_t* area = nullptr;  // shared transfer area attached to this connection
    bool areaRefused = false;
    bool answered = false;        // a reply has come on this connection
    uint32_t sequence = 0;        // of the last request placed in the area's exchange page
    platform::WaitHistory waits;  // for answers through the exchange page

    void Reset()
    {
        answered = false;
        sequence = 0;
        if (area)
            munmap(area, kTransferAreaSize);
        area = nullptr;
        areaRefused = false;
        channel.reset();
    }
    ~Connection();
};

// Set when the thread's connection has been destroyed (at the thread's end): later
// requests of that thread fail as without a host instead of using the destroyed
// connection. A plain flag, valid to the very end.
thread_local bool t_connectionGone = false;

// The thread's connection, made at its first use. Another thread's end frees it; the main
// thread's is kept to the process's very end, so that static objects that close their
// handles as the process ends (the single-instance mapping, say) still reach the host at
// once, not only when it notices the process gone.
thread_local Connection* t_connectionOfThread = nullptr;  // trivial: valid to the end

struct ConnectionReaper {
    ~ConnectionReaper()
    {
        if (gettid() == getpid())
            return;  // the main thread: static destructors may still need the host
        delete t_connectionOfThread;
        t_connectionOfThread = nullptr;
    }
};
thread_local ConnectionReaper t_connectionReaper;

Connection& ThreadConnection()
{
    if (t_connectionOfThread == nullptr) {
        (void)&t_connectionReaper;  // constructed with the thread's first connection
        t_connectionOfThread = new Connection();
    }
    return *t_connectionOfThread;
}

Connection::~Connection()
{
    if (area)
        munmap(area, kTransferAreaSize);
    area = nullptr;
    channel.reset();
    t_connectionGone = true;
}

thread_local std::string t_pinnedSocket;  // the host this thread talks to, when pinned
std::atomic<uint32_t> g_nextRequestId{1};

// Never the identifier of a request that wants no reply, also once the count wraps.
uint32_t NextRequestId()
{
    uint32_t id;
    do
        id = g_nextRequestId++;
    while (id == kNoReplyRequestId);
    return id;
}

int TryConnect(const std::string& path)
{
    sockaddr_un address;
    if (!UnixSocketAddress(path, &address))
        return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string HostProgram()
{
    if (const char* configured = getenv("QUILLON_HOST_PROGRAM"); configured && *configured)
        return configured;
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length > 0) {
        self[length] = '\0';
        std::string beside = std::string(self, strrchr(self, '/') - self) + "/quillon-host";
        if (access(beside.c_str(), X_OK) == 0)
            return beside;
    }
    return QUILLON_HOST_INSTALLED_PATH;
}

// Starts the host as a daemon: detached from our session, not our child once it runs.
bool SpawnHost(const std::string& runtime)
{
    std::string program = HostProgram();
    std::string log = runtime + "/host.log";
    pid_t first = fork();
    if (first < 0)
        return false;
    if (first == 0) {
        setsid();
        if (fork() != 0)
            _exit(0);
        int devnull = open("/dev/null", O_RDONLY);
        int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (devnull >= 0)
            dup2(devnull, 0);
        if (logFd >= 0) {
            dup2(logFd, 1);
            dup2(logFd, 2);
        }
        // Nothing else of the client's stays open in the long-lived host (a pipe a caller
        // waits on would never reach its end).
        for (int fd = 3; fd < 1024; ++fd)
            close(fd);
        signal(SIGPIPE, SIG_DFL);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(first, &status, 0);
    return true;
}

int ConnectOrStart(StartPolicy policy)
{
    if (!t_pinnedSocket.empty())
        return TryConnect(t_pinnedSocket);  // that session's host only, never a new one
    std::string path = HostSocketPath();
    if (path.empty())
        return -1;
    int fd = TryConnect(path);
    if (fd >= 0 || policy == StartPolicy::OnlyIfRunning)
        return fd;

    std::string runtime = platform::RuntimeDirectory();
    int lock = open((runtime + "/host.start").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (lock < 0)
        return -1;
    while (flock(lock, LOCK_EX) != 0 && errno == EINTR) {
    }
    fd = TryConnect(path);  // another client may have started it meanwhile
    if (fd < 0 && SpawnHost(runtime)) {
        PLATFORM_TRACE(Host, "started the session host for %s", runtime.c_str());
        for (int waited = 0; fd < 0 && waited < kStartWaitMilliseconds; waited += 10) {
            usleep(10000);
            fd = TryConnect(path);
        }
    }
    close(lock);
    return fd;
}

Channel* ThreadChannel(StartPolicy policy)
{
    if (t_connectionGone)
        return nullptr;
    if (ThreadConnection().channel && ThreadConnection().owner != getpid())
        ThreadConnection().Reset();  // inherited through fork: the parent's connection
    if (!ThreadConnection().channel) {
        int fd = ConnectOrStart(policy);
        if (fd < 0)
            return nullptr;
        ThreadConnection().channel = std::make_unique<Channel>(fd);
        ThreadConnection().owner = getpid();
    }
    return ThreadConnection().channel.get();
}

// A doorbell the host rang for an exchange already seen to be answered is still in the
// socket; it means nothing now.
bool ReceiveSkippingDoorbells(Channel& channel, Message* answer)
{
    do {
        if (channel.Receive(answer) != Channel::Result::Ok)
            return false;
    } while (answer->type == static_cast<uint16_t>(MessageType::Doorbell));
    return true;
}

// Watches the exchange page for the host's answer, then sleeps in the socket until the
// host rings; false when the host went away.
bool AwaitSharedReply(Channel& channel, SharedExchange& exchange, uint32_t sequence,
                      std::chrono::nanoseconds watch)
{
    auto answered = [&] {
        return exchange.replySequence.load(std::memory_order_acquire) == sequence;
    };
    if (platform::WatchFor(watch, answered))
        return true;
    while (RaiseSleepingFlag(exchange.clientSleeping, answered)) {
        Message bell;
        Channel::Result result = channel.Receive(&bell, false);
        exchange.clientSleeping.store(0);
        if (result != Channel::Result::Ok ||
            bell.type != static_cast<uint16_t>(MessageType::Doorbell))
            return false;
        // An earlier exchange's late doorbell may have woken us: look again, then sleep again.
    }
    return true;
}

}  // namespace

PayloadReader Reply::Body() const
{
    if (payload.size() < kReplyHeaderSize)
        return PayloadReader(nullptr, 0);
    return PayloadReader(payload.data() + kReplyHeaderSize, payload.size() - kReplyHeaderSize);
}

bool ReadReply(Buffer payload, Reply* reply)
{
    PayloadReader header(payload);
    reply->status = header.I32();
    reply->information = header.U64();
    reply->payload = std::move(payload);
    if (header.Ok(false))
        return true;
    reply->status = STATUS_UNSUCCESSFUL;
    reply->information = 0;
    return false;
}

NTSTATUS TransactShared(bool writing, uint64_t handle, uint64_t offset, uint32_t length,
                        NTSTATUS* status, uint64_t* information)
{
    *status = STATUS_UNSUCCESSFUL;
    *information = 0;
    if (t_connectionGone)
        return STATUS_PORT_DISCONNECTED;
    Channel* channel = ThreadConnection().channel.get();
    if (!ThreadConnection().area || !channel || ThreadConnection().owner != getpid())
        return STATUS_PORT_DISCONNECTED;
    auto& exchange = *reinterpret_cast<SharedExchange*>(ThreadConnection().area);
    exchange.writing.store(writing ? 1 : 0, std::memory_order_relaxed);
    exchange.length.store(length, std::memory_order_relaxed);
    exchange.handle.store(handle, std::memory_order_relaxed);
    exchange.offset.store(offset, std::memory_order_relaxed);
    uint32_t sequence = ++ThreadConnection().sequence;
    exchange.requestSequence.store(sequence);
    auto start = std::chrono::steady_clock::now();
    if ((exchange.hostSleeping.load() && !channel->RingDoorbell()) ||
        !AwaitSharedReply(*channel, exchange, sequence, ThreadConnection().waits.Watch())) {
        DisconnectFromHost();
        return STATUS_PORT_DISCONNECTED;
    }
    ThreadConnection().waits.Record(std::chrono::steady_clock::now() - start);
    *status = exchange.status.load(std::memory_order_relaxed);
    *information = exchange.information.load(std::memory_order_relaxed);
    return STATUS_SUCCESS;
}

std::string HostSocketPath()
{
    std::string runtime = platform::RuntimeDirectory();
    return runtime.empty() ? std::string() : runtime + "/host.sock";
}

void DisconnectFromHost()
{
    if (!t_connectionGone)
        ThreadConnection().Reset();
}

void PinThreadToHost(const std::string& socketPath)
{
    t_pinnedSocket = socketPath;
}

uint8_t* TransferArea()
{
    if (t_connectionGone)
        return nullptr;
    if (ThreadConnection().channel && ThreadConnection().owner != getpid())
        ThreadConnection().Reset();  // inherited through fork: the parent's area and connection
    if (ThreadConnection().area)
        return ThreadConnection().area + kExchangePageSize;
    if (ThreadConnection().areaRefused)
        return nullptr;
    const char* transport = getenv("QUILLON_TRANSPORT");
    Channel* channel = ThreadChannel(StartPolicy::OnlyIfRunning);
    if (!channel || (transport && strcmp(transport, "socket") == 0)) {
        ThreadConnection().areaRefused = channel != nullptr;
        return nullptr;
    }
    ThreadConnection().areaRefused = true;
    int fd = memfd_create("quillon-transfer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return nullptr;
    void* area = MAP_FAILED;
    if (ftruncate(fd, kTransferAreaSize) == 0 &&
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0)
        area = mmap(nullptr, kTransferAreaSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (area == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    // Set up before the host sees it: the host writes its flag there from its first look.
    new (area) SharedExchange{};
    PayloadWriter request;
    request.U32(kTransferAreaSize);
    uint16_t type = static_cast<uint16_t>(MessageType::AttachTransferArea);
    uint32_t requestId = NextRequestId();
    Message answer;
    bool sent = channel->SendWithDescriptor(type, requestId, request.Data(), fd);
    close(fd);
    if (!sent || channel->Receive(&answer) != Channel::Result::Ok ||
        answer.requestId != requestId) {
        munmap(area, kTransferAreaSize);
        DisconnectFromHost();
        return nullptr;
    }
    ThreadConnection().answered = true;
    Reply reply;
    if (!ReadReply(std::move(answer.payload), &reply) || !NT_SUCCESS(reply.status)) {
        munmap(area, kTransferAreaSize);
        return nullptr;
    }
    ThreadConnection().area = static_cast<uint8_t*>(area);
    ThreadConnection().areaRefused = false;
    return ThreadConnection().area + kExchangePageSize;
}

NTSTATUS Transact(MessageType type, const PayloadWriter& request, Reply* reply, StartPolicy policy)
{
    return TransactWithTail(type, request, nullptr, 0, reply, policy);
}

NTSTATUS Notify(MessageType type, const PayloadWriter& request)
{
    Channel* channel = ThreadChannel(StartPolicy::OnlyIfRunning);
    if (!channel)
        return STATUS_CONNECTION_REFUSED;
    if (!channel->Send(static_cast<uint16_t>(type), kNoReplyRequestId, request.Data())) {
        DisconnectFromHost();
        return STATUS_PORT_DISCONNECTED;
    }
    return STATUS_SUCCESS;
}

NTSTATUS TransactWithTail(MessageType type, const PayloadWriter& request, const void* tail,
                          uint32_t tailLength, Reply* reply, StartPolicy policy)
{
    uint16_t wireType = static_cast<uint16_t>(type);
    // A connection that never got an answer may have reached a host that was just ending
    // for want of clients (it never took the connection), so such a request is sent once
    // more on a new connection; one that did get answers failed with its host.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Channel* channel = ThreadChannel(policy);
        if (!channel)
            return attempt == 0 ? STATUS_CONNECTION_REFUSED : STATUS_PORT_DISCONNECTED;
        bool fresh = !ThreadConnection().answered;
        uint32_t requestId = NextRequestId();
        Message answer;
        if (channel->Send(wireType, requestId, request.Data(), tail, tailLength) &&
            ReceiveSkippingDoorbells(*channel, &answer) && answer.requestId == requestId &&
            answer.type == (wireType | kReplyFlag)) {
            ThreadConnection().answered = true;
            if (ReadReply(std::move(answer.payload), reply))
                return STATUS_SUCCESS;
            DisconnectFromHost();  // the host took the request, but its answer is no reply
            break;
        }
        DisconnectFromHost();
        if (!fresh)
            break;
    }
    return STATUS_PORT_DISCONNECTED;
}

NTSTATUS TransactForDescriptor(MessageType type, const PayloadWriter& request, Reply* reply,
                               int* descriptor)
{
    NTSTATUS transport = Transact(type, request, reply);
    Channel* channel = t_connectionGone ? nullptr : ThreadConnection().channel.get();
    *descriptor = transport == STATUS_SUCCESS && channel ? channel->TakeReceivedDescriptor() : -1;
    return transport;
}

}  // namespace host
