// The process's part in the session's windows. Shutdown rule: the agent thread is
// detached and ends when its host goes away or the process joins another session (it
// looks after every wait, which the host ends within seconds); the state it touches is
// never destroyed, so an agent still running while the process exits finds it intact.
// Locks: the session lock is taken after the user lock, never before it. A message sent
// to another process waits among the PendingSends, which the agent answers.
#include "platform/user32/SessionWindows.h"

#include "platform/host/HostClient.h"
#include "platform/ntdll/Trace.h"
#include "platform/user32/Clock.h"
#include "platform/user32/MessageQueue.h"
#include "platform/user32/Window.h"
#include "platform/user32/WindowClass.h"

#include <ntstatus.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <pthread.h>
#include <set>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace platform {
namespace {

constexpr uint32_t kIndexesPerBlock = 0x8000;  // even handles in a block's 16 bits
constexpr uint32_t kFirstLocalIndex = 0x10;    // after the desktop's handle (0x10010)
constexpr size_t kMaxTextBytes = 1u << 20;     // the largest WM_GETTEXT buffer made for a sender
constexpr uint32_t kFindClass = 1;
constexpr uint32_t kFindTitle = 2;

struct Session {
    std::string key;  // the runtime folder variables it was joined under
    pid_t pid = 0;    // the process that joined (a forked child joins anew)
    bool hosted = false;
    bool startTried = false;       // the join would have started a host, and none was to be had
    std::vector<uint32_t> blocks;  // this process's; handles come from the last
    uint32_t nextIndex = 0;
    std::string socket;             // the host's, for threads the process starts
    uint64_t generation = 0;        // of the join; an agent of an older one ends
    std::set<uintptr_t> published;  // top-level windows the host knows
};

std::mutex& SessionLock()
{
    static auto* lock = new std::mutex();
    return *lock;
}

Session& TheSession()
{
    static auto* session = new Session();  // guarded by SessionLock()
    return *session;
}

// This process's id without a system call each time; a forked child learns its own.
std::atomic<pid_t> g_processId{0};

void ForgetProcessIdInChild()
{
    g_processId.store(0, std::memory_order_relaxed);
}

pid_t ProcessId()
{
    pid_t pid = g_processId.load(std::memory_order_relaxed);
    if (pid == 0) {
        static bool watching = (pthread_atfork(nullptr, nullptr, ForgetProcessIdInChild), true);
        (void)watching;
        pid = getpid();
        g_processId.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

std::string SessionKey()
{
    const char* runtime = getenv("QUILLON_RUNTIME_DIR");
    const char* xdg = getenv("XDG_RUNTIME_DIR");
    return std::string(runtime ? runtime : "") + '\n' + (xdg ? xdg : "");
}

uint32_t HandleValue(HWND hwnd)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd));
}

HWND HandleOf(uint32_t value)
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
}

bool RequestBlock(host::StartPolicy policy, uint32_t* block)
{
    host::PayloadWriter request;
    host::Reply reply;
    if (host::Transact(host::MessageType::WindowHandleBlock, request, &reply, policy) !=
            STATUS_SUCCESS ||
        !NT_SUCCESS(reply.status))
        return false;
    host::PayloadReader body = reply.Body();
    *block = body.U32();
    return body.Ok();
}

// Tells the host something and waits until it has taken it, so that what another
// process asks next sees it (a window published is found once CreateWindow returns).
void Tell(host::MessageType type, const host::PayloadWriter& request)
{
    host::Reply reply;
    host::Transact(type, request, &reply, host::StartPolicy::OnlyIfRunning);
}

void RunAgent(uint64_t generation, std::string socket);

// (session lock held)
void JoinLocked(Session& session, const std::string& key, host::StartPolicy policy)
{
    session.key = key;
    session.pid = ProcessId();
    ++session.generation;
    session.published.clear();
    uint32_t block = 0;
    session.hosted = RequestBlock(policy, &block);
    session.startTried = policy == host::StartPolicy::StartHost;
    PLATFORM_TRACE(Msg, "joined the session: %s, handles from block %u",
                   session.hosted ? "hosted" : "no host", session.hosted ? block : 1u);
    if (session.hosted) {
        session.blocks = {block};
        session.nextIndex = 0;
        session.socket = host::HostSocketPath();
        std::thread(RunAgent, session.generation, session.socket).detach();
    } else {
        session.blocks = {host::kLocalWindowBlock};
        session.nextIndex = kFirstLocalIndex;
    }
}

bool Joined(const Session& session, const std::string& key)
{
    return session.pid == ProcessId() && session.key == key;
}

// The last error of a message the host would not take: its receiver's queue is full, or
// there is no such window (or no host to ask).
void SetDeliveryError(NTSTATUS transport, NTSTATUS status)
{
    SetLastError(transport == STATUS_SUCCESS && status == STATUS_QUOTA_EXCEEDED
                     ? ERROR_NOT_ENOUGH_QUOTA
                     : ERROR_INVALID_WINDOW_HANDLE);
}

// ---- Messages other processes sent to this process's windows ----

struct IncomingSend : SentMessage {
    uint64_t id = 0;
    host::Delivery delivery = host::Delivery::Send;
    std::vector<uint8_t> data;
    COPYDATASTRUCT copy{};
};

void TellCompleted(uint64_t id, int32_t status, LRESULT result, const std::vector<uint8_t>& data)
{
    host::PayloadWriter request;
    request.U64(id)
        .I32(status)
        .U64(static_cast<uint64_t>(result))
        .Bytes(data.data(), static_cast<uint32_t>(data.size()));
    host::Notify(host::MessageType::CompleteWindowMessage, request);
}

// The bytes a sent message's answer carries back: the text WM_GETTEXT copied, with its
// terminating zero.
std::vector<uint8_t> AnswerBytes(const IncomingSend& incoming, LRESULT result)
{
    if (incoming.message != WM_GETTEXT || incoming.delivery != host::Delivery::Send ||
        incoming.data.empty())
        return {};
    size_t length =
        std::min(incoming.data.size(), static_cast<size_t>(std::max<LRESULT>(0, result)) + 1);
    return std::vector<uint8_t>(incoming.data.begin(), incoming.data.begin() + length);
}

// Gives an incoming message its parameters in this process: WM_COPYDATA's structure and
// bytes, WM_SETTEXT's text and a buffer for WM_GETTEXT's, valid while the message runs.
void UnpackParameters(IncomingSend* incoming, const uint8_t* data, uint32_t length)
{
    switch (incoming->message) {
    case WM_COPYDATA:
        incoming->data.assign(data, data + length);
        incoming->copy.dwData = static_cast<ULONG_PTR>(incoming->lParam);
        incoming->copy.cbData = length;
        incoming->copy.lpData = length != 0 ? incoming->data.data() : nullptr;
        incoming->lParam = reinterpret_cast<LPARAM>(&incoming->copy);
        break;
    case WM_SETTEXT:
        if (incoming->lParam == 0)
            break;  // no text at all
        incoming->data.assign(data, data + length);
        if (incoming->data.empty() || incoming->data.back() != 0)
            incoming->data.push_back(0);
        incoming->lParam = reinterpret_cast<LPARAM>(incoming->data.data());
        break;
    case WM_GETTEXT: {
        size_t capacity = std::min<size_t>(incoming->wParam, kMaxTextBytes);
        incoming->data.assign(capacity, 0);
        incoming->wParam = capacity;
        incoming->lParam = capacity != 0 ? reinterpret_cast<LPARAM>(incoming->data.data()) : 0;
        break;
    }
    default: break;  // plain values, as they came
    }
}

LRESULT RunIncoming(SentMessage* sent)
{
    auto* incoming = static_cast<IncomingSend*>(sent);
    switch (incoming->delivery) {
    case host::Delivery::ShowWindow: return ShowWindow(sent->hwnd, static_cast<int>(sent->wParam));
    case host::Delivery::SetForeground: return SetForegroundWindow(sent->hwnd);
    default: return SendMessageA(sent->hwnd, sent->message, sent->wParam, sent->lParam);
    }
}

void CompleteIncoming(SentMessage* sent, LRESULT result)
{
    auto* incoming = static_cast<IncomingSend*>(sent);
    uint64_t id = incoming->id;
    std::vector<uint8_t> answer = AnswerBytes(*incoming, result);
    delete incoming;  // the parameters' bytes were valid during the call only
    if (MessageQueue::ThreadEnding()) {
        // The ending thread's own connection may be gone already.
        std::string socket;
        {
            std::lock_guard lock(SessionLock());
            socket = TheSession().socket;
        }
        std::thread([id, result, socket, answer] {
            host::PinThreadToHost(socket);
            TellCompleted(id, STATUS_SUCCESS, result, answer);
            host::DisconnectFromHost();
        }).detach();
        return;
    }
    TellCompleted(id, STATUS_SUCCESS, result, answer);
}

void DeliverHere(host::PayloadReader& work)
{
    uint64_t id = work.U64();
    HWND hwnd = HandleOf(work.U32());
    auto delivery = static_cast<host::Delivery>(work.U32());
    UINT message = work.U32();
    WPARAM wParam = static_cast<WPARAM>(work.U64());
    LPARAM lParam = static_cast<LPARAM>(work.U64());
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    work.Bytes(&data, &length);
    if (!work.Ok())
        return;
    DWORD thread = 0;
    {
        std::lock_guard lock(UserLock());
        if (Window* w = LookupWindow(hwnd); w != nullptr && !w->destroying)
            thread = w->threadId;
    }
    MessageQueue* queue = thread != 0 ? MessageQueue::OfThread(thread) : nullptr;
    PLATFORM_TRACE(Msg, "from another process: %s %#x to %#x%s",
                   delivery == host::Delivery::Post ? "posted" : "sent", message, HandleValue(hwnd),
                   queue != nullptr ? "" : " (no such window)");
    if (delivery == host::Delivery::Post) {
        if (queue != nullptr) {
            POINT pt;
            GetCursorPos(&pt);
            queue->Post(MSG{hwnd, message, wParam, lParam, MessageTime(), pt});
        }
        return;
    }
    if (queue == nullptr) {
        TellCompleted(id, STATUS_INVALID_HANDLE, 0, {});
        return;
    }
    auto* incoming = new IncomingSend;
    incoming->hwnd = hwnd;
    incoming->message = message;
    incoming->wParam = wParam;
    incoming->lParam = lParam;
    incoming->sender = nullptr;
    incoming->run = RunIncoming;
    incoming->complete = CompleteIncoming;
    incoming->id = id;
    incoming->delivery = delivery;
    if (delivery == host::Delivery::Send)
        UnpackParameters(incoming, data, length);
    queue->PostSent(incoming);
}

void AnswerQuestion(host::PayloadReader& work)
{
    uint64_t id = work.U64();
    HWND hwnd = HandleOf(work.U32());
    auto what = static_cast<host::WindowQuery>(work.U32());
    if (!work.Ok())
        return;
    int32_t status = STATUS_SUCCESS;
    uint64_t value = 0;
    {
        std::lock_guard lock(UserLock());
        Window* w = LookupWindow(hwnd);
        if (w == nullptr) {
            status = STATUS_INVALID_HANDLE;
        } else {
            switch (what) {
            case host::WindowQuery::Exists: value = 1; break;
            case host::WindowQuery::Iconic: value = (w->style & WS_MINIMIZE) != 0; break;
            case host::WindowQuery::Visible: value = IsVisibleOnScreen(w); break;
            case host::WindowQuery::LastActivePopup:
                value = HandleValue(GetLastActivePopup(hwnd));
                break;
            case host::WindowQuery::ThreadId: value = w->threadId; break;
            case host::WindowQuery::Hung: {
                MessageQueue* queue = MessageQueue::OfThread(w->threadId);
                value = queue != nullptr && queue->Hung();
                break;
            }
            default: status = STATUS_INVALID_PARAMETER; break;
            }
        }
    }
    host::PayloadWriter answer;
    answer.U64(id).I32(status).U64(value);
    host::Notify(host::MessageType::AnswerWindowQuery, answer);
}

// Joins when the process has not yet (when a host runs); true when a host serves it.
bool HostedSession()
{
    std::string key = SessionKey();
    std::lock_guard lock(SessionLock());
    Session& session = TheSession();
    if (!Joined(session, key))
        JoinLocked(session, key, host::StartPolicy::OnlyIfRunning);
    return session.hosted;
}

bool CurrentGeneration(uint64_t generation)
{
    std::lock_guard lock(SessionLock());
    return TheSession().generation == generation && TheSession().pid == ProcessId();
}

void RunAgent(uint64_t generation, std::string socket)
{
    host::PinThreadToHost(socket);
    while (CurrentGeneration(generation)) {
        host::PayloadWriter request;
        host::Reply reply;
        if (host::Transact(host::MessageType::AwaitWindowWork, request, &reply,
                           host::StartPolicy::OnlyIfRunning) != STATUS_SUCCESS ||
            !NT_SUCCESS(reply.status))
            break;  // the host went away
        host::PayloadReader work = reply.Body();
        switch (static_cast<host::WindowWork>(work.U32())) {
        case host::WindowWork::Deliver: DeliverHere(work); break;
        case host::WindowWork::Query: AnswerQuestion(work); break;
        case host::WindowWork::Reply: {
            uint64_t cookie = work.U64();
            int32_t status = work.I32();
            LRESULT result = static_cast<LRESULT>(work.U64());
            const uint8_t* data = nullptr;
            uint32_t length = 0;
            work.Bytes(&data, &length);
            if (work.Ok())
                PendingSends::Answer(cookie, status, result, data, length);
            break;
        }
        default: break;
        }
    }
    host::DisconnectFromHost();
    PLATFORM_TRACE(Msg, "window agent of session %llu ends",
                   static_cast<unsigned long long>(generation));
    // The host went away: the next top-level window joins the session of the one that
    // serves the folder then (a new one, with new blocks).
    std::lock_guard lock(SessionLock());
    Session& session = TheSession();
    if (session.generation == generation && session.pid == ProcessId())
        session.key.clear();
}

}  // namespace

void JoinWindowSession()
{
    std::string key = SessionKey();
    std::lock_guard lock(SessionLock());
    Session& session = TheSession();
    // A process that only looked for other windows while no host ran joins properly now.
    if (!Joined(session, key) || (!session.hosted && !session.startTried))
        JoinLocked(session, key, host::StartPolicy::StartHost);
}

HWND NewWindowHandle(bool (*inUse)(HWND))
{
    std::lock_guard lock(SessionLock());
    Session& session = TheSession();
    if (session.pid != ProcessId() || session.blocks.empty())
        JoinLocked(session, SessionKey(), host::StartPolicy::StartHost);
    for (;;) {
        if (session.nextIndex >= kIndexesPerBlock) {
            uint32_t block = 0;
            if (session.hosted && RequestBlock(host::StartPolicy::OnlyIfRunning, &block)) {
                session.blocks.push_back(block);
                session.nextIndex = 0;
            } else {
                session.nextIndex = session.hosted ? 0 : kFirstLocalIndex;  // reuse freed ones
            }
        }
        uint32_t value = session.blocks.back() << 16 | session.nextIndex++ << 1;
        HWND hwnd = HandleOf(value);
        if (value != 0 && hwnd != GetDesktopWindow() && !inUse(hwnd))
            return hwnd;
    }
}

bool IsForeignWindow(HWND hwnd)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(hwnd);
    if (value > 0xFFFFFFFF || (value & 1) || host::WindowBlockOf(value) < host::kFirstWindowBlock)
        return false;
    std::string key = SessionKey();
    std::lock_guard lock(SessionLock());
    Session& session = TheSession();
    // A process with no window of its own joins to reach the others' (when a host runs).
    if (!Joined(session, key))
        JoinLocked(session, key, host::StartPolicy::OnlyIfRunning);
    const auto& blocks = session.blocks;
    return session.hosted &&
           std::find(blocks.begin(), blocks.end(), host::WindowBlockOf(value)) == blocks.end();
}

void PublishTopWindow(HWND hwnd)
{
    host::PayloadWriter request;
    {
        std::lock_guard lock(UserLock());
        Window* w = LookupWindow(hwnd);
        if (w == nullptr || w->parent != nullptr || w->destroying)
            return;
        request.U32(HandleValue(hwnd))
            .U32(w->threadId)
            .String(w->windowClass != nullptr ? w->windowClass->name : std::string())
            .String(w->text);
    }
    {
        std::lock_guard lock(SessionLock());
        Session& session = TheSession();
        const auto& blocks = session.blocks;
        if (!session.hosted || session.pid != ProcessId() ||
            std::find(blocks.begin(), blocks.end(), host::WindowBlockOf(HandleValue(hwnd))) ==
                blocks.end())
            return;  // a window of no session, or of one the process has left
        session.published.insert(reinterpret_cast<uintptr_t>(hwnd));
    }
    Tell(host::MessageType::PublishWindow, request);
}

void WithdrawTopWindow(HWND hwnd)
{
    {
        std::lock_guard lock(SessionLock());
        if (TheSession().published.erase(reinterpret_cast<uintptr_t>(hwnd)) == 0)
            return;
    }
    // Not waited for: a window found in the moment it goes answers as gone.
    host::PayloadWriter request;
    request.U32(HandleValue(hwnd));
    host::Notify(host::MessageType::WithdrawWindow, request);
}

HWND FindForeignWindow(LPCSTR className, LPCSTR title)
{
    if (className != nullptr && IS_INTRESOURCE(className))
        return nullptr;  // an atom names a class of this process only
    if (!HostedSession())
        return nullptr;
    host::PayloadWriter request;
    request.U32((className != nullptr ? kFindClass : 0) | (title != nullptr ? kFindTitle : 0))
        .String(className != nullptr ? className : "")
        .String(title != nullptr ? title : "");
    host::Reply reply;
    if (host::Transact(host::MessageType::FindWindow, request, &reply,
                       host::StartPolicy::OnlyIfRunning) != STATUS_SUCCESS ||
        !NT_SUCCESS(reply.status))
        return nullptr;
    host::PayloadReader body = reply.Body();
    uint32_t handle = body.U32();
    return body.Ok() ? HandleOf(handle) : nullptr;
}

std::vector<HWND> ForeignTopWindows()
{
    std::vector<HWND> tops;
    if (!HostedSession())
        return tops;
    host::PayloadWriter request;
    host::Reply reply;
    if (host::Transact(host::MessageType::ListTopWindows, request, &reply,
                       host::StartPolicy::OnlyIfRunning) != STATUS_SUCCESS ||
        !NT_SUCCESS(reply.status))
        return tops;
    host::PayloadReader body = reply.Body();
    uint32_t count = body.U32();
    for (uint32_t i = 0; i < count && body.Ok(false); ++i)
        tops.push_back(HandleOf(body.U32()));
    if (!body.Ok())
        tops.clear();
    return tops;
}

bool SendToForeignWindow(HWND hwnd, host::Delivery delivery, UINT message, WPARAM wParam,
                         LPARAM lParam, DWORD timeoutMs, bool block, LRESULT* result)
{
    *result = 0;
    uint64_t wireParam = static_cast<uint64_t>(lParam);
    const void* data = nullptr;
    uint32_t length = 0;
    bool sending = delivery == host::Delivery::Send;
    if (sending && message == WM_COPYDATA && lParam != 0) {
        auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        wireParam = copy->dwData;
        data = copy->lpData;
        length = copy->lpData != nullptr ? copy->cbData : 0;
    } else if (sending && message == WM_SETTEXT) {
        wireParam = lParam != 0;  // whether there is a text; the text follows
        data = reinterpret_cast<const char*>(lParam);
        length =
            lParam != 0 ? static_cast<uint32_t>(strlen(static_cast<const char*>(data)) + 1) : 0;
    } else if (sending && message == WM_GETTEXT) {
        wireParam = 0;  // the buffer is the receiver's own
    }
    MessageQueue* self = MessageQueue::Current();
    SentMessage sent{hwnd, message, wParam, lParam, 0, false, self};
    int32_t status = STATUS_PENDING;
    std::vector<uint8_t> answer;
    uint64_t cookie = PendingSends::Add(&sent, &status, &answer);
    host::PayloadWriter request;
    request.U32(HandleValue(hwnd))
        .U32(static_cast<uint32_t>(delivery))
        .U32(message)
        .U64(static_cast<uint64_t>(wParam))
        .U64(wireParam)
        .U64(cookie)
        .U32(length);
    host::Reply reply;
    NTSTATUS transport =
        host::TransactWithTail(host::MessageType::DeliverWindowMessage, request, data, length,
                               &reply, host::StartPolicy::OnlyIfRunning);
    if (transport != STATUS_SUCCESS || !NT_SUCCESS(reply.status)) {
        PendingSends::Remove(cookie);
        SetDeliveryError(transport, reply.status);
        return false;
    }
    auto deadline = timeoutMs == INFINITE
                        ? std::chrono::steady_clock::time_point::max()
                        : std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (!self->WaitForReply(&sent, deadline, !block)) {
        if (PendingSends::Remove(cookie)) {
            PLATFORM_TRACE(Msg, "message %#x to %#x of another process timed out after %u ms",
                           message, HandleValue(hwnd), timeoutMs);
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
        self->WaitForReply(&sent, std::chrono::steady_clock::time_point::max(), false);
    }
    if (!NT_SUCCESS(status)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    *result = sent.result;
    if (sending && message == WM_GETTEXT && lParam != 0 && wParam != 0) {
        size_t copied = std::min(answer.size(), static_cast<size_t>(wParam));
        memcpy(reinterpret_cast<char*>(lParam), answer.data(), copied);
        if (copied == 0)
            *reinterpret_cast<char*>(lParam) = '\0';
    }
    return true;
}

bool PostToForeignWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);  // its bytes live only as long as a send
        return false;
    }
    bool broadcast = hwnd == HWND_BROADCAST;
    if (broadcast && !HostedSession())
        return true;  // no other process to reach
    host::PayloadWriter request;
    request.U32(broadcast ? host::kBroadcastHandle : HandleValue(hwnd))
        .U32(static_cast<uint32_t>(host::Delivery::Post))
        .U32(message)
        .U64(static_cast<uint64_t>(wParam))
        .U64(static_cast<uint64_t>(lParam))
        .U64(0)
        .Bytes(nullptr, 0);
    host::Reply reply;
    NTSTATUS transport = host::Transact(host::MessageType::DeliverWindowMessage, request, &reply,
                                        host::StartPolicy::OnlyIfRunning);
    if (transport != STATUS_SUCCESS || !NT_SUCCESS(reply.status)) {
        SetDeliveryError(transport, reply.status);
        return false;
    }
    return true;
}

bool QueryForeignWindow(HWND hwnd, host::WindowQuery what, uint64_t* value, DWORD* processId)
{
    host::PayloadWriter request;
    request.U32(HandleValue(hwnd)).U32(static_cast<uint32_t>(what));
    host::Reply reply;
    if (host::Transact(host::MessageType::QueryWindow, request, &reply,
                       host::StartPolicy::OnlyIfRunning) != STATUS_SUCCESS ||
        !NT_SUCCESS(reply.status))
        return false;
    host::PayloadReader body = reply.Body();
    uint32_t pid = body.U32();
    if (!body.Ok())
        return false;
    *value = reply.information;
    if (processId != nullptr)
        *processId = pid;
    return true;
}

UINT SessionMessageNumber(const std::string& upperName)
{
    // The numbers of a session never change: each is asked for once per session.
    static auto* known = new std::map<std::string, UINT>();  // guarded by SessionLock()
    std::string key = SessionKey() + '\n' + upperName;
    {
        std::lock_guard lock(SessionLock());
        if (auto found = known->find(key); found != known->end())
            return found->second;
    }
    host::PayloadWriter request;
    request.String(upperName);
    host::Reply reply;
    if (host::Transact(host::MessageType::RegisterWindowMessage, request, &reply,
                       host::StartPolicy::OnlyIfRunning) != STATUS_SUCCESS ||
        !NT_SUCCESS(reply.status))
        return 0;
    host::PayloadReader body = reply.Body();
    uint32_t number = body.U32();
    if (!body.Ok())
        return 0;
    std::lock_guard lock(SessionLock());
    (*known)[key] = number;
    return number;
}

}  // namespace platform
