// Sending, posting, retrieving and dispatching messages, timers and registered messages.
#include "platform/user32/Clock.h"
#include "platform/user32/MessageQueue.h"
#include "platform/user32/Painting.h"
#include "platform/user32/SessionWindows.h"
#include "platform/user32/Window.h"

#include <map>

using namespace platform;

namespace {
bool GetOrPeek(LPMSG msg, HWND hwnd, UINT first, UINT last, bool remove, bool wait)
{
    MessageQueue* queue = MessageQueue::Current();
    for (;;) {
        if (queue->Take(msg, hwnd, first, last, remove))
            return true;
        if (!wait)
            return false;
        queue->Wait();
    }
}

// Messages travel between processes only where their parameters are plain values: a
// program's own and registered messages (WM_COPYDATA's bytes are carried for it).
bool BroadcastsAcross(UINT message)
{
    return message >= WM_USER;
}

// A message to a window of no thread of this process: another process's, or none.
bool SendAcross(HWND hwnd, host::Delivery delivery, UINT message, WPARAM wParam, LPARAM lParam,
                DWORD timeoutMs, bool block, LRESULT* result)
{
    *result = 0;
    if (!IsForeignWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return SendToForeignWindow(hwnd, delivery, message, wParam, lParam, timeoutMs, block, result);
}

std::vector<HWND> LocalTopLevelWindows()
{
    std::lock_guard lock(UserLock());
    return TopLevelWindows();
}

}  // namespace

LRESULT WINAPI CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam,
                               LPARAM lParam)
{
    if (lpPrevWndFunc == nullptr)
        return 0;
    return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (hWnd == HWND_BROADCAST) {
        SendMessageTimeoutA(hWnd, Msg, wParam, lParam, SMTO_NORMAL, INFINITE, nullptr);
        return 0;
    }
    WNDPROC proc;
    MessageQueue* target;
    {
        std::unique_lock lock(UserLock());
        Window* w = LookupWindow(hWnd);
        if (w == nullptr) {
            lock.unlock();
            LRESULT result;
            SendAcross(hWnd, host::Delivery::Send, Msg, wParam, lParam, INFINITE, false, &result);
            return result;
        }
        proc = w->proc;
        target = w->threadId == CurrentThreadId() ? nullptr : MessageQueue::OfThread(w->threadId);
        if (target == nullptr && w->threadId != CurrentThreadId())
            return 0;  // the owning thread has ended
    }
    if (target == nullptr)
        return proc(hWnd, Msg, wParam, lParam);
    MessageQueue* self = MessageQueue::Current();
    SentMessage sent{hWnd, Msg, wParam, lParam, 0, false, self};
    target->PostSent(&sent);
    self->WaitForReply(&sent);
    return sent.result;
}

namespace {
// SMTO_ABORTIFHUNG: the window's thread has not looked at its queue for five seconds.
bool ForeignWindowHung(HWND hwnd)
{
    uint64_t hung = 0;
    return QueryForeignWindow(hwnd, host::WindowQuery::Hung, &hung) && hung != 0;
}
}  // namespace

LRESULT WINAPI SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                                   UINT uTimeout, DWORD_PTR* lpdwResult)
{
    bool block = fuFlags & SMTO_BLOCK;
    bool abortIfHung = fuFlags & SMTO_ABORTIFHUNG;
    if (hWnd == HWND_BROADCAST) {
        // Every top-level window of the session, each given the time-out on its own.
        for (HWND top : LocalTopLevelWindows())
            if (IsWindow(top))
                SendMessageA(top, Msg, wParam, lParam);
        if (BroadcastsAcross(Msg)) {
            LRESULT ignored;
            for (HWND top : ForeignTopWindows())
                if (!abortIfHung || !ForeignWindowHung(top))
                    SendToForeignWindow(top, host::Delivery::Send, Msg, wParam, lParam, uTimeout,
                                        block, &ignored);
        }
        return 1;
    }
    bool local;
    MessageQueue* target = nullptr;
    {
        std::lock_guard lock(UserLock());
        Window* w = LookupWindow(hWnd);
        local = w != nullptr;
        if (local && w->threadId != CurrentThreadId())
            target = MessageQueue::OfThread(w->threadId);
    }
    LRESULT result = 0;
    bool hung = abortIfHung &&
                (target != nullptr ? target->Hung()
                                   : !local && IsForeignWindow(hWnd) && ForeignWindowHung(hWnd));
    if (hung) {
        SetLastError(ERROR_TIMEOUT);
        return 0;
    }
    if (target != nullptr && uTimeout != INFINITE) {
        if (!SendToThreadWithTimeout(target, hWnd, Msg, wParam, lParam, uTimeout, block, &result)) {
            SetLastError(ERROR_TIMEOUT);
            return 0;
        }
    } else if (local) {
        result = SendMessageA(hWnd, Msg, wParam, lParam);  // this thread's window: a call
    } else if (!SendAcross(hWnd, host::Delivery::Send, Msg, wParam, lParam, uTimeout, block,
                           &result)) {
        return 0;
    }
    if (lpdwResult != nullptr)
        *lpdwResult = static_cast<DWORD_PTR>(result);
    return 1;
}

BOOL WINAPI SendNotifyMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    DWORD thread;
    {
        std::lock_guard lock(UserLock());
        Window* w = CheckWindow(hWnd);
        if (w == nullptr)
            return FALSE;
        thread = w->threadId;
    }
    if (thread == CurrentThreadId()) {
        SendMessageA(hWnd, Msg, wParam, lParam);
        return TRUE;
    }
    return PostMessageA(hWnd, Msg, wParam, lParam);
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (hWnd == nullptr)
        return PostThreadMessageA(CurrentThreadId(), Msg, wParam, lParam);
    std::vector<std::pair<HWND, MessageQueue*>> targets;
    {
        std::lock_guard lock(UserLock());
        if (hWnd == HWND_BROADCAST) {
            for (HWND top : TopLevelWindows())
                if (Window* w = LookupWindow(top))
                    targets.push_back({top, w->queue});
        } else if (Window* w = LookupWindow(hWnd)) {
            targets.push_back({hWnd, w->queue});
        }
    }
    if (hWnd == HWND_BROADCAST && BroadcastsAcross(Msg))
        PostToForeignWindow(HWND_BROADCAST, Msg, wParam, lParam);
    else if (targets.empty()) {
        if (!IsForeignWindow(hWnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        return PostToForeignWindow(hWnd, Msg, wParam, lParam);
    }
    POINT pt;
    GetCursorPos(&pt);
    for (auto& [target, queue] : targets)
        queue->Post(MSG{target, Msg, wParam, lParam, MessageTime(), pt});
    return TRUE;
}

BOOL WINAPI PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    MessageQueue* queue =
        idThread == CurrentThreadId() ? MessageQueue::Current() : MessageQueue::OfThread(idThread);
    if (queue == nullptr) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    queue->Post(MSG{nullptr, Msg, wParam, lParam, MessageTime(), {}});
    return TRUE;
}

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax)
{
    if (lpMsg == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (hWnd != nullptr && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    GetOrPeek(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true, true);
    return lpMsg->message != WM_QUIT;
}

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                         UINT wRemoveMsg)
{
    if (lpMsg == nullptr)
        return FALSE;
    return GetOrPeek(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg & PM_REMOVE, false);
}

BOOL WINAPI WaitMessage(void)
{
    MessageQueue::Current()->Wait();
    return TRUE;
}

DWORD WINAPI GetQueueStatus(UINT flags)
{
    DWORD status = MessageQueue::Current()->Status();
    if (FindWindowToPaint(CurrentThreadId(), nullptr) != nullptr)
        status |= QS_PAINT;
    return MAKELONG(status & flags, status & flags);
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg)
{
    if (lpMsg == nullptr)
        return 0;
    if (lpMsg->message == WM_TIMER && lpMsg->lParam != 0) {
        auto proc = reinterpret_cast<TIMERPROC>(lpMsg->lParam);
        proc(lpMsg->hwnd, WM_TIMER, static_cast<UINT_PTR>(lpMsg->wParam), lpMsg->time);
        return 0;
    }
    if (lpMsg->hwnd == nullptr)
        return 0;
    WNDPROC proc;
    {
        std::lock_guard lock(UserLock());
        Window* w = CheckWindow(lpMsg->hwnd);
        if (w == nullptr)
            return 0;
        if (w->threadId != CurrentThreadId()) {
            SetLastError(ERROR_MESSAGE_SYNC_ONLY);
            return 0;
        }
        proc = w->proc;
    }
    LRESULT result = proc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
    if (lpMsg->message == WM_PAINT) {
        // A window procedure that does not validate gets its update region validated.
        std::lock_guard lock(UserLock());
        if (Window* w = LookupWindow(lpMsg->hwnd)) {
            if (w->update != nullptr) {
                cairo_region_destroy(w->update);
                w->update = nullptr;
            }
            w->internalPaint = false;
            w->frameDirty = false;
        }
    }
    return result;
}

void WINAPI PostQuitMessage(int nExitCode)
{
    MessageQueue::Current()->Quit(nExitCode);
}

UINT WINAPI RegisterWindowMessageA(LPCSTR lpString)
{
    if (lpString == nullptr || *lpString == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string key(lpString);
    for (char& c : key)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    // The session's host numbers names for every process; without one the number is the
    // one the host would give, unless another name of this process has it already.
    if (UINT message = SessionMessageNumber(key); message != 0)
        return message;
    static auto* registered = new std::map<std::string, UINT>();  // guarded by UserLock()
    static auto* taken = new std::map<UINT, std::string>();       // guarded by UserLock()
    std::lock_guard lock(UserLock());
    auto found = registered->find(key);
    if (found != registered->end())
        return found->second;
    UINT count = host::kLastRegisteredMessage - host::kFirstRegisteredMessage + 1;
    UINT slot = host::RegisteredMessageSlot(key);
    for (UINT step = 0; step < count; ++step) {
        UINT message = host::kFirstRegisteredMessage + (slot + step) % count;
        if (taken->count(message))
            continue;
        (*registered)[key] = message;
        (*taken)[message] = key;
        return message;
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
}

BOOL WINAPI InSendMessage(void)
{
    return MessageQueue::Current()->sendDepth > 0;
}

BOOL WINAPI ReplyMessage(LRESULT)
{
    return FALSE;
}

DWORD WINAPI GetMessagePos(void)
{
    const MSG& m = MessageQueue::Current()->lastMessage;
    return MAKELONG(m.pt.x, m.pt.y);
}

LONG WINAPI GetMessageTime(void)
{
    return static_cast<LONG>(MessageQueue::Current()->lastMessage.time);
}

UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc)
{
    MessageQueue* queue;
    if (hWnd != nullptr) {
        std::lock_guard lock(UserLock());
        Window* w = CheckWindow(hWnd);
        if (w == nullptr)
            return 0;
        if (w->threadId != CurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
        queue = w->queue;
    } else {
        queue = MessageQueue::Current();
    }
    UINT_PTR result = queue->SetTimer(hWnd, nIDEvent, uElapse, lpTimerFunc);
    return hWnd != nullptr ? nIDEvent : result;
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent)
{
    MessageQueue* queue = MessageQueue::Current();
    if (hWnd != nullptr) {
        std::lock_guard lock(UserLock());
        Window* w = CheckWindow(hWnd);
        if (w == nullptr)
            return FALSE;
        queue = w->queue;
    }
    return queue->KillTimer(hWnd, uIDEvent);
}
