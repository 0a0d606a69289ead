// The session host as real processes: started by the first client (once, also when
// clients race), ended when idle, refusing peers of other users and malformed
// messages, and failing a client's calls promptly when it is killed.
#include "platform/host/Channel.h"
#include "platform/host/HostClient.h"
#include "platform/host/HostServer.h"
#include "platform/ntdll/Prefix.h"
#include "tests/platform/host/HostProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <future>
#include <new>
#include <random>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using host::MessageType;
using host::PayloadReader;
using host::PayloadWriter;

using host_testing::Hello;
using host_testing::ProcessAlive;
using host_testing::RawConnect;
using host_testing::WaitFor;

// True when the host closes the connection without answering.
bool ClosedByPeer(int fd)
{
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    char byte;
    return recv(fd, &byte, 1, 0) == 0;
}

class HostLifetime : public ::testing::Test {
protected:
    void TearDown() override
    {
        host::DisconnectFromHost();
        if (hostPid_ > 0)
            WaitFor([&] { return !ProcessAlive(hostPid_); }, 5000);
    }
    testing_support::PrivateRuntime runtime_;
    pid_t hostPid_ = -1;
};

TEST_F(HostLifetime, StartsOnFirstUseAndEndsWhenIdle)
{
    std::string socketPath = host::HostSocketPath();
    struct stat info;
    ASSERT_NE(0, stat(socketPath.c_str(), &info)) << "no host before the first request";
    hostPid_ = Hello();
    ASSERT_GT(hostPid_, 0);
    EXPECT_NE(getpid(), hostPid_);
    EXPECT_TRUE(ProcessAlive(hostPid_));
    ASSERT_EQ(0, stat(socketPath.c_str(), &info));
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(0u, info.st_mode & 077) << "only the user may connect";
    ASSERT_EQ(0, stat(platform::RuntimeDirectory().c_str(), &info));
    EXPECT_EQ(0700u, info.st_mode & 0777);
    EXPECT_EQ(hostPid_, Hello()) << "the connection is kept";

    host::DisconnectFromHost();
    EXPECT_TRUE(WaitFor([&] { return !ProcessAlive(hostPid_); }, 5000))
        << "the host ends when no client is connected";
    EXPECT_NE(0, stat(socketPath.c_str(), &info)) << "and removes its socket";
}

TEST_F(HostLifetime, ClientsStartingAtOnceShareOneHost)
{
    constexpr int kClients = 6;
    int results[2], go[2];
    ASSERT_EQ(0, pipe(results));
    ASSERT_EQ(0, pipe(go));
    std::vector<pid_t> children;
    for (int i = 0; i < kClients; ++i) {
        pid_t child = fork();
        if (child == 0) {
            alarm(30);
            close(go[1]);  // only the parent may end the wait
            pid_t pid = Hello();
            if (write(results[1], &pid, sizeof(pid)) != sizeof(pid))
                _exit(2);
            char unused;
            if (read(go[0], &unused, 1) < 0)
                _exit(2);
            _exit(0);
        }
        children.push_back(child);
    }
    std::vector<pid_t> hosts;
    for (int i = 0; i < kClients; ++i) {
        pid_t pid = -1;
        ASSERT_EQ(static_cast<ssize_t>(sizeof(pid)), read(results[0], &pid, sizeof(pid)));
        hosts.push_back(pid);
    }
    close(go[1]);
    for (pid_t child : children)
        waitpid(child, nullptr, 0);
    for (pid_t pid : hosts)
        EXPECT_EQ(hosts[0], pid) << "every client reached the same host";
    EXPECT_GT(hosts[0], 0);
    hostPid_ = hosts[0];
}

TEST_F(HostLifetime, MalformedMessagesCloseOnlyTheirConnection)
{
    hostPid_ = Hello();
    ASSERT_GT(hostPid_, 0);

    int badMagic = RawConnect();
    host::MessageHeader header{0x12345678, host::kProtocolVersion, 1, 1, 0};
    ASSERT_EQ(static_cast<ssize_t>(sizeof(header)), send(badMagic, &header, sizeof(header), 0));
    EXPECT_TRUE(ClosedByPeer(badMagic));
    close(badMagic);

    int oversized = RawConnect();
    header = {host::kMagic, host::kProtocolVersion, 1, 1, host::kMaxPayload + 4096};
    ASSERT_EQ(static_cast<ssize_t>(sizeof(header)), send(oversized, &header, sizeof(header), 0));
    EXPECT_TRUE(ClosedByPeer(oversized));
    close(oversized);

    int truncated = RawConnect();
    header = {host::kMagic, host::kProtocolVersion, 1, 1, 100};
    ASSERT_EQ(8, send(truncated, &header, 8, 0));
    close(truncated);
    int halfPayload = RawConnect();
    ASSERT_EQ(static_cast<ssize_t>(sizeof(header)), send(halfPayload, &header, sizeof(header), 0));
    ASSERT_EQ(3, send(halfPayload, "abc", 3, 0));
    close(halfPayload);

    // Well framed but with fields that do not decode, or of an unknown type.
    host::Channel channel(RawConnect());
    host::Message reply;
    ASSERT_TRUE(channel.Send(static_cast<uint16_t>(MessageType::Hello), 7, {}));
    ASSERT_EQ(host::Channel::Result::Ok, channel.Receive(&reply));
    EXPECT_EQ(STATUS_INVALID_PARAMETER, PayloadReader(reply.payload).I32());
    ASSERT_TRUE(channel.Send(999, 8, {1, 2, 3}));
    ASSERT_EQ(host::Channel::Result::Ok, channel.Receive(&reply));
    EXPECT_EQ(8u, reply.requestId);
    EXPECT_EQ(STATUS_NOT_IMPLEMENTED, PayloadReader(reply.payload).I32());

    EXPECT_EQ(hostPid_, Hello()) << "the host serves on";
}

TEST_F(HostLifetime, KilledHostFailsTheNextCallThenANewOneStarts)
{
    pid_t first = Hello();
    ASSERT_GT(first, 0);
    ASSERT_EQ(0, kill(first, SIGKILL));
    ASSERT_TRUE(WaitFor([&] { return !ProcessAlive(first); }, 5000));
    NTSTATUS transport = STATUS_SUCCESS;
    EXPECT_EQ(-1, Hello(&transport));
    EXPECT_EQ(STATUS_PORT_DISCONNECTED, transport);
    hostPid_ = Hello(&transport);
    if (transport != STATUS_SUCCESS) {
        std::ifstream log(platform::RuntimeDirectory() + "/host.log");
        std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        ADD_FAILURE() << "host log:\n" << text;
    }
    EXPECT_EQ(STATUS_SUCCESS, transport);
    EXPECT_GT(hostPid_, 0);
    EXPECT_NE(first, hostPid_);
}

TEST_F(HostLifetime, ACallInFlightFailsWhenTheHostDies)
{
    // A host whose handler never answers, in a child process of its own.
    pid_t server = fork();
    if (server == 0) {
        alarm(60);
        host::HostServer stuck;
        stuck.Register(MessageType::ServiceControl,
                       [](const host::PeerIdentity&, PayloadReader&, PayloadWriter&) {
                           pause();
                           return host::ReplyHeader{};
                       });
        _exit(stuck.Run(platform::RuntimeDirectory()));
    }
    ASSERT_TRUE(WaitFor(
        [] {
            int fd = RawConnect();
            close(fd);
            return fd >= 0;
        },
        5000));
    auto call = std::async(std::launch::async, [] {
        host::Reply reply;
        NTSTATUS status = host::Transact(MessageType::ServiceControl, PayloadWriter(), &reply,
                                         host::StartPolicy::OnlyIfRunning);
        host::DisconnectFromHost();
        return status;
    });
    EXPECT_EQ(std::future_status::timeout, call.wait_for(std::chrono::milliseconds(300)));
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
    ASSERT_EQ(std::future_status::ready, call.wait_for(std::chrono::seconds(5)))
        << "the caller must not hang";
    EXPECT_EQ(STATUS_PORT_DISCONNECTED, call.get());
}

TEST_F(HostLifetime, PeersOfAnotherUserAreRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as a second user";
    hostPid_ = Hello();
    ASSERT_GT(hostPid_, 0);
    // Open the way to the socket, so that only the host's own check stands.
    std::string runtime = platform::RuntimeDirectory();
    std::string socketPath = host::HostSocketPath();
    ASSERT_EQ(0, chmod(runtime.c_str(), 0755));
    ASSERT_EQ(0, chmod(socketPath.c_str(), 0777));
    pid_t child = fork();
    if (child == 0) {
        alarm(20);
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(10);
        int fd = RawConnect(socketPath);
        if (fd < 0)
            _exit(11);
        host::Channel channel(fd);
        PayloadWriter hello;
        hello.U32(host::kProtocolVersion);
        host::Message reply;
        bool refused = !channel.Send(static_cast<uint16_t>(MessageType::Hello), 1, hello.Data()) ||
                       channel.Receive(&reply) == host::Channel::Result::Closed;
        _exit(refused ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    chmod(runtime.c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "the other user's request was answered";
    EXPECT_EQ(hostPid_, Hello()) << "and the host serves its own user on";
}

// A transfer area is taken only sealed against shrinking (a client shrinking it under
// the host's mapping would fault the host), once per connection, and transfers through
// it stay within it.
TEST_F(HostLifetime, TransferAreasMustBeSealedAndStayInBounds)
{
    hostPid_ = Hello();
    ASSERT_GT(hostPid_, 0);
    auto attach = [](host::Channel& channel, bool seal, uint32_t size) {
        int fd = memfd_create("test-area", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        if (ftruncate(fd, size) != 0)
            return STATUS_UNSUCCESSFUL;
        if (seal)
            fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW);
        PayloadWriter request;
        request.U32(size);
        bool sent = channel.SendWithDescriptor(
            static_cast<uint16_t>(MessageType::AttachTransferArea), 1, request.Data(), fd);
        close(fd);
        host::Message reply;
        if (!sent || channel.Receive(&reply) != host::Channel::Result::Ok)
            return STATUS_PORT_DISCONNECTED;
        return static_cast<NTSTATUS>(PayloadReader(reply.payload).I32());
    };
    auto readShared = [](host::Channel& channel, uint32_t length) {
        PayloadWriter request;
        request.U64(4).U64(0).U32(length);
        host::Message reply;
        if (!channel.Send(static_cast<uint16_t>(MessageType::ReadShared), 2, request.Data()) ||
            channel.Receive(&reply) != host::Channel::Result::Ok)
            return STATUS_PORT_DISCONNECTED;
        return static_cast<NTSTATUS>(PayloadReader(reply.payload).I32());
    };

    host::Channel unsealed(RawConnect());
    EXPECT_EQ(STATUS_ACCESS_DENIED, attach(unsealed, false, 1 << 20));
    EXPECT_EQ(STATUS_INVALID_PARAMETER, readShared(unsealed, 4096)) << "no area attached";

    host::Channel sealed(RawConnect());
    EXPECT_EQ(STATUS_INVALID_PARAMETER, attach(sealed, true, host::kTransferAreaSize + 4096))
        << "larger than any transfer";
    EXPECT_EQ(STATUS_INVALID_PARAMETER, attach(sealed, true, host::kExchangePageSize))
        << "no room for transfer bytes after the exchange page";
    EXPECT_EQ(STATUS_SUCCESS, attach(sealed, true, 1 << 20));
    EXPECT_EQ(STATUS_INVALID_PARAMETER, attach(sealed, true, 1 << 20)) << "one area per connection";
    EXPECT_EQ(STATUS_INVALID_PARAMETER, readShared(sealed, (1 << 20) + 512)) << "beyond the area";
    EXPECT_EQ(STATUS_INVALID_HANDLE, readShared(sealed, 4096)) << "within it, but no such handle";
    EXPECT_EQ(hostPid_, Hello()) << "the host serves on";
}

// A raw client's area with requests placed in its exchange page: the host answers while
// awake and, once asleep (it says so in the page), when rung; it checks every field as it
// checks a message's, and rings a client that says it sleeps.
class ExchangeClient {
public:
    ExchangeClient() : channel_(RawConnect())
    {
        int fd = memfd_create("test-area", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        EXPECT_EQ(0, ftruncate(fd, host::kTransferAreaSize));
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW);
        void* area =
            mmap(nullptr, host::kTransferAreaSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        EXPECT_NE(MAP_FAILED, area);
        exchange_ = new (area) host::SharedExchange{};
        PayloadWriter request;
        request.U32(host::kTransferAreaSize);
        EXPECT_TRUE(channel_.SendWithDescriptor(
            static_cast<uint16_t>(MessageType::AttachTransferArea), 1, request.Data(), fd));
        close(fd);
        host::Message reply;
        EXPECT_EQ(host::Channel::Result::Ok, channel_.Receive(&reply));
        EXPECT_EQ(STATUS_SUCCESS, PayloadReader(reply.payload).I32());
    }
    ~ExchangeClient() { munmap(exchange_, host::kTransferAreaSize); }

    host::SharedExchange& Exchange() { return *exchange_; }
    host::Channel& Socket() { return channel_; }

    // Places a request, rings when the host says it sleeps, and waits for the answer.
    NTSTATUS Ask(uint32_t writing, uint64_t handle, uint32_t length)
    {
        exchange_->writing.store(writing);
        exchange_->handle.store(handle);
        exchange_->offset.store(0);
        exchange_->length.store(length);
        exchange_->requestSequence.store(++sequence_);
        if (exchange_->hostSleeping.load()) {
            EXPECT_TRUE(channel_.RingDoorbell());
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (exchange_->replySequence.load() != sequence_) {
            if (std::chrono::steady_clock::now() > deadline)
                return STATUS_IO_TIMEOUT;
            usleep(100);
        }
        return exchange_->status.load();
    }

private:
    host::Channel channel_;
    host::SharedExchange* exchange_ = nullptr;
    uint32_t sequence_ = 0;
};

TEST_F(HostLifetime, TheExchangePageIsAnsweredAwakeAndAsleepAndItsFieldsAreChecked)
{
    hostPid_ = Hello();
    ASSERT_GT(hostPid_, 0);
    ExchangeClient client;
    struct Case {
        const char* name;
        uint32_t writing;
        uint64_t handle;
        uint32_t length;
        NTSTATUS expected;
    };
    const Case cases[] = {
        {"read, no such handle", 0, 4, 4096, STATUS_INVALID_HANDLE},
        {"any non-zero is a write", 77, 4, 4096, STATUS_INVALID_HANDLE},
        {"beyond the transfer bytes", 0, 4, host::kTransferDataSize + 1, STATUS_INVALID_PARAMETER},
        {"the whole transfer bytes", 1, 8, host::kTransferDataSize, STATUS_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, client.Ask(c.writing, c.handle, c.length)) << "host awake";
        // Well past the host's watch: it says it sleeps, and the doorbell wakes it.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!client.Exchange().hostSleeping.load() &&
               std::chrono::steady_clock::now() < deadline)
            usleep(1000);
        ASSERT_EQ(1u, client.Exchange().hostSleeping.load());
        EXPECT_EQ(c.expected, client.Ask(c.writing, c.handle, c.length))
            << "host woken by the doorbell";
    }

    // A client that says it sleeps is rung once its answer is in place.
    client.Exchange().clientSleeping.store(1);
    EXPECT_EQ(STATUS_INVALID_HANDLE, client.Ask(0, 4, 512));
    host::Message bell;
    ASSERT_EQ(host::Channel::Result::Ok, client.Socket().Receive(&bell));
    EXPECT_EQ(static_cast<uint16_t>(MessageType::Doorbell), bell.type);
    EXPECT_EQ(hostPid_, Hello()) << "the host serves on";
}

// A doorbell the host rang for an answer the client had already seen waits in the socket;
// the next message's reply is still the one taken.
TEST_F(HostLifetime, AStaleDoorbellDoesNotTakeAReplysPlace)
{
    hostPid_ = Hello();
    ASSERT_GT(hostPid_, 0);
    uint8_t* area = host::TransferArea();
    ASSERT_NE(nullptr, area);
    auto& exchange = *reinterpret_cast<host::SharedExchange*>(area - host::kExchangePageSize);
    for (int round = 0; round < 3; ++round) {
        // Said to sleep, the client is rung after every answer, though it watches for it.
        exchange.clientSleeping.store(1);
        NTSTATUS status = STATUS_SUCCESS;
        uint64_t information = 0;
        ASSERT_EQ(STATUS_SUCCESS, host::TransactShared(false, 4, 0, 4096, &status, &information));
        EXPECT_EQ(STATUS_INVALID_HANDLE, status);
        EXPECT_EQ(hostPid_, Hello()) << "round " << round;
    }
}

// A child forked after its parent attached a transfer area gets an area and connection of
// its own on its first transfer, and the parent's go on working.
TEST_F(HostLifetime, AForkedChildTransfersThroughItsOwnArea)
{
    hostPid_ = Hello();
    ASSERT_GT(hostPid_, 0);
    auto ask = [] {
        NTSTATUS status = STATUS_SUCCESS;
        uint64_t information = 0;
        if (!host::TransferArea())
            return STATUS_NO_MEMORY;
        NTSTATUS transport = host::TransactShared(false, 4, 0, 4096, &status, &information);
        return NT_SUCCESS(transport) ? status : transport;
    };
    ASSERT_EQ(STATUS_INVALID_HANDLE, ask());
    pid_t child = fork();
    if (child == 0)
        _exit(ask() == STATUS_INVALID_HANDLE && ask() == STATUS_INVALID_HANDLE ? 0 : 1);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "the child's transfer went wrong";
    EXPECT_EQ(STATUS_INVALID_HANDLE, ask()) << "the parent's area goes on working";
}

// Requests through the exchange page with pauses on both sides of the time a waiter
// watches before sleeping, from several threads at once: every one is answered, whether
// the host and the client were awake, asleep or just falling asleep, and messages in
// between are answered too. Also with no watch at all (as on a machine of few
// processors), where every request rings the doorbell.
class ExchangeWatch : public HostLifetime, public testing::WithParamInterface<const char*> {};

TEST_P(ExchangeWatch, RequestsAcrossTheWatchBoundaryAreAllAnswered)
{
    // The host started below inherits the setting; this process reads it on every wait.
    struct WatchSetting {
        explicit WatchSetting(const char* value)
        {
            if (value)
                setenv("QUILLON_SPIN_US", value, 1);
        }
        ~WatchSetting() { unsetenv("QUILLON_SPIN_US"); }
    } watch(GetParam());
    hostPid_ = Hello();
    ASSERT_GT(hostPid_, 0);
    auto client = [](unsigned seed) {
        std::mt19937 random(seed);
        for (int i = 0; i < 150; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
            if (!host::TransferArea())
                return std::string("no transfer area");
            NTSTATUS status = STATUS_SUCCESS;
            uint64_t information = 1;
            NTSTATUS transport =
                host::TransactShared(i % 2 == 0, 4, 0, 4096, &status, &information);
            if (transport != STATUS_SUCCESS || status != STATUS_INVALID_HANDLE || information != 0)
                return "request " + std::to_string(i) + " went wrong";
            // A message on the same connection now and then: a doorbell rung for an answer
            // already seen may wait in the socket ahead of its reply.
            if (i % 10 == 0 && Hello() <= 0)
                return "a message after request " + std::to_string(i) + " went wrong";
        }
        host::DisconnectFromHost();
        return std::string();
    };
    std::vector<std::future<std::string>> clients;
    for (unsigned seed = 1; seed <= 4; ++seed)
        clients.push_back(std::async(std::launch::async, client, seed));
    for (auto& done : clients) {
        ASSERT_EQ(std::future_status::ready, done.wait_for(std::chrono::seconds(60)))
            << "a request was never answered";
        EXPECT_EQ("", done.get());
    }
}

// The default watch, none, and a short one that many pauses outlast.
INSTANTIATE_TEST_SUITE_P(Watches, ExchangeWatch, testing::Values(nullptr, "0", "200"));

}  // namespace
