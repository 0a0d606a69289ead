// Spin locks, interlocked lists, events and waits. Spin locks are atomic flags spun on.
// Dispatcher objects share one lock; a waiter links a wait block with its own condition
// into the object's wait list, and a signal wakes only the waiters of that object, which
// re-examine it.
#include "platform/ntoskrnl/Dispatcher.h"

#include "platform/ntdll/SpinWait.h"
#include "platform/ntoskrnl/ObjectManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sched.h>

namespace platform::kernel {
namespace {

// Never destroyed: system threads may still wait on them while the process exits.
std::mutex& gDispatcherLock = *new std::mutex();
thread_local KIRQL tCurrentIrql = PASSIVE_LEVEL;

struct WaitBlock {
    LIST_ENTRY link;  // in the object's WaitListHead, guarded by gDispatcherLock
    std::condition_variable wake;
};

// Called with gDispatcherLock held.
void SignalLocked(DISPATCHER_HEADER* header)
{
    __atomic_store_n(&header->SignalState, 1, __ATOMIC_RELEASE);
    for (PLIST_ENTRY entry = header->WaitListHead.Flink; entry != &header->WaitListHead;
         entry = entry->Flink)
        CONTAINING_RECORD(entry, WaitBlock, link)->wake.notify_one();
}
bool SatisfyLocked(DISPATCHER_HEADER* header)
{
    if (__atomic_load_n(&header->SignalState, __ATOMIC_RELAXED) <= 0)
        return false;
    if (header->Type == EventSynchronizationObject)
        __atomic_store_n(&header->SignalState, 0, __ATOMIC_RELAXED);
    return true;
}

}  // namespace

void SignalObject(DISPATCHER_HEADER* header)
{
    std::lock_guard<std::mutex> guard(gDispatcherLock);
    SignalLocked(header);
}

// A wait that is about to be satisfied (a request a worker completes within a few
// microseconds) is caught by watching the signal state for a moment before sleeping.
// The watch ends at the wait's own deadline when that comes first; how long it lasts
// follows what this thread's waits have taken.
thread_local platform::WaitHistory tWaits;

void SpinForSignal(DISPATCHER_HEADER* header, std::chrono::steady_clock::time_point deadline)
{
    auto left = deadline - std::chrono::steady_clock::now();
    platform::WatchFor(std::min<std::chrono::nanoseconds>(left, tWaits.Watch()),
                       [&] { return __atomic_load_n(&header->SignalState, __ATOMIC_ACQUIRE) > 0; });
}

NTSTATUS WaitForObject(DISPATCHER_HEADER* header, const LARGE_INTEGER* timeout)
{
    // Negative: relative, in 100-nanosecond units; positive: absolute system time, taken
    // here as relative to now.
    auto deadline = std::chrono::steady_clock::time_point::max();
    if (timeout) {
        // Beyond about three years a wait is as good as endless (and the sum cannot overflow).
        constexpr LONGLONG kLongestTicks = 1000000000000000LL;
        LONGLONG ticks = timeout->QuadPart < -kLongestTicks || timeout->QuadPart > kLongestTicks
                             ? kLongestTicks
                             : (timeout->QuadPart < 0 ? -timeout->QuadPart : timeout->QuadPart);
        deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(ticks * 100);
    }
    bool polling = timeout && timeout->QuadPart == 0;
    auto start = std::chrono::steady_clock::now();
    if (!polling)
        SpinForSignal(header, deadline);
    std::unique_lock<std::mutex> lock(gDispatcherLock);
    if (SatisfyLocked(header)) {
        if (!polling)
            tWaits.Record(std::chrono::steady_clock::now() - start);
        return STATUS_SUCCESS;
    }
    if (polling)
        return STATUS_TIMEOUT;
    WaitBlock block;
    InsertTailList(&header->WaitListHead, &block.link);
    bool satisfied;
    if (!timeout) {
        block.wake.wait(lock, [&] { return SatisfyLocked(header); });
        satisfied = true;
    } else {
        satisfied = block.wake.wait_until(lock, deadline, [&] { return SatisfyLocked(header); });
    }
    RemoveEntryList(&block.link);
    tWaits.Record(std::chrono::steady_clock::now() - start);
    return satisfied ? STATUS_SUCCESS : STATUS_TIMEOUT;
}

}  // namespace platform::kernel

using namespace platform::kernel;

extern "C" {

void NTAPI KeInitializeSpinLock(PKSPIN_LOCK SpinLock)
{
    *SpinLock = 0;
}

void NTAPI KeAcquireSpinLock(PKSPIN_LOCK SpinLock, PKIRQL OldIrql)
{
    *OldIrql = tCurrentIrql;
    std::atomic_ref<KSPIN_LOCK> lock(*SpinLock);
    KSPIN_LOCK expected = 0;
    while (!lock.compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
        expected = 0;
        sched_yield();
    }
    tCurrentIrql = DISPATCH_LEVEL;
}

void NTAPI KeReleaseSpinLock(PKSPIN_LOCK SpinLock, KIRQL NewIrql)
{
    std::atomic_ref<KSPIN_LOCK>(*SpinLock).store(0, std::memory_order_release);
    tCurrentIrql = NewIrql;
}

KIRQL NTAPI KeGetCurrentIrql()
{
    return tCurrentIrql;
}

PLIST_ENTRY NTAPI ExInterlockedInsertTailList(PLIST_ENTRY ListHead, PLIST_ENTRY ListEntry,
                                              PKSPIN_LOCK Lock)
{
    KIRQL irql;
    KeAcquireSpinLock(Lock, &irql);
    PLIST_ENTRY previous = IsListEmpty(ListHead) ? nullptr : ListHead->Blink;
    InsertTailList(ListHead, ListEntry);
    KeReleaseSpinLock(Lock, irql);
    return previous;
}

PLIST_ENTRY NTAPI ExInterlockedInsertHeadList(PLIST_ENTRY ListHead, PLIST_ENTRY ListEntry,
                                              PKSPIN_LOCK Lock)
{
    KIRQL irql;
    KeAcquireSpinLock(Lock, &irql);
    PLIST_ENTRY previous = IsListEmpty(ListHead) ? nullptr : ListHead->Flink;
    ListEntry->Flink = ListHead->Flink;
    ListEntry->Blink = ListHead;
    ListHead->Flink->Blink = ListEntry;
    ListHead->Flink = ListEntry;
    KeReleaseSpinLock(Lock, irql);
    return previous;
}

PLIST_ENTRY NTAPI ExInterlockedRemoveHeadList(PLIST_ENTRY ListHead, PKSPIN_LOCK Lock)
{
    KIRQL irql;
    KeAcquireSpinLock(Lock, &irql);
    PLIST_ENTRY entry = IsListEmpty(ListHead) ? nullptr : RemoveHeadList(ListHead);
    KeReleaseSpinLock(Lock, irql);
    return entry;
}

void NTAPI KeInitializeEvent(PRKEVENT Event, EVENT_TYPE Type, BOOLEAN State)
{
    std::lock_guard<std::mutex> guard(gDispatcherLock);
    Event->Header.Type =
        Type == SynchronizationEvent ? EventSynchronizationObject : EventNotificationObject;
    __atomic_store_n(&Event->Header.SignalState, State ? 1 : 0, __ATOMIC_RELAXED);
    InitializeListHead(&Event->Header.WaitListHead);
}

LONG NTAPI KeSetEvent(PRKEVENT Event, KPRIORITY Increment, BOOLEAN Wait)
{
    (void)Increment;
    (void)Wait;
    std::lock_guard<std::mutex> guard(gDispatcherLock);
    LONG previous = __atomic_load_n(&Event->Header.SignalState, __ATOMIC_RELAXED);
    SignalLocked(&Event->Header);
    return previous;
}

void NTAPI KeClearEvent(PRKEVENT Event)
{
    std::lock_guard<std::mutex> guard(gDispatcherLock);
    __atomic_store_n(&Event->Header.SignalState, 0, __ATOMIC_RELAXED);
}

LONG NTAPI KeReadStateEvent(PRKEVENT Event)
{
    std::lock_guard<std::mutex> guard(gDispatcherLock);
    return __atomic_load_n(&Event->Header.SignalState, __ATOMIC_RELAXED);
}

NTSTATUS NTAPI KeWaitForSingleObject(PVOID Object, KWAIT_REASON WaitReason,
                                     KPROCESSOR_MODE WaitMode, BOOLEAN Alertable,
                                     PLARGE_INTEGER Timeout)
{
    (void)WaitReason;
    (void)WaitMode;
    (void)Alertable;
    return WaitForObject(static_cast<DISPATCHER_HEADER*>(Object), Timeout);
}

NTSTATUS NTAPI ZwWaitForSingleObject(HANDLE Handle, BOOLEAN Alertable, PLARGE_INTEGER Timeout)
{
    (void)Alertable;
    void* body;
    NTSTATUS status = ReferenceByHandle(Handle, nullptr, &body);
    if (!NT_SUCCESS(status))
        return status;
    ObjectKind kind = HeaderOf(body)->kind;
    if (kind != ObjectKind::Thread) {
        DereferenceObject(body);
        return STATUS_OBJECT_TYPE_MISMATCH;
    }
    status = WaitForObject(static_cast<DISPATCHER_HEADER*>(body), Timeout);
    DereferenceObject(body);
    return status;
}

}  // extern "C"
