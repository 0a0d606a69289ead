// Decodes the window requests and keeps the session's windows under one lock. An agent's
// wait and a question's wait sleep on changed_ in slices and look at their connection's
// socket between them, so a client that went away (or a host that stops) ends the wait;
// a question whose window's process does not answer in time fails with STATUS_TIMEOUT.
#include "platform/host/WindowService.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <poll.h>

namespace host {
namespace {

constexpr auto kWaitSlice = std::chrono::milliseconds(50);
// An agent's wait ends empty after this long, so that an agent of a session its process
// has left notices and ends.
constexpr auto kAgentWait = std::chrono::seconds(2);
// A window's process answers questions from a thread of its own, at once; this is only
// a limit for a process that was stopped.
constexpr auto kQueryWait = std::chrono::seconds(5);
constexpr uint32_t kMaxClassOrTitle = 1024;
constexpr uint32_t kMaxMessageData = 16u << 20;
// Messages waiting for one process at most, as Windows limits a thread's posted messages:
// a receiver that stopped taking them never makes the host grow without end.
constexpr size_t kMaxQueuedMessages = 10000;
constexpr uint32_t kFindClass = 1;
constexpr uint32_t kFindTitle = 2;

bool ConnectionClosed(int socket)
{
    if (socket < 0)
        return false;
    pollfd watched{socket, POLLRDHUP, 0};
    return poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

bool ValidHandle(uint64_t handle)
{
    uint32_t block = WindowBlockOf(handle);
    return handle <= 0xFFFFFFFF && block >= kFirstWindowBlock && block <= kLastWindowBlock;
}

}  // namespace

void WindowService::Register(HostServer& server)
{
    auto bind = [this](auto method) {
        return
            [this, method](const PeerIdentity& peer, PayloadReader& request, PayloadWriter& reply) {
                return (this->*method)(peer, request, reply);
            };
    };
    server.Register(MessageType::WindowHandleBlock, bind(&WindowService::HandleBlock));
    server.Register(MessageType::PublishWindow, bind(&WindowService::Publish));
    server.Register(MessageType::WithdrawWindow, bind(&WindowService::Withdraw));
    server.Register(MessageType::FindWindow, bind(&WindowService::Find));
    server.Register(MessageType::ListTopWindows, bind(&WindowService::ListTops));
    server.Register(MessageType::DeliverWindowMessage, bind(&WindowService::Deliver));
    server.Register(MessageType::CompleteWindowMessage, bind(&WindowService::Complete));
    server.Register(MessageType::AwaitWindowWork, bind(&WindowService::AwaitWork));
    server.Register(MessageType::QueryWindow, bind(&WindowService::Query));
    server.Register(MessageType::AnswerWindowQuery, bind(&WindowService::Answer));
    server.Register(MessageType::RegisterWindowMessage, bind(&WindowService::RegisterMessage));
}

pid_t WindowService::OwnerOf(uint64_t handle) const
{
    if (!ValidHandle(handle))
        return 0;
    auto found = blockOwners_.find(WindowBlockOf(handle));
    return found == blockOwners_.end() ? 0 : found->second;
}

void WindowService::QueueWork(pid_t pid, PayloadWriter work)
{
    processes_[pid].work.push_back(std::move(work.Data()));
    changed_.notify_all();
}

void WindowService::QueueReply(const PendingSend& send, int32_t status, uint64_t result,
                               const uint8_t* data, uint32_t length)
{
    if (processes_.find(send.sender) == processes_.end())
        return;  // the sender has gone
    PayloadWriter work;
    work.U32(static_cast<uint32_t>(WindowWork::Reply))
        .U64(send.cookie)
        .I32(status)
        .U64(result)
        .Bytes(data, length);
    QueueWork(send.sender, std::move(work));
}

ReplyHeader WindowService::HandleBlock(const PeerIdentity& peer, PayloadReader& request,
                                       PayloadWriter& reply)
{
    if (!request.Ok())
        return ReplyHeader{STATUS_INVALID_PARAMETER};
    std::lock_guard<std::mutex> guard(lock_);
    // Blocks are handed out in turn and only reused once every other was, so a handle of
    // a process that ended names nothing for as long as possible.
    uint32_t count = kLastWindowBlock - kFirstWindowBlock + 1;
    for (uint32_t tried = 0; tried < count; ++tried) {
        uint32_t block = nextBlock_;
        nextBlock_ = block == kLastWindowBlock ? kFirstWindowBlock : block + 1;
        if (blockOwners_.count(block))
            continue;
        blockOwners_[block] = peer.pid;
        processes_[peer.pid];
        reply.U32(block);
        return ReplyHeader{STATUS_SUCCESS};
    }
    return ReplyHeader{STATUS_INSUFFICIENT_RESOURCES};
}

ReplyHeader WindowService::Publish(const PeerIdentity& peer, PayloadReader& request, PayloadWriter&)
{
    uint32_t handle = request.U32();
    uint32_t thread = request.U32();
    std::string className = request.String();
    std::string title = request.String();
    if (!request.Ok() || className.size() > kMaxClassOrTitle || title.size() > kMaxClassOrTitle)
        return ReplyHeader{STATUS_INVALID_PARAMETER};
    std::lock_guard<std::mutex> guard(lock_);
    if (OwnerOf(handle) != peer.pid)
        return ReplyHeader{STATUS_ACCESS_DENIED};
    TopWindow& top = tops_[handle];
    if (top.pid == 0)
        top.order = nextOrder_++;
    top.pid = peer.pid;
    top.thread = thread;
    top.className = Upper(className);
    top.title = title;
    return ReplyHeader{STATUS_SUCCESS};
}

ReplyHeader WindowService::Withdraw(const PeerIdentity& peer, PayloadReader& request,
                                    PayloadWriter&)
{
    uint32_t handle = request.U32();
    if (!request.Ok())
        return ReplyHeader{STATUS_INVALID_PARAMETER};
    std::lock_guard<std::mutex> guard(lock_);
    auto found = tops_.find(handle);
    if (found == tops_.end() || found->second.pid != peer.pid)
        return ReplyHeader{STATUS_INVALID_HANDLE};
    tops_.erase(found);
    return ReplyHeader{STATUS_SUCCESS};
}

ReplyHeader WindowService::Find(const PeerIdentity& peer, PayloadReader& request,
                                PayloadWriter& reply)
{
    uint32_t flags = request.U32();
    std::string className = Upper(request.String());
    std::string title = request.String();
    if (!request.Ok())
        return ReplyHeader{STATUS_INVALID_PARAMETER};
    std::lock_guard<std::mutex> guard(lock_);
    uint32_t best = 0;
    uint64_t bestOrder = 0;
    for (const auto& [handle, top] : tops_) {
        if (top.pid == peer.pid || top.order < bestOrder)
            continue;
        if ((flags & kFindClass) && top.className != className)
            continue;
        if ((flags & kFindTitle) && top.title != title)
            continue;
        best = handle;
        bestOrder = top.order;
    }
    reply.U32(best);
    return ReplyHeader{best != 0 ? STATUS_SUCCESS : STATUS_NOT_FOUND};
}

ReplyHeader WindowService::ListTops(const PeerIdentity& peer, PayloadReader& request,
                                    PayloadWriter& reply)
{
    if (!request.Ok())
        return ReplyHeader{STATUS_INVALID_PARAMETER};
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::pair<uint64_t, uint32_t>> others;  // order, handle
    for (const auto& [handle, top] : tops_)
        if (top.pid != peer.pid)
            others.push_back({top.order, handle});
    std::sort(others.rbegin(), others.rend());
    reply.U32(static_cast<uint32_t>(others.size()));
    for (const auto& [order, handle] : others)
        reply.U32(handle);
    return ReplyHeader{STATUS_SUCCESS};
}

void WindowService::Broadcast(pid_t sender, uint32_t message, uint64_t wParam, uint64_t lParam)
{
    for (const auto& [handle, top] : tops_) {
        if (top.pid == sender || processes_[top.pid].work.size() >= kMaxQueuedMessages)
            continue;
        PayloadWriter work;
        work.U32(static_cast<uint32_t>(WindowWork::Deliver))
            .U64(0)
            .U32(handle)
            .U32(static_cast<uint32_t>(Delivery::Post))
            .U32(message)
            .U64(wParam)
            .U64(lParam)
            .Bytes(nullptr, 0);
        QueueWork(top.pid, std::move(work));
    }
}

ReplyHeader WindowService::Deliver(const PeerIdentity& peer, PayloadReader& request, PayloadWriter&)
{
    uint32_t handle = request.U32();
    uint32_t delivery = request.U32();
    uint32_t message = request.U32();
    uint64_t wParam = request.U64();
    uint64_t lParam = request.U64();
    uint64_t cookie = request.U64();
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    request.Bytes(&data, &length);
    if (!request.Ok() || length > kMaxMessageData || delivery < uint32_t(Delivery::Send) ||
        delivery > uint32_t(Delivery::SetForeground))
        return ReplyHeader{STATUS_INVALID_PARAMETER};
    bool posted = delivery == static_cast<uint32_t>(Delivery::Post);
    std::lock_guard<std::mutex> guard(lock_);
    processes_[peer.pid];  // the answer goes to the sender's agent, also one without windows
    if (handle == kBroadcastHandle) {
        if (!posted)
            return ReplyHeader{STATUS_INVALID_PARAMETER};  // a sender sends to each in turn
        Broadcast(peer.pid, message, wParam, lParam);
        return ReplyHeader{STATUS_SUCCESS};
    }
    pid_t receiver = OwnerOf(handle);
    if (receiver == 0)
        return ReplyHeader{STATUS_INVALID_HANDLE};
    if (processes_[receiver].work.size() >= kMaxQueuedMessages)
        return ReplyHeader{STATUS_QUOTA_EXCEEDED};
    uint64_t id = 0;
    if (!posted) {
        id = nextId_++;
        sends_[id] = PendingSend{peer.pid, cookie, receiver};
    }
    PayloadWriter work;
    work.U32(static_cast<uint32_t>(WindowWork::Deliver))
        .U64(id)
        .U32(handle)
        .U32(delivery)
        .U32(message)
        .U64(wParam)
        .U64(lParam)
        .Bytes(data, length);
    QueueWork(receiver, std::move(work));
    return ReplyHeader{STATUS_SUCCESS};
}

ReplyHeader WindowService::Complete(const PeerIdentity& peer, PayloadReader& request,
                                    PayloadWriter&)
{
    uint64_t id = request.U64();
    int32_t status = request.I32();
    uint64_t result = request.U64();
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    request.Bytes(&data, &length);
    if (!request.Ok() || length > kMaxMessageData)
        return ReplyHeader{STATUS_INVALID_PARAMETER};
    std::lock_guard<std::mutex> guard(lock_);
    auto found = sends_.find(id);
    if (found == sends_.end() || found->second.receiver != peer.pid)
        return ReplyHeader{STATUS_INVALID_PARAMETER};
    QueueReply(found->second, status, result, data, length);
    sends_.erase(found);
    return ReplyHeader{STATUS_SUCCESS};
}

ReplyHeader WindowService::AwaitWork(const PeerIdentity& peer, PayloadReader& request,
                                     PayloadWriter& reply)
{
    if (!request.Ok())
        return ReplyHeader{STATUS_INVALID_PARAMETER};
    auto deadline = std::chrono::steady_clock::now() + kAgentWait;
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        auto found = processes_.find(peer.pid);
        if (found != processes_.end() && !found->second.work.empty()) {
            Buffer work = std::move(found->second.work.front());
            found->second.work.pop_front();
            reply.Data().insert(reply.Data().end(), work.begin(), work.end());
            return ReplyHeader{STATUS_SUCCESS};
        }
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            reply.U32(static_cast<uint32_t>(WindowWork::None));
            return ReplyHeader{STATUS_SUCCESS};
        }
        changed_.wait_for(
            guard, std::min<std::chrono::steady_clock::duration>(kWaitSlice, deadline - now));
        if (ConnectionClosed(peer.socket))
            return ReplyHeader{STATUS_CANCELLED};
    }
}

ReplyHeader WindowService::Query(const PeerIdentity& peer, PayloadReader& request,
                                 PayloadWriter& reply)
{
    uint32_t handle = request.U32();
    uint32_t what = request.U32();
    if (!request.Ok())
        return ReplyHeader{STATUS_INVALID_PARAMETER};
    std::unique_lock<std::mutex> guard(lock_);
    pid_t target = OwnerOf(handle);
    if (target == 0)
        return ReplyHeader{STATUS_INVALID_HANDLE};
    uint64_t id = nextId_++;
    queries_[id] = PendingQuery{target};
    PayloadWriter work;
    work.U32(static_cast<uint32_t>(WindowWork::Query)).U64(id).U32(handle).U32(what);
    QueueWork(target, std::move(work));
    auto deadline = std::chrono::steady_clock::now() + kQueryWait;
    for (;;) {
        PendingQuery& query = queries_.at(id);
        if (query.answered) {
            ReplyHeader header{query.status, query.value};
            queries_.erase(id);
            reply.U32(static_cast<uint32_t>(target));
            return header;
        }
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline || ConnectionClosed(peer.socket)) {
            queries_.erase(id);
            return ReplyHeader{now >= deadline ? STATUS_TIMEOUT : STATUS_CANCELLED};
        }
        changed_.wait_for(
            guard, std::min<std::chrono::steady_clock::duration>(kWaitSlice, deadline - now));
    }
}

ReplyHeader WindowService::Answer(const PeerIdentity& peer, PayloadReader& request, PayloadWriter&)
{
    uint64_t id = request.U64();
    int32_t status = request.I32();
    uint64_t value = request.U64();
    if (!request.Ok())
        return ReplyHeader{STATUS_INVALID_PARAMETER};
    std::lock_guard<std::mutex> guard(lock_);
    auto found = queries_.find(id);
    if (found == queries_.end() || found->second.target != peer.pid)
        return ReplyHeader{STATUS_INVALID_PARAMETER};  // asked by someone gone, or not of us
    found->second.answered = true;
    found->second.status = status;
    found->second.value = value;
    changed_.notify_all();
    return ReplyHeader{STATUS_SUCCESS};
}

ReplyHeader WindowService::RegisterMessage(const PeerIdentity&, PayloadReader& request,
                                           PayloadWriter& reply)
{
    std::string name = request.String();
    if (!request.Ok() || name.empty() || name.size() > 255)
        return ReplyHeader{STATUS_INVALID_PARAMETER};
    std::lock_guard<std::mutex> guard(lock_);
    std::string key = Upper(name);
    auto found = messages_.find(key);
    if (found == messages_.end()) {
        // The number the name's hash proposes, as a process without a host takes it, or
        // the next one free when another name has it.
        uint32_t count = kLastRegisteredMessage - kFirstRegisteredMessage + 1;
        uint32_t proposed = RegisteredMessageSlot(key);
        uint32_t number = 0;
        for (uint32_t step = 0; step < count && number == 0; ++step) {
            uint32_t candidate = kFirstRegisteredMessage + (proposed + step) % count;
            if (!numbersTaken_.count(candidate))
                number = candidate;
        }
        if (number == 0)
            return ReplyHeader{STATUS_INSUFFICIENT_RESOURCES};
        numbersTaken_.insert(number);
        found = messages_.emplace(key, number).first;
    }
    reply.U32(found->second);
    return ReplyHeader{STATUS_SUCCESS};
}

void WindowService::CloseProcess(pid_t pid)
{
    std::lock_guard<std::mutex> guard(lock_);
    for (auto at = blockOwners_.begin(); at != blockOwners_.end();)
        at = at->second == pid ? blockOwners_.erase(at) : std::next(at);
    for (auto at = tops_.begin(); at != tops_.end();)
        at = at->second.pid == pid ? tops_.erase(at) : std::next(at);
    processes_.erase(pid);
    for (auto at = sends_.begin(); at != sends_.end();) {
        if (at->second.receiver == pid)
            QueueReply(at->second, STATUS_INVALID_HANDLE, 0);
        at = at->second.receiver == pid || at->second.sender == pid ? sends_.erase(at)
                                                                    : std::next(at);
    }
    for (auto& [id, query] : queries_) {
        if (query.target == pid && !query.answered) {
            query.answered = true;
            query.status = STATUS_INVALID_HANDLE;
        }
    }
    changed_.notify_all();
}

}  // namespace host
