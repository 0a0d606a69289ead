// Events of one process and the Interlocked functions; the waitable objects' shared wait
// (WaitableObject). Named events belong to the session and are shared between processes;
// until the session host keeps them, a name is refused with ERROR_NOT_SUPPORTED instead
// of giving an object that other processes would not see. Mutexes and
// WaitForSingleObject live in NamedObjects.cpp.
#include "platform/kernel32/LastError.h"
#include "platform/kernel32/WaitableObject.h"

#include <chrono>
#include <memory>
#include <vector>

using namespace platform;

namespace {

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

// A named event would be the session's; refused until the session host keeps events.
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
