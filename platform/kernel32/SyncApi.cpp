// Waits and synchronisation objects of one process: WaitForSingleObject on any waitable
// handle, unnamed mutexes (owned by a thread, recursive, abandoned when their owner ends
// without releasing them), unnamed events, and the Interlocked functions. Named mutexes
// and events belong to the session and are shared between processes; until the session
// host keeps them, a name is refused with ERROR_NOT_SUPPORTED instead of giving an
// object that other processes would not see.
#include "platform/kernel32/LastError.h"
#include "platform/kernel32/WaitableObject.h"

#include <chrono>
#include <memory>
#include <vector>

using namespace platform;

namespace {

class MutexObject : public WaitableObject {
public:
    bool Release(DWORD threadId)
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (owner_ != threadId)
                return false;
            if (--count_ > 0)
                return true;
            owner_ = 0;
        }
        changed_.notify_all();
        return true;
    }
    void Abandon(DWORD threadId)
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (owner_ != threadId)
                return;
            owner_ = 0;
            count_ = 0;
            abandoned_ = true;
        }
        changed_.notify_all();
    }
    void TakeInitially(DWORD threadId)
    {
        std::lock_guard<std::mutex> guard(lock_);
        Satisfy(threadId);
    }

protected:
    bool IsSignaledFor(DWORD threadId) const override { return owner_ == 0 || owner_ == threadId; }
    DWORD Satisfy(DWORD threadId) override
    {
        if (owner_ == threadId) {
            ++count_;
            return WAIT_OBJECT_0;
        }
        owner_ = threadId;
        count_ = 1;
        if (!abandoned_)
            return WAIT_OBJECT_0;
        abandoned_ = false;
        return WAIT_ABANDONED;
    }

private:
    DWORD owner_ = 0;         // guarded by lock_; 0 when no thread owns the mutex
    ULONG count_ = 0;         // guarded by lock_; recursive acquisitions of the owner
    bool abandoned_ = false;  // guarded by lock_; the last owner ended holding it
};

class EventObject : public WaitableObject {
public:
    EventObject(bool manualReset, bool signaled) : manualReset_(manualReset), signaled_(signaled) {}

    void Set(bool signaled)
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            signaled_ = signaled;
        }
        if (signaled)
            changed_.notify_all();
    }

protected:
    bool IsSignaledFor(DWORD) const override { return signaled_; }
    DWORD Satisfy(DWORD) override
    {
        if (!manualReset_)
            signaled_ = false;
        return WAIT_OBJECT_0;
    }

private:
    const bool manualReset_;
    bool signaled_;  // guarded by lock_
};

// The mutexes the calling thread has taken; the ones it still holds when it ends are
// abandoned, so that their next owner learns of it.
class OwnedMutexes {
public:
    // Each mutex once; entries of closed mutexes are dropped on the way.
    void Remember(const std::shared_ptr<MutexObject>& mutex)
    {
        bool known = false;
        std::erase_if(owned_, [&](const std::weak_ptr<MutexObject>& entry) {
            std::shared_ptr<MutexObject> held = entry.lock();
            known = known || held == mutex;
            return held == nullptr;
        });
        if (!known)
            owned_.push_back(mutex);
    }
    ~OwnedMutexes()
    {
        for (const std::weak_ptr<MutexObject>& entry : owned_)
            if (std::shared_ptr<MutexObject> mutex = entry.lock())
                mutex->Abandon(threadId_);
    }

private:
    DWORD threadId_ = CurrentThreadIdentifier();
    std::vector<std::weak_ptr<MutexObject>> owned_;
};
thread_local OwnedMutexes t_ownedMutexes;

bool RefuseName(LPCSTR name)
{
    if (name == nullptr)
        return false;
    SetLastError(ERROR_NOT_SUPPORTED);
    return true;
}

BOOL SetEventState(HANDLE hEvent, bool signaled)
{
    std::shared_ptr<EventObject> event = LookupHandleAs<EventObject>(hEvent);
    if (event == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    event->Set(signaled);
    return TRUE;
}

}  // namespace

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    std::shared_ptr<WaitableObject> object = LookupHandleAs<WaitableObject>(hHandle);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    DWORD result = object->Wait(dwMilliseconds);
    if (result != WAIT_TIMEOUT)
        if (auto mutex = std::dynamic_pointer_cast<MutexObject>(object))
            t_ownedMutexes.Remember(mutex);
    return result;
}

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR lpName)
{
    if (RefuseName(lpName))
        return nullptr;
    auto mutex = std::make_shared<MutexObject>();
    if (bInitialOwner) {
        mutex->TakeInitially(CurrentThreadIdentifier());
        t_ownedMutexes.Remember(mutex);
    }
    SetLastError(ERROR_SUCCESS);
    return InsertHandle(mutex);
}

HANDLE WINAPI OpenMutexA(DWORD, BOOL, LPCSTR lpName)
{
    if (lpName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    RefuseName(lpName);
    return nullptr;
}

BOOL WINAPI ReleaseMutex(HANDLE hMutex)
{
    std::shared_ptr<MutexObject> mutex = LookupHandleAs<MutexObject>(hMutex);
    if (mutex == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!mutex->Release(CurrentThreadIdentifier())) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState,
                           LPCSTR lpName)
{
    if (RefuseName(lpName))
        return nullptr;
    SetLastError(ERROR_SUCCESS);
    return InsertHandle(
        std::make_shared<EventObject>(bManualReset != FALSE, bInitialState != FALSE));
}

BOOL WINAPI SetEvent(HANDLE hEvent)
{
    return SetEventState(hEvent, true);
}

BOOL WINAPI ResetEvent(HANDLE hEvent)
{
    return SetEventState(hEvent, false);
}

namespace platform {

DWORD WaitableObject::Wait(DWORD milliseconds)
{
    DWORD self = CurrentThreadIdentifier();
    std::unique_lock<std::mutex> guard(lock_);
    auto ready = [&] { return IsSignaledFor(self); };
    if (milliseconds == INFINITE)
        changed_.wait(guard, ready);
    else if (!changed_.wait_for(guard, std::chrono::milliseconds(milliseconds), ready))
        return WAIT_TIMEOUT;
    return Satisfy(self);
}

}  // namespace platform

// The Interlocked functions: sequentially consistent read-modify-write operations.
LONG WINAPI InterlockedIncrement(LONG volatile* Addend)
{
    return __atomic_add_fetch(Addend, 1, __ATOMIC_SEQ_CST);
}

LONG WINAPI InterlockedDecrement(LONG volatile* Addend)
{
    return __atomic_sub_fetch(Addend, 1, __ATOMIC_SEQ_CST);
}

LONG WINAPI InterlockedExchange(LONG volatile* Target, LONG Value)
{
    return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}

LONG WINAPI InterlockedExchangeAdd(LONG volatile* Addend, LONG Value)
{
    return __atomic_fetch_add(Addend, Value, __ATOMIC_SEQ_CST);
}

LONG WINAPI InterlockedCompareExchange(LONG volatile* Destination, LONG Exchange, LONG Comperand)
{
    __atomic_compare_exchange_n(Destination, &Comperand, Exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return Comperand;  // the initial value, whether or not it was replaced
}

LONGLONG WINAPI InterlockedIncrement64(LONGLONG volatile* Addend)
{
    return __atomic_add_fetch(Addend, 1, __ATOMIC_SEQ_CST);
}

LONGLONG WINAPI InterlockedDecrement64(LONGLONG volatile* Addend)
{
    return __atomic_sub_fetch(Addend, 1, __ATOMIC_SEQ_CST);
}

LONGLONG WINAPI InterlockedExchange64(LONGLONG volatile* Target, LONGLONG Value)
{
    return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}

LONGLONG WINAPI InterlockedExchangeAdd64(LONGLONG volatile* Addend, LONGLONG Value)
{
    return __atomic_fetch_add(Addend, Value, __ATOMIC_SEQ_CST);
}

LONGLONG WINAPI InterlockedCompareExchange64(LONGLONG volatile* Destination, LONGLONG Exchange,
                                             LONGLONG Comperand)
{
    __atomic_compare_exchange_n(Destination, &Comperand, Exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return Comperand;
}

PVOID WINAPI InterlockedExchangePointer(PVOID volatile* Target, PVOID Value)
{
    return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}

PVOID WINAPI InterlockedCompareExchangePointer(PVOID volatile* Destination, PVOID Exchange,
                                               PVOID Comperand)
{
    __atomic_compare_exchange_n(Destination, &Comperand, Exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return Comperand;
}
