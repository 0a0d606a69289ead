// Pool with tags and its failure switch, events and waits, interlocked lists, system
// threads and their end, and security contexts with impersonation.
#include "platform/ntoskrnl/FaultInjection.h"
#include "platform/ntoskrnl/Pool.h"
#include "platform/ntoskrnl/Security.h"

#include <ntddk.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sys/fsuid.h>
#include <thread>
#include <unistd.h>

namespace {

using platform::kernel::PoolTag;

TEST(PoolTest, AlignmentTagsAndFailureSwitch)
{
    constexpr ULONG kTag = PoolTag("PTst");
    void* small = ExAllocatePoolWithTag(NonPagedPool, 24, kTag);
    void* page = ExAllocatePoolWithTag(PagedPool, PAGE_SIZE, kTag);
    void* large = ExAllocatePoolWithTag(PagedPool, 3 * PAGE_SIZE + 5, kTag);
    ASSERT_TRUE(small && page && large);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(small) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(page) % PAGE_SIZE, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(large) % PAGE_SIZE, 0u);
    EXPECT_EQ(platform::kernel::PoolBlocksWithTag(kTag), 3u);
    platform::kernel::InjectFault(platform::kernel::Fault::PoolAllocation, 1);
    void* allowed = ExAllocatePoolWithTag(NonPagedPool, 8, kTag);
    EXPECT_NE(allowed, nullptr);
    EXPECT_EQ(ExAllocatePoolWithTag(NonPagedPool, 8, kTag), nullptr);
    void* other = ExAllocatePoolWithTag(NonPagedPool, 8, PoolTag("Othr"));
    EXPECT_NE(other, nullptr) << "one failure only";
    for (void* block : {small, page, large, allowed})
        ExFreePoolWithTag(block, kTag);
    EXPECT_EQ(platform::kernel::PoolBlocksWithTag(kTag), 0u);
    EXPECT_EQ(platform::kernel::PoolBlocksWithTag(PoolTag("Othr")), 1u);
    ExFreePoolWithTag(other, PoolTag("Othr"));  // later tests count every outstanding block
}

TEST(PoolDeathTest, FreeingWithAnotherTagStops)
{
    void* block = ExAllocatePoolWithTag(NonPagedPool, 8, PoolTag("Good"));
    EXPECT_DEATH(ExFreePoolWithTag(block, PoolTag("Evil")), "BAD_POOL_CALLER");
    ExFreePoolWithTag(block, PoolTag("Good"));
}

TEST(EventTest, SynchronizationEventWakesOneWaitAndResets)
{
    KEVENT event;
    KeInitializeEvent(&event, SynchronizationEvent, FALSE);
    LARGE_INTEGER poll;
    poll.QuadPart = 0;
    EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &poll), STATUS_TIMEOUT);
    KeSetEvent(&event, IO_NO_INCREMENT, FALSE);
    KeSetEvent(&event, IO_NO_INCREMENT, FALSE);  // signals before a wait count as one
    EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &poll), STATUS_SUCCESS);
    EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &poll), STATUS_TIMEOUT);

    KEVENT notification;
    KeInitializeEvent(&notification, NotificationEvent, TRUE);
    EXPECT_EQ(KeWaitForSingleObject(&notification, Executive, KernelMode, FALSE, &poll),
              STATUS_SUCCESS);
    EXPECT_EQ(KeReadStateEvent(&notification), 1);
}

TEST(EventTest, SignalWakesOnlyTheWaitersOfItsEvent)
{
    KEVENT first, second;
    KeInitializeEvent(&first, SynchronizationEvent, FALSE);
    KeInitializeEvent(&second, SynchronizationEvent, FALSE);
    std::atomic<int> woken{0};
    std::thread waiter([&] {
        LARGE_INTEGER timeout;
        timeout.QuadPart = -50LL * 10000000;  // 5 s
        EXPECT_EQ(KeWaitForSingleObject(&first, Executive, KernelMode, FALSE, &timeout),
                  STATUS_SUCCESS);
        ++woken;
    });
    LARGE_INTEGER shortWait;
    shortWait.QuadPart = -10LL * 10000;  // 10 ms
    KeSetEvent(&second, IO_NO_INCREMENT, FALSE);
    EXPECT_EQ(KeWaitForSingleObject(&second, Executive, KernelMode, FALSE, &shortWait),
              STATUS_SUCCESS);
    EXPECT_EQ(KeWaitForSingleObject(&second, Executive, KernelMode, FALSE, &shortWait),
              STATUS_TIMEOUT);
    EXPECT_EQ(woken.load(), 0);
    KeSetEvent(&first, IO_NO_INCREMENT, FALSE);
    waiter.join();
    EXPECT_EQ(woken.load(), 1);
    EXPECT_EQ(KeReadStateEvent(&first), 0) << "the wait reset the event";
}

TEST(EventTest, TimedWaitsEndAtTheirDeadlineAndHugeTimeoutsDoNotOverflow)
{
    KEVENT event;
    KeInitializeEvent(&event, SynchronizationEvent, FALSE);
    // Shorter than the watch a waiter keeps before sleeping: the wait still ends on time.
    for (LONGLONG milliseconds : {1, 3}) {
        LARGE_INTEGER timeout;
        timeout.QuadPart = -milliseconds * 10000;
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &timeout),
                  STATUS_TIMEOUT);
        EXPECT_GE(std::chrono::steady_clock::now() - start,
                  std::chrono::milliseconds(milliseconds));
    }
    for (LONGLONG huge : {INT64_MIN, INT64_MIN + 1, INT64_MAX}) {
        SCOPED_TRACE(huge);
        std::thread signaller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            KeSetEvent(&event, IO_NO_INCREMENT, FALSE);
        });
        LARGE_INTEGER timeout;
        timeout.QuadPart = huge;
        EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &timeout),
                  STATUS_SUCCESS);
        signaller.join();
    }
}

struct WorkerState {
    KEVENT go;
    LIST_ENTRY queue;
    KSPIN_LOCK lock;
    std::atomic<int> taken{0};
    int priority = 0;
};

struct Item {
    LIST_ENTRY link;
    int value;
};

void Worker(PVOID context)
{
    auto* state = static_cast<WorkerState*>(context);
    KeSetPriorityThread(KeGetCurrentThread(), LOW_REALTIME_PRIORITY);
    state->priority = KeQueryPriorityThread(KeGetCurrentThread());
    for (;;) {
        KeWaitForSingleObject(&state->go, Executive, KernelMode, FALSE, nullptr);
        while (PLIST_ENTRY entry = ExInterlockedRemoveHeadList(&state->queue, &state->lock)) {
            Item* item = CONTAINING_RECORD(entry, Item, link);
            if (item->value < 0)
                PsTerminateSystemThread(STATUS_SUCCESS);
            EXPECT_EQ(item->value, state->taken.load());
            ++state->taken;
        }
    }
}

TEST(SystemThreadTest, QueueConsumerEndsWhenTold)
{
    WorkerState state;
    KeInitializeEvent(&state.go, SynchronizationEvent, FALSE);
    InitializeListHead(&state.queue);
    KeInitializeSpinLock(&state.lock);
    HANDLE handle;
    ASSERT_EQ(
        PsCreateSystemThread(&handle, THREAD_ALL_ACCESS, nullptr, nullptr, nullptr, Worker, &state),
        STATUS_SUCCESS);
    PVOID thread;
    ASSERT_EQ(ObReferenceObjectByHandle(handle, THREAD_ALL_ACCESS, *PsThreadType, KernelMode,
                                        &thread, nullptr),
              STATUS_SUCCESS);
    PVOID wrongType;
    EXPECT_EQ(
        ObReferenceObjectByHandle(handle, 0, *IoFileObjectType, KernelMode, &wrongType, nullptr),
        STATUS_OBJECT_TYPE_MISMATCH);
    ZwClose(handle);
    std::vector<Item> items(200);
    std::vector<std::thread> producers;
    for (int p = 0; p < 2; ++p)
        producers.emplace_back([&, p] {
            for (int i = p * 100; i < p * 100 + 100; ++i) {
                items[i].value = i;
                if (p == 0)
                    ExInterlockedInsertTailList(&state.queue, &items[i].link, &state.lock);
            }
        });
    for (auto& producer : producers)
        producer.join();
    for (int i = 100; i < 200; ++i)
        ExInterlockedInsertTailList(&state.queue, &items[i].link, &state.lock);
    KeSetEvent(&state.go, IO_NO_INCREMENT, FALSE);
    Item stop{{}, -1};
    ExInterlockedInsertTailList(&state.queue, &stop.link, &state.lock);
    KeSetEvent(&state.go, IO_NO_INCREMENT, FALSE);
    EXPECT_EQ(KeWaitForSingleObject(thread, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
    ObDereferenceObject(thread);
    EXPECT_EQ(state.taken.load(), 200);
    EXPECT_EQ(state.priority, LOW_REALTIME_PRIORITY);
}

TEST(SystemThreadTest, CreationFailureSwitch)
{
    platform::kernel::InjectFault(platform::kernel::Fault::CreateThread);
    HANDLE handle = reinterpret_cast<HANDLE>(1);
    EXPECT_EQ(PsCreateSystemThread(&handle, 0, nullptr, nullptr, nullptr, Worker, nullptr),
              STATUS_INSUFFICIENT_RESOURCES);
    EXPECT_EQ(handle, nullptr);
}

TEST(SecurityTest, CapturedContextCarriesTheSendersIdentity)
{
    SECURITY_QUALITY_OF_SERVICE qos{sizeof(qos), SecurityImpersonation, SECURITY_STATIC_TRACKING,
                                    FALSE};
    SECURITY_CLIENT_CONTEXT context;
    ASSERT_EQ(SeCreateClientSecurity(PsGetCurrentThread(), &qos, FALSE, &context), STATUS_SUCCESS);
    EXPECT_EQ(SeTokenType(context.ClientToken), TokenImpersonation) << "static tracking copies";
    EXPECT_EQ(platform::kernel::TokenUser(context.ClientToken), geteuid());
    SeDeleteClientSecurity(&context);

    qos.ContextTrackingMode = SECURITY_DYNAMIC_TRACKING;
    ASSERT_EQ(SeCreateClientSecurity(PsGetCurrentThread(), &qos, FALSE, &context), STATUS_SUCCESS);
    EXPECT_EQ(SeTokenType(context.ClientToken), TokenPrimary);
    SeDeleteClientSecurity(&context);
    EXPECT_EQ(platform::kernel::LiveTokens(), 0u);
}

TEST(SecurityTest, ImpersonationSwitchesTheThreadsFileSystemIdentity)
{
    if (!platform::kernel::CanSwitchIdentity())
        GTEST_SKIP() << "the process cannot switch its threads' file-system identity";
    PACCESS_TOKEN nobody = platform::kernel::CreateUserToken(65534, 65534);
    std::thread client([&] {
        PsImpersonateClient(PsGetCurrentThread(), nobody, FALSE, FALSE, SecurityImpersonation);
        SECURITY_QUALITY_OF_SERVICE qos{sizeof(qos), SecurityImpersonation,
                                        SECURITY_STATIC_TRACKING, FALSE};
        SECURITY_CLIENT_CONTEXT context;
        ASSERT_EQ(SeCreateClientSecurity(PsGetCurrentThread(), &qos, FALSE, &context),
                  STATUS_SUCCESS);
        PsRevertToSelf();
        EXPECT_EQ(setfsuid(-1), static_cast<int>(geteuid()));
        std::thread server([&] {
            SeImpersonateClient(&context, nullptr);
            EXPECT_EQ(setfsuid(-1), 65534);
            PsRevertToSelf();
            EXPECT_EQ(setfsuid(-1), static_cast<int>(geteuid()));
        });
        server.join();
        EXPECT_EQ(setfsuid(-1), static_cast<int>(geteuid())) << "only the server thread changed";
        SeDeleteClientSecurity(&context);
    });
    client.join();
    PsDereferenceImpersonationToken(nobody);
    EXPECT_EQ(platform::kernel::LiveTokens(), 0u);
}

}  // namespace
