// Sending, posting, retrieving and dispatching messages, timers and registered messages.
#include "platform/user32/Clock.h"
#include "platform/user32/MessageQueue.h"
#include "platform/user32/Painting.h"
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
        std::vector<HWND> tops;
        {
            std::lock_guard lock(UserLock());
            tops = TopLevelWindows();
        }
        for (HWND top : tops)
            SendMessageA(top, Msg, wParam, lParam);
        return 0;
    }
    WNDPROC proc;
    MessageQueue* target;
    {
        std::lock_guard lock(UserLock());
        Window* w = CheckWindow(hWnd);
        if (w == nullptr)
            return 0;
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

LRESULT WINAPI SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT, UINT,
                                   DWORD_PTR* lpdwResult)
{
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LRESULT result = SendMessageA(hWnd, Msg, wParam, lParam);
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
        } else {
            Window* w = CheckWindow(hWnd);
            if (w == nullptr)
                return FALSE;
            targets.push_back({hWnd, w->queue});
        }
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
    static std::map<std::string, UINT> registered;  // guarded by UserLock()
    std::lock_guard lock(UserLock());
    std::string key(lpString);
    for (char& c : key)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    auto found = registered.find(key);
    if (found != registered.end())
        return found->second;
    UINT message = 0xC000 + static_cast<UINT>(registered.size());
    registered[key] = message;
    return message;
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
