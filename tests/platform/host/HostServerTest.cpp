// The session host's descriptors, counted in /proc of a real host process: every
// descriptor a message brings is closed unless its request takes it, and out of
// descriptors the host neither spins on its listener nor stops answering the
// connections it has, and takes new ones again once some are freed. And the server's
// end, in this process: it returns only once every connection thread has ended, also
// one still letting its client's handles go, and a stop cuts the connections still open.
#include "platform/host/Channel.h"
#include "platform/host/HostClient.h"
#include "platform/host/HostServer.h"
#include "platform/ntdll/Prefix.h"
#include "tests/platform/host/HostProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using host::MessageType;
using host::PayloadReader;
using host::PayloadWriter;
using host_testing::Hello;
using host_testing::OpenDescriptors;
using host_testing::ProcessAlive;
using host_testing::RawConnect;
using host_testing::SendCarrying;
using host_testing::WaitFor;

// A raw connection whose replies fail after a while instead of hanging the test.
std::unique_ptr<host::Channel> Connect()
{
    int fd = RawConnect();
    EXPECT_GE(fd, 0);
    timeval timeout{20, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    return std::make_unique<host::Channel>(fd);
}

// The status leading the reply to the last request, or STATUS_PORT_DISCONNECTED.
NTSTATUS ReplyStatus(host::Channel& channel)
{
    host::Message reply;
    if (channel.Receive(&reply) != host::Channel::Result::Ok)
        return STATUS_PORT_DISCONNECTED;
    return PayloadReader(reply.payload).I32();
}

NTSTATUS AskHello(host::Channel& channel)
{
    PayloadWriter hello;
    hello.U32(host::kProtocolVersion);
    if (!channel.Send(static_cast<uint16_t>(MessageType::Hello), 1, hello.Data()))
        return STATUS_PORT_DISCONNECTED;
    return ReplyStatus(channel);
}

// Descriptors of this process to send: each a new one, closed again by the test.
class Descriptors {
public:
    ~Descriptors()
    {
        for (int fd : opened_)
            close(fd);
    }
    std::vector<int> Null(size_t count)
    {
        std::vector<int> fds;
        for (size_t i = 0; i < count; ++i)
            fds.push_back(Keep(open("/dev/null", O_RDONLY | O_CLOEXEC)));
        return fds;
    }
    int SealedArea(uint32_t size)
    {
        int fd = Keep(memfd_create("test-area", MFD_CLOEXEC | MFD_ALLOW_SEALING));
        EXPECT_EQ(0, ftruncate(fd, size));
        EXPECT_EQ(0, fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW));
        return fd;
    }

private:
    int Keep(int fd)
    {
        EXPECT_GE(fd, 0);
        opened_.push_back(fd);
        return fd;
    }
    std::vector<int> opened_;
};

class HostDescriptors : public ::testing::Test {
protected:
    void TearDown() override
    {
        connections_.clear();
        host::DisconnectFromHost();
        if (hostPid_ > 0)
            WaitFor([&] { return !ProcessAlive(hostPid_); }, 10000);
    }

    testing_support::PrivateRuntime runtime_;
    pid_t hostPid_ = -1;
    std::vector<std::unique_ptr<host::Channel>> connections_;
};

TEST_F(HostDescriptors, EveryDescriptorAMessageBringsIsClosedUnlessTaken)
{
    hostPid_ = Hello();
    ASSERT_GT(hostPid_, 0);
    std::unique_ptr<host::Channel> channel = Connect();
    ASSERT_EQ(STATUS_SUCCESS, AskHello(*channel));
    // The least of a few readings: other work of the host may hold one for a moment.
    int before = OpenDescriptors(hostPid_);
    for (int reading = 0; reading < 10; ++reading) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        before = std::min(before, OpenDescriptors(hostPid_));
    }
    ASSERT_GT(before, 0);

    PayloadWriter hello;
    hello.U32(host::kProtocolVersion);
    PayloadWriter attach;
    attach.U32(1 << 20);
    Descriptors mine;
    struct Case {
        const char* name;
        uint16_t type;
        host::Buffer payload;
        std::vector<int> descriptors;
        NTSTATUS expected;
    };
    const Case cases[] = {
        {"a request that takes none", static_cast<uint16_t>(MessageType::Hello), hello.Data(),
         mine.Null(4), STATUS_SUCCESS},
        {"the most one message can carry", static_cast<uint16_t>(MessageType::Hello), hello.Data(),
         mine.Null(253), STATUS_SUCCESS},
        {"an unknown type", 999, {1, 2, 3}, mine.Null(3), STATUS_NOT_IMPLEMENTED},
        {"an attach whose first is no area", static_cast<uint16_t>(MessageType::AttachTransferArea),
         attach.Data(), mine.Null(3), STATUS_ACCESS_DENIED},
        {"an attach with more than its area",
         static_cast<uint16_t>(MessageType::AttachTransferArea),
         attach.Data(),
         {mine.SealedArea(1 << 20), mine.Null(1)[0], mine.Null(1)[0]},
         STATUS_SUCCESS},
        {"a second attach",
         static_cast<uint16_t>(MessageType::AttachTransferArea),
         attach.Data(),
         {mine.SealedArea(1 << 20), mine.Null(1)[0]},
         STATUS_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SendCarrying(channel->Fd(), c.type, c.payload, c.descriptors));
        EXPECT_EQ(c.expected, ReplyStatus(*channel));
        EXPECT_EQ(before, host_testing::OpenDescriptorsSettlingAt(hostPid_, before));
    }

    // A doorbell gets no reply: the hello after it shows it was read.
    ASSERT_TRUE(SendCarrying(channel->Fd(), static_cast<uint16_t>(MessageType::Doorbell), {},
                             mine.Null(2)));
    EXPECT_EQ(STATUS_SUCCESS, AskHello(*channel));
    EXPECT_EQ(before, host_testing::OpenDescriptorsSettlingAt(hostPid_, before)) << "a doorbell";

    std::vector<int> three = mine.Null(3);
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(SendCarrying(channel->Fd(), static_cast<uint16_t>(MessageType::Hello),
                                 hello.Data(), three));
        ASSERT_EQ(STATUS_SUCCESS, ReplyStatus(*channel)) << "message " << i;
    }
    EXPECT_EQ(before, host_testing::OpenDescriptorsSettlingAt(hostPid_, before))
        << "after 200 messages of three descriptors";

    // A malformed message ends its connection: its socket and what it brought close.
    std::unique_ptr<host::Channel> bad = Connect();
    ASSERT_EQ(STATUS_SUCCESS, AskHello(*bad));
    EXPECT_EQ(before + 1, host_testing::OpenDescriptorsSettlingAt(hostPid_, before + 1))
        << "the new connection's socket";
    host::MessageHeader foreign{0x12345678, host::kProtocolVersion, 1, 1, 0};
    ASSERT_TRUE(SendCarrying(bad->Fd(), foreign, {}, mine.Null(5)));
    EXPECT_EQ(STATUS_PORT_DISCONNECTED, ReplyStatus(*bad)) << "closed without an answer";
    EXPECT_TRUE(WaitFor([&] { return OpenDescriptors(hostPid_) == before; }, 10000))
        << OpenDescriptors(hostPid_) << " open, " << before << " before";
}

// Lowers the soft descriptor limit of a process for as long as it lives.
class DescriptorLimit {
public:
    DescriptorLimit(pid_t pid, rlim_t soft) : pid_(pid)
    {
        EXPECT_EQ(0, prlimit(pid_, RLIMIT_NOFILE, nullptr, &previous_));
        rlimit lowered{soft, previous_.rlim_max};
        EXPECT_EQ(0, prlimit(pid_, RLIMIT_NOFILE, &lowered, nullptr)) << strerror(errno);
    }
    ~DescriptorLimit() { prlimit(pid_, RLIMIT_NOFILE, &previous_, nullptr); }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

private:
    pid_t pid_;
    rlimit previous_{};
};

TEST_F(HostDescriptors, OutOfDescriptorsTheHostRestsAndServesWhatItHas)
{
    hostPid_ = Hello();
    ASSERT_GT(hostPid_, 0);
    std::unique_ptr<host::Channel> existing = Connect();
    ASSERT_EQ(STATUS_SUCCESS, AskHello(*existing));

    // Connections until the host's descriptors have no gaps (each new one takes the lowest
    // free number), then the limit set at what it holds. The connections' threads all run
    // by then: a sanitizer's checks when a thread starts need descriptors of their own.
    do {
        connections_.push_back(Connect());
        ASSERT_EQ(STATUS_SUCCESS, AskHello(*connections_.back()))
            << "connection " << connections_.size();
    } while (OpenDescriptors(hostPid_) <= host_testing::HighestDescriptor(hostPid_));
    auto lowered =
        std::make_unique<DescriptorLimit>(hostPid_, static_cast<rlim_t>(OpenDescriptors(hostPid_)));

    // One more waits in the backlog, with its request sent.
    std::unique_ptr<host::Channel> pending = Connect();
    PayloadWriter hello;
    hello.U32(host::kProtocolVersion);
    ASSERT_TRUE(pending->Send(static_cast<uint16_t>(MessageType::Hello), 1, hello.Data()));

    // A host retrying the failing accept at once burns a processor; one that rests does not.
    long ticksPerSecond = sysconf(_SC_CLK_TCK);
    long long cpuBefore = host_testing::CpuTicks(hostPid_);
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the time the CPU use is measured over
    double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double used =
        static_cast<double>(host_testing::CpuTicks(hostPid_) - cpuBefore) / ticksPerSecond;
    EXPECT_LT(used, 0.25 * elapsed) << used << " s of CPU in " << elapsed << " s";

    EXPECT_EQ(STATUS_SUCCESS, AskHello(*existing)) << "an open connection is answered meanwhile";
    pollfd answered{pending->Fd(), POLLIN, 0};
    EXPECT_EQ(0, poll(&answered, 1, 0)) << "the pending connection cannot have been taken";

    // Room again, the pending one is taken and answered. The limit is raised back rather
    // than one connection closed: the host would take the pending one with the first
    // descriptor freed, and a sanitizer's checks as its thread starts need more.
    lowered.reset();
    EXPECT_EQ(STATUS_SUCCESS, ReplyStatus(*pending));
    EXPECT_EQ(STATUS_SUCCESS, AskHello(*pending));
}

// What a server in this process has done, shared with its callbacks (which a faulty
// server could still run after its Run returned).
struct ServerEvents {
    std::mutex lock;
    std::condition_variable changed;  // with lock
    bool keeperAsked = false;         // guarded by lock
    bool clientLetGo = false;         // guarded by lock
    pid_t goneClient = 0;             // guarded by lock

    template <typename Predicate> bool WaitUntil(Predicate predicate)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(20), predicate);
    }
};

class HostServerEnd : public ::testing::Test {
protected:
    void TearDown() override
    {
        host::DisconnectFromHost();
        if (serving_.valid()) {
            server_.Stop();
            serving_.wait();
        }
    }
    // Serves the runtime folder on a thread of its own; keepAlive answers the server's
    // question whether it is to stay when idle.
    void Serve(bool keepAlive)
    {
        server_.SetKeepAlive([events = events_, keepAlive] {
            std::lock_guard<std::mutex> guard(events->lock);
            events->keeperAsked = true;
            events->changed.notify_all();
            return keepAlive;
        });
        std::string runtime = platform::RuntimeDirectory();
        serving_ = std::async(std::launch::async, [this, runtime] { return server_.Run(runtime); });
        ASSERT_TRUE(host_testing::WaitFor(
            [] {
                int fd = host_testing::RawConnect();
                close(fd);
                return fd >= 0;
            },
            10000));
    }
    // A handshake on this thread's connection: the transport's status.
    static NTSTATUS Hello()
    {
        PayloadWriter request;
        request.U32(host::kProtocolVersion);
        host::Reply reply;
        return host::Transact(MessageType::Hello, request, &reply,
                              host::StartPolicy::OnlyIfRunning);
    }
    // True when Run has returned within the time, its threads joined.
    bool Ended()
    {
        return serving_.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    }

    testing_support::PrivateRuntime runtime_;
    std::shared_ptr<ServerEvents> events_ = std::make_shared<ServerEvents>();
    host::HostServer server_;
    std::future<int> serving_;
};

TEST_F(HostServerEnd, RunReturnsOnlyOnceTheLastClientsHandlesAreLetGo)
{
    // Letting go of the handles goes on after the host has found itself idle, and
    // takes a while, as closing a device's handles can.
    server_.OnClientGone([events = events_](pid_t) {
        events->WaitUntil([&] { return events->keeperAsked; });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::lock_guard<std::mutex> guard(events->lock);
        events->clientLetGo = true;
        events->changed.notify_all();
    });
    Serve(false);
    ASSERT_EQ(STATUS_SUCCESS, Hello());
    host::DisconnectFromHost();
    ASSERT_TRUE(Ended());
    bool letGo;
    {
        std::lock_guard<std::mutex> guard(events_->lock);
        letGo = events_->clientLetGo;
    }
    EXPECT_TRUE(letGo)
        << "Run returned while a connection thread still let the client's handles go";
    events_->WaitUntil([&] { return events_->clientLetGo; });  // before the server goes
}

TEST_F(HostServerEnd, AStopCutsTheOpenConnectionsAndJoinsTheirThreads)
{
    server_.OnClientGone([events = events_](pid_t pid) {
        std::lock_guard<std::mutex> guard(events->lock);
        events->goneClient = pid;
        events->changed.notify_all();
    });
    Serve(true);  // as with a driver loaded: idleness alone would not end it
    ASSERT_EQ(STATUS_SUCCESS, Hello());
    server_.Stop();
    ASSERT_TRUE(Ended()) << "a connection left open held the server up";
    EXPECT_EQ(0, serving_.get());
    pid_t gone;
    {
        std::lock_guard<std::mutex> guard(events_->lock);
        gone = events_->goneClient;
    }
    EXPECT_EQ(getpid(), gone) << "the cut connection's client was let go before Run returned";
    EXPECT_EQ(STATUS_PORT_DISCONNECTED, Hello()) << "the connection was cut";
}

}  // namespace
