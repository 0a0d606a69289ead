// System threads on Linux threads. PsTerminateSystemThread unwinds the thread's stack to
// the stand-in's own start frame, which then marks the thread ended; from that moment
// the thread runs no driver code, so a driver waiting on the thread may unload.
#include "platform/ntoskrnl/KernelThread.h"

#include "platform/ntoskrnl/Dispatcher.h"
#include "platform/ntoskrnl/FaultInjection.h"
#include "platform/ntoskrnl/ObjectManager.h"
#include "platform/ntoskrnl/Security.h"

#include <new>
#include <pthread.h>

namespace platform::kernel {
namespace {

struct SystemThreadExit {
    NTSTATUS status;
};

thread_local PKTHREAD tCurrentThread = nullptr;

void DestroyThread(void* body)
{
    auto* thread = static_cast<PKTHREAD>(body);
    if (thread->ImpersonationToken)
        DereferenceToken(thread->ImpersonationToken);
    thread->~_KTHREAD();
}

PKTHREAD NewThreadObject()
{
    void* body = CreateObject(ObjectKind::Thread, ThreadType, sizeof(_KTHREAD), DestroyThread);
    if (!body)
        return nullptr;
    auto* thread = new (body) _KTHREAD();
    thread->Header.Type = ThreadObject;
    InitializeListHead(&thread->Header.WaitListHead);
    return thread;
}

// Holds the object of a thread the kernel did not start, for the thread's lifetime.
struct AdoptedThread {
    PKTHREAD thread = nullptr;
    ~AdoptedThread()
    {
        if (thread) {
            SignalObject(&thread->Header);
            DereferenceObject(thread);
        }
    }
};
thread_local AdoptedThread tAdopted;

void* RunSystemThread(void* argument)
{
    auto* thread = static_cast<PKTHREAD>(argument);
    tCurrentThread = thread;
    try {
        thread->StartRoutine(thread->StartContext);
    } catch (const SystemThreadExit&) {
    }
    if (thread->ImpersonationToken) {
        DereferenceToken(thread->ImpersonationToken);
        thread->ImpersonationToken = nullptr;
        ApplyThreadIdentity(nullptr);
    }
    tCurrentThread = nullptr;
    SignalObject(&thread->Header);
    DereferenceObject(thread);
    return nullptr;
}

}  // namespace

PKTHREAD CurrentThread()
{
    if (tCurrentThread)
        return tCurrentThread;
    if (!tAdopted.thread)
        tAdopted.thread = NewThreadObject();
    return tAdopted.thread;
}

}  // namespace platform::kernel

using namespace platform::kernel;

extern "C" {

NTSTATUS NTAPI PsCreateSystemThread(PHANDLE ThreadHandle, ULONG DesiredAccess,
                                    POBJECT_ATTRIBUTES ObjectAttributes, HANDLE ProcessHandle,
                                    PCLIENT_ID ClientId, PKSTART_ROUTINE StartRoutine,
                                    PVOID StartContext)
{
    (void)DesiredAccess;
    (void)ObjectAttributes;
    (void)ProcessHandle;
    *ThreadHandle = nullptr;
    if (ShouldFail(Fault::CreateThread))
        return STATUS_INSUFFICIENT_RESOURCES;
    PKTHREAD thread = NewThreadObject();
    if (!thread)
        return STATUS_INSUFFICIENT_RESOURCES;
    thread->SystemThread = true;
    thread->StartRoutine = StartRoutine;
    thread->StartContext = StartContext;
    HANDLE handle = InsertHandle(thread);  // the creation reference passes to the thread

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t id;
    int error = pthread_create(&id, &attributes, RunSystemThread, thread);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        CloseKernelHandle(handle);
        DereferenceObject(thread);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    if (ClientId) {
        ClientId->UniqueProcess = reinterpret_cast<HANDLE>(4);
        ClientId->UniqueThread = reinterpret_cast<HANDLE>(thread);
    }
    *ThreadHandle = handle;
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI PsTerminateSystemThread(NTSTATUS ExitStatus)
{
    throw SystemThreadExit{ExitStatus};
}

PETHREAD NTAPI PsGetCurrentThread()
{
    return CurrentThread();
}

PKTHREAD NTAPI KeGetCurrentThread()
{
    return CurrentThread();
}

KPRIORITY NTAPI KeSetPriorityThread(PKTHREAD Thread, KPRIORITY Priority)
{
    return Thread->Priority.exchange(Priority);
}

KPRIORITY NTAPI KeQueryPriorityThread(PKTHREAD Thread)
{
    return Thread->Priority.load();
}

}  // extern "C"
