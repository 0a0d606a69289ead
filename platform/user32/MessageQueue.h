// A thread's message queue: sent messages from other threads, posted messages, raw input
// from the display, timers, the quit flag, and the wait that blocks until one of them
// arrives (no polling).
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

class MessageQueue;

struct SentMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool done = false;     // guarded by the sender's queue lock
    MessageQueue* sender;  // woken when done
    // A message from another process: run (a ShowWindow, SetForegroundWindow or the
    // message itself) in place of SendMessageA, answered by complete in place of waking
    // a sender.
    LRESULT (*run)(SentMessage*) = nullptr;
    void (*complete)(SentMessage*, LRESULT) = nullptr;
    ULONGLONG postedAt = 0;  // UserTicks() when it reached the receiver's queue
};

// Messages whose sender waits with a time-out or for another process's answer. The
// sender adds its message and removes it when it stops waiting; an answer wakes the
// sender only while the message is there, under the same lock, so a sender that timed
// out is never woken after it left. The status is written before the sender wakes.
class PendingSends {
public:
    // replyData, when given, gets the bytes an answer brings back (another process's text).
    static uint64_t Add(SentMessage* sent, int32_t* status,
                        std::vector<uint8_t>* replyData = nullptr);
    // True when the message was still waiting (no answer will reach it now); false when
    // its answer was taken meanwhile (the sender is being woken).
    static bool Remove(uint64_t cookie);
    static void Answer(uint64_t cookie, int32_t status, LRESULT result,
                       const uint8_t* data = nullptr, uint32_t length = 0);
};

// Sends to a window of another thread of this process and waits until the deadline at
// most, running messages sent to this thread meanwhile unless block is set; false when
// the time ran out (the receiver still runs the message later, on its own).
bool SendToThreadWithTimeout(MessageQueue* target, HWND hwnd, UINT message, WPARAM wParam,
                             LPARAM lParam, DWORD timeoutMs, bool block, LRESULT* result);

struct RawInput {
    UINT kind;    // WM_MOUSEMOVE, WM_LBUTTONDOWN... or WM_KEYDOWN/WM_KEYUP/WM_CHAR
    POINT point;  // screen position of the mouse
    WPARAM vk;    // key or character
    DWORD time;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC proc;
    ULONGLONG due;  // UserTicks() when it fires next
};

class MessageQueue {
public:
    MessageQueue(DWORD threadId) : threadId(threadId) {}
    // The calling thread's queue, made on first use.
    static MessageQueue* Current();
    // The queue of a thread that has one, or null.
    static MessageQueue* OfThread(DWORD threadId);

    void Post(const MSG& msg);
    void PostInput(const RawInput& input);
    void PostSent(SentMessage* sent);
    void Wake();

    // Takes one message into *msg (filtered by window and range); false when none.
    bool Take(MSG* msg, HWND filter, UINT first, UINT last, bool remove);
    // Runs the messages other threads have sent to this thread's windows.
    void DispatchSentMessages();
    // Answers every pending sent message with 0 (the thread is ending).
    void AbandonSent();
    // Blocks until something arrives or the next timer is due.
    void Wait();
    // Blocks until *sent is answered, running incoming sent messages meanwhile.
    void WaitForReply(SentMessage* sent);
    // The same until the deadline, running incoming sent messages only with dispatch;
    // false when the deadline passed first.
    bool WaitForReply(SentMessage* sent, std::chrono::steady_clock::time_point deadline,
                      bool dispatch);
    static void Complete(SentMessage* sent, LRESULT result);
    // The part of Complete that hands the result to a waiting sender and wakes it.
    static void WakeSender(SentMessage* sent, LRESULT result);
    // True on a thread whose queue is being taken down (it answers what is pending).
    static bool ThreadEnding();

    UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
    bool KillTimer(HWND hwnd, UINT_PTR id);
    void RemoveWindow(HWND hwnd);  // drops posted messages and timers of a destroyed window

    void Quit(int code);
    DWORD Status();
    // True when a message has waited in the queue for five seconds or more: the thread
    // looks at its queue no more (SendMessageTimeout's SMTO_ABORTIFHUNG gives up at once).
    bool Hung();

    const DWORD threadId;
    MSG lastMessage{};  // the message last retrieved (GetMessagePos/Time)
    int sendDepth = 0;  // > 0 while running a message sent from another thread

private:
    bool TakePosted(MSG* msg, HWND filter, UINT first, UINT last, bool remove);
    bool TakeInput(MSG* msg, HWND filter, UINT first, UINT last, bool remove);
    // The message the input at the head makes, translated on first look; false when none.
    bool HeadInput(MSG* msg);
    void DropHeadInput();  // caller holds lock_
    bool TakePaint(MSG* msg, HWND filter);
    bool TakeTimer(MSG* msg, HWND filter, bool remove);

    std::mutex lock_;
    std::condition_variable changed_;  // signalled on every arrival; guarded by lock_
    std::deque<SentMessage*> sent_;    // guarded by lock_
    std::deque<MSG> posted_;           // guarded by lock_
    std::deque<RawInput> input_;       // guarded by lock_
    std::vector<Timer> timers_;        // guarded by lock_
    bool quit_ = false;                // guarded by lock_
    int quitCode_ = 0;                 // guarded by lock_
    bool woken_ = false;               // guarded by lock_
    // input_.front() as translated, once it has been looked at; guarded by lock_.
    std::optional<MSG> headTranslated_;
};

}  // namespace platform
