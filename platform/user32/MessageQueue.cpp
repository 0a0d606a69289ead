// Per-thread message queues: posting, sending across threads, retrieval in Windows' order
// (sent, posted, input, quit, paint, timers) and the blocking wait.
#include "platform/user32/MessageQueue.h"

#include "platform/user32/Clock.h"
#include "platform/user32/Input.h"
#include "platform/user32/Painting.h"
#include "platform/user32/Window.h"
#include "platform/user32/WindowTree.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <unordered_map>

namespace platform {
namespace {

std::mutex g_queuesLock;
thread_local bool t_queueEnding = false;
std::unordered_map<DWORD, MessageQueue*>& Queues()
{
    static auto* queues =
        new std::unordered_map<DWORD, MessageQueue*>();  // guarded by g_queuesLock
    return *queues;
}

// Owns the calling thread's queue; on thread exit, answers what is still pending.
struct QueueHolder {
    std::unique_ptr<MessageQueue> queue;
    ~QueueHolder()
    {
        if (queue == nullptr)
            return;
        t_queueEnding = true;
        DestroyWindowsOfThread(queue->threadId);
        {
            std::lock_guard lock(g_queuesLock);
            Queues().erase(queue->threadId);
        }
        queue->AbandonSent();
    }
};

bool InRange(UINT message, UINT first, UINT last)
{
    if (first == 0 && last == 0)
        return true;
    return message >= first && message <= last;
}

// A message for filter's window or one of its descendants (or any, with no filter).
bool MatchesWindow(HWND hwnd, HWND filter)
{
    if (filter == nullptr)
        return true;
    if (filter == reinterpret_cast<HWND>(-1))
        return hwnd == nullptr;
    std::lock_guard lock(UserLock());
    for (Window* w = LookupWindow(hwnd); w != nullptr;
         w = w->parent ? LookupWindow(w->parent) : nullptr)
        if (w->handle == filter)
            return true;
    return false;
}

}  // namespace

MessageQueue* MessageQueue::Current()
{
    thread_local QueueHolder holder;
    if (holder.queue == nullptr) {
        holder.queue = std::make_unique<MessageQueue>(CurrentThreadId());
        std::lock_guard lock(g_queuesLock);
        Queues()[holder.queue->threadId] = holder.queue.get();
    }
    return holder.queue.get();
}

MessageQueue* MessageQueue::OfThread(DWORD threadId)
{
    std::lock_guard lock(g_queuesLock);
    auto found = Queues().find(threadId);
    return found == Queues().end() ? nullptr : found->second;
}

void MessageQueue::Post(const MSG& msg)
{
    std::lock_guard lock(lock_);
    posted_.push_back(msg);
    changed_.notify_all();
}

void MessageQueue::PostInput(const RawInput& input)
{
    std::lock_guard lock(lock_);
    input_.push_back(input);
    changed_.notify_all();
}

void MessageQueue::PostSent(SentMessage* sent)
{
    sent->postedAt = UserTicks();
    std::lock_guard lock(lock_);
    sent_.push_back(sent);
    changed_.notify_all();
}

void MessageQueue::Wake()
{
    std::lock_guard lock(lock_);
    woken_ = true;
    changed_.notify_all();
}

bool MessageQueue::ThreadEnding()
{
    return t_queueEnding;
}

void MessageQueue::Complete(SentMessage* sent, LRESULT result)
{
    if (sent->complete != nullptr)
        sent->complete(sent, result);
    else
        WakeSender(sent, result);
}

void MessageQueue::WakeSender(SentMessage* sent, LRESULT result)
{
    MessageQueue* sender = sent->sender;
    std::lock_guard lock(sender->lock_);
    sent->result = result;
    sent->done = true;
    sender->changed_.notify_all();
}

void MessageQueue::DispatchSentMessages()
{
    for (;;) {
        SentMessage* sent;
        {
            std::lock_guard lock(lock_);
            if (sent_.empty())
                return;
            sent = sent_.front();
            sent_.pop_front();
        }
        ++sendDepth;
        LRESULT result = sent->run != nullptr
                             ? sent->run(sent)
                             : SendMessageA(sent->hwnd, sent->message, sent->wParam, sent->lParam);
        --sendDepth;
        Complete(sent, result);
    }
}

void MessageQueue::AbandonSent()
{
    std::deque<SentMessage*> pending;
    {
        std::lock_guard lock(lock_);
        pending.swap(sent_);
    }
    for (SentMessage* sent : pending)
        Complete(sent, 0);
}

void MessageQueue::WaitForReply(SentMessage* sent)
{
    for (;;) {
        DispatchSentMessages();
        std::unique_lock lock(lock_);
        if (sent->done)
            return;
        changed_.wait(lock, [&] { return sent->done || !sent_.empty(); });
        if (sent->done)
            return;
    }
}

bool MessageQueue::WaitForReply(SentMessage* sent, std::chrono::steady_clock::time_point deadline,
                                bool dispatch)
{
    for (;;) {
        if (dispatch)
            DispatchSentMessages();
        std::unique_lock lock(lock_);
        auto ready = [&] { return sent->done || (dispatch && !sent_.empty()); };
        if (deadline == std::chrono::steady_clock::time_point::max())
            changed_.wait(lock, ready);
        else if (!changed_.wait_until(lock, deadline, ready))
            return sent->done;
        if (sent->done)
            return true;
    }
}

// The queue lock is never held while taking the user lock (window filters look at the
// tree), since user code holds the user lock when it wakes a queue.
bool MessageQueue::Take(MSG* msg, HWND filter, UINT first, UINT last, bool remove)
{
    DispatchSentMessages();
    if (TakePosted(msg, filter, first, last, remove))
        return true;
    if (TakeInput(msg, filter, first, last, remove))
        return true;
    {
        std::lock_guard lock(lock_);
        if (quit_ && InRange(WM_QUIT, first, last)) {
            *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(quitCode_), 0, MessageTime(), {}};
            if (remove)
                quit_ = false;
            return true;
        }
    }
    if (InRange(WM_PAINT, first, last) && TakePaint(msg, filter))
        return true;
    if (InRange(WM_TIMER, first, last) && TakeTimer(msg, filter, remove))
        return true;
    return false;
}

bool MessageQueue::TakePosted(MSG* msg, HWND filter, UINT first, UINT last, bool remove)
{
    std::vector<MSG> candidates;
    {
        std::lock_guard lock(lock_);
        for (const MSG& m : posted_)
            if (InRange(m.message, first, last))
                candidates.push_back(m);
    }
    // Only this thread takes from its queue, so a candidate found here is still queued.
    for (const MSG& candidate : candidates) {
        if (!MatchesWindow(candidate.hwnd, filter))
            continue;
        std::lock_guard lock(lock_);
        for (auto it = posted_.begin(); it != posted_.end(); ++it) {
            if (it->hwnd == candidate.hwnd && it->message == candidate.message &&
                it->wParam == candidate.wParam && it->lParam == candidate.lParam &&
                it->time == candidate.time) {
                *msg = *it;
                if (remove)
                    posted_.erase(it);
                lastMessage = *msg;
                return true;
            }
        }
    }
    return false;
}

// Translation counts clicks towards a double click, sets the key state and activates the
// window clicked, so the input at the head is translated once: a message peeked and left
// in the queue comes back unchanged. Only this thread takes from its queue.
bool MessageQueue::HeadInput(MSG* msg)
{
    for (;;) {
        RawInput input;
        std::optional<MSG> translated;
        {
            std::lock_guard lock(lock_);
            if (input_.empty())
                return false;
            input = input_.front();
            translated = headTranslated_;
        }
        if (translated.has_value() && translated->hwnd != nullptr && !IsWindow(translated->hwnd))
            translated.reset();  // its window went while it waited
        else if (!translated.has_value()) {
            // Translation sends WM_NCHITTEST and WM_SETCURSOR, so it runs unlocked.
            MSG made{};
            if (TranslateRawInput(input, &made))
                translated = made;
        }
        std::lock_guard lock(lock_);
        if (translated.has_value()) {
            headTranslated_ = translated;
            *msg = *translated;
            return true;
        }
        DropHeadInput();
    }
}

void MessageQueue::DropHeadInput()
{
    if (!input_.empty())
        input_.pop_front();
    headTranslated_.reset();
}

bool MessageQueue::TakeInput(MSG* msg, HWND filter, UINT first, UINT last, bool remove)
{
    MSG translated{};
    if (!HeadInput(&translated))
        return false;
    if (!InRange(translated.message, first, last) || !MatchesWindow(translated.hwnd, filter))
        return false;  // input stays in order; a later unfiltered call takes it
    if (remove) {
        std::lock_guard lock(lock_);
        DropHeadInput();
    }
    *msg = translated;
    lastMessage = *msg;
    return true;
}

bool MessageQueue::TakePaint(MSG* msg, HWND filter)
{
    HWND hwnd = FindWindowToPaint(threadId, filter);
    if (hwnd == nullptr)
        return false;
    *msg = MSG{hwnd, WM_PAINT, 0, 0, MessageTime(), {}};
    return true;
}

bool MessageQueue::TakeTimer(MSG* msg, HWND filter, bool remove)
{
    ULONGLONG now = UserTicks();
    std::vector<Timer> due;
    {
        std::lock_guard lock(lock_);
        for (const Timer& timer : timers_)
            if (timer.due <= now)
                due.push_back(timer);
    }
    for (const Timer& candidate : due) {
        if (!MatchesWindow(candidate.hwnd, filter))
            continue;
        std::lock_guard lock(lock_);
        for (Timer& timer : timers_) {
            if (timer.hwnd == candidate.hwnd && timer.id == candidate.id) {
                *msg = MSG{timer.hwnd,    WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.proc),
                           MessageTime(), {}};
                if (remove)
                    timer.due = now + timer.elapse;
                return true;
            }
        }
    }
    return false;
}

void MessageQueue::Wait()
{
    std::unique_lock lock(lock_);
    auto ready = [&] {
        return woken_ || quit_ || !sent_.empty() || !posted_.empty() || !input_.empty();
    };
    if (timers_.empty()) {
        changed_.wait(lock, ready);
    } else {
        auto due =
            std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
                return a.due < b.due;
            })->due;
        ULONGLONG now = UserTicks();
        changed_.wait_for(lock, std::chrono::milliseconds(due > now ? due - now : 0), ready);
    }
    woken_ = false;
}

UINT_PTR MessageQueue::SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    std::lock_guard lock(lock_);
    if (elapse < 10)
        elapse = 10;  // USER_TIMER_MINIMUM
    if (hwnd == nullptr) {
        static UINT_PTR nextId = 0x7F00;
        id = ++nextId;
    }
    ULONGLONG due = UserTicks() + elapse;
    for (Timer& timer : timers_) {
        if (timer.hwnd == hwnd && timer.id == id) {
            timer = Timer{hwnd, id, elapse, proc, due};
            changed_.notify_all();
            return hwnd == nullptr ? id : 1;
        }
    }
    timers_.push_back(Timer{hwnd, id, elapse, proc, due});
    changed_.notify_all();
    return hwnd == nullptr ? id : 1;
}

bool MessageQueue::KillTimer(HWND hwnd, UINT_PTR id)
{
    std::lock_guard lock(lock_);
    auto it = std::find_if(timers_.begin(), timers_.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == timers_.end())
        return false;
    timers_.erase(it);
    // A WM_TIMER already queued for this timer is removed with it (it is generated on demand).
    return true;
}

void MessageQueue::RemoveWindow(HWND hwnd)
{
    std::lock_guard lock(lock_);
    posted_.erase(std::remove_if(posted_.begin(), posted_.end(),
                                 [&](const MSG& m) { return m.hwnd == hwnd; }),
                  posted_.end());
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [&](const Timer& t) { return t.hwnd == hwnd; }),
                  timers_.end());
}

void MessageQueue::Quit(int code)
{
    std::lock_guard lock(lock_);
    quit_ = true;
    quitCode_ = code;
    changed_.notify_all();
}

bool MessageQueue::Hung()
{
    constexpr ULONGLONG kHungMs = 5000;
    ULONGLONG now = UserTicks();
    std::lock_guard lock(lock_);
    if (!sent_.empty() && now - sent_.front()->postedAt >= kHungMs)
        return true;
    // A posted message's time is the tick count cut to 32 bits.
    return !posted_.empty() && static_cast<DWORD>(now) - posted_.front().time >= kHungMs;
}

DWORD MessageQueue::Status()
{
    std::lock_guard lock(lock_);
    DWORD status = 0;
    if (!posted_.empty())
        status |= QS_POSTMESSAGE;
    if (!sent_.empty())
        status |= QS_SENDMESSAGE;
    for (const RawInput& input : input_)
        status |= (input.kind == WM_MOUSEMOVE)
                      ? QS_MOUSEMOVE
                      : (input.kind >= WM_MOUSEFIRST ? QS_MOUSEBUTTON : QS_KEY);
    ULONGLONG now = UserTicks();
    for (const Timer& timer : timers_)
        if (timer.due <= now)
            status |= QS_TIMER;
    return status;
}

namespace {

struct Pending {
    SentMessage* sent;
    int32_t* status;
    std::vector<uint8_t>* replyData;
};

std::mutex& PendingLock()
{
    static auto* lock = new std::mutex();
    return *lock;
}

std::unordered_map<uint64_t, Pending>& PendingTable()
{
    static auto* pending = new std::unordered_map<uint64_t, Pending>();  // guarded by PendingLock()
    return *pending;
}

std::atomic<uint64_t> g_nextCookie{1};

// A message sent with a time-out to another thread: the sender and the receiver each
// hold it, and the last to let go frees it (a sender that timed out leaves first).
struct TimedSend : SentMessage {
    uint64_t cookie = 0;
    int32_t status = 0;
    std::atomic<int> holders{2};

    void Release()
    {
        if (--holders == 0)
            delete this;
    }
};

void CompleteTimed(SentMessage* sent, LRESULT result)
{
    auto* timed = static_cast<TimedSend*>(sent);
    PendingSends::Answer(timed->cookie, 0, result);
    timed->Release();
}

}  // namespace

uint64_t PendingSends::Add(SentMessage* sent, int32_t* status, std::vector<uint8_t>* replyData)
{
    uint64_t cookie = g_nextCookie++;
    std::lock_guard lock(PendingLock());
    PendingTable()[cookie] = Pending{sent, status, replyData};
    return cookie;
}

bool PendingSends::Remove(uint64_t cookie)
{
    std::lock_guard lock(PendingLock());
    return PendingTable().erase(cookie) == 1;
}

void PendingSends::Answer(uint64_t cookie, int32_t status, LRESULT result, const uint8_t* data,
                          uint32_t length)
{
    std::lock_guard lock(PendingLock());
    auto found = PendingTable().find(cookie);
    if (found == PendingTable().end())
        return;  // the sender stopped waiting
    Pending pending = found->second;
    PendingTable().erase(found);
    *pending.status = status;
    if (pending.replyData != nullptr && data != nullptr)
        pending.replyData->assign(data, data + length);
    MessageQueue::WakeSender(pending.sent, result);
}

bool SendToThreadWithTimeout(MessageQueue* target, HWND hwnd, UINT message, WPARAM wParam,
                             LPARAM lParam, DWORD timeoutMs, bool block, LRESULT* result)
{
    MessageQueue* self = MessageQueue::Current();
    auto* timed = new TimedSend;
    timed->hwnd = hwnd;
    timed->message = message;
    timed->wParam = wParam;
    timed->lParam = lParam;
    timed->sender = self;
    timed->complete = CompleteTimed;
    timed->cookie = PendingSends::Add(timed, &timed->status);
    target->PostSent(timed);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (!self->WaitForReply(timed, deadline, !block)) {
        if (PendingSends::Remove(timed->cookie)) {
            timed->Release();
            return false;
        }
        self->WaitForReply(timed, std::chrono::steady_clock::time_point::max(), false);
    }
    *result = timed->result;
    timed->Release();
    return true;
}

}  // namespace platform
