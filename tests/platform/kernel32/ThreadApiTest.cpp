// Threads and the objects they wait on: a thread's handle signalled when it ends with its
// exit code (returned or given to ExitThread), suspended starts, thread identifiers,
// unnamed mutexes (recursive ownership, release by a stranger refused, abandonment),
// events of both reset kinds, named objects refused, and the Interlocked results.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

struct Handle {
    HANDLE value;
    explicit Handle(HANDLE h) : value(h) {}
    ~Handle()
    {
        if (value != nullptr)
            CloseHandle(value);
    }
    operator HANDLE() const { return value; }
};

constexpr DWORD kSafety = 10000;  // milliseconds; only a failing test waits this long

struct RunRecord {
    std::atomic<int> runs{0};
    DWORD seenThreadId = 0;
    HANDLE release = nullptr;  // an event the routine waits for, when set
};

DWORD WINAPI RecordAndReturn(LPVOID parameter)
{
    auto* record = static_cast<RunRecord*>(parameter);
    if (record->release != nullptr)
        WaitForSingleObject(record->release, kSafety);
    record->seenThreadId = GetCurrentThreadId();
    ++record->runs;
    return 42;
}

DWORD WINAPI EndThroughExitThread(LPVOID)
{
    ExitThread(7);
    return 0;  // never reached
}

TEST(Threads, HandleSignalsAtTheEndWithTheReturnedCode)
{
    RunRecord record;
    Handle release(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    record.release = release;
    DWORD id = 0;
    Handle thread(CreateThread(nullptr, 0, RecordAndReturn, &record, 0, &id));
    ASSERT_NE(thread.value, nullptr);
    EXPECT_NE(id, 0u);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(release);
    ASSERT_EQ(WaitForSingleObject(thread, kSafety), static_cast<DWORD>(WAIT_OBJECT_0));
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(record.seenThreadId, id);
    EXPECT_NE(GetCurrentThreadId(), id);
    // An ended thread stays signalled for every later wait.
    EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_OBJECT_0));
}

TEST(Threads, ExitThreadGivesItsCode)
{
    Handle thread(CreateThread(nullptr, 64 * 1024, EndThroughExitThread, nullptr, 0, nullptr));
    ASSERT_NE(thread.value, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, kSafety), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
}

TEST(Threads, SuspendedThreadRunsOnlyAfterResume)
{
    RunRecord record;
    Handle thread(CreateThread(nullptr, 0, RecordAndReturn, &record, CREATE_SUSPENDED, nullptr));
    ASSERT_NE(thread.value, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 50), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(record.runs.load(), 0);
    EXPECT_EQ(ResumeThread(thread), 1u);
    ASSERT_EQ(WaitForSingleObject(thread, kSafety), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(record.runs.load(), 1);
    EXPECT_EQ(ResumeThread(thread), 0u);
}

TEST(Threads, PriorityIsKeptAndBadValuesRefused)
{
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
    ASSERT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_BELOW_NORMAL);
    SetLastError(0);
    EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 5));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(GetCurrentThread(), &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
}

TEST(Waits, HandlesThatAreNoWaitableObjectFail)
{
    Handle mutex(CreateMutexA(nullptr, FALSE, nullptr));
    CloseHandle(mutex.value);
    HANDLE closed = mutex.value;
    mutex.value = nullptr;
    for (HANDLE h : {closed, static_cast<HANDLE>(nullptr)}) {
        SetLastError(0);
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    DWORD code;
    EXPECT_FALSE(GetExitCodeThread(closed, &code));
    EXPECT_FALSE(ReleaseMutex(closed));
    EXPECT_FALSE(SetEvent(closed));
}

// Runs one wait on another thread and reports its result.
DWORD WaitElsewhere(HANDLE object, DWORD milliseconds, bool releaseAfter = false)
{
    struct Job {
        HANDLE object;
        DWORD milliseconds;
        bool release;
        DWORD result;
    } job{object, milliseconds, releaseAfter, 0};
    auto run = [](LPVOID p) -> DWORD {
        auto* j = static_cast<Job*>(p);
        j->result = WaitForSingleObject(j->object, j->milliseconds);
        if (j->release && (j->result == WAIT_OBJECT_0 || j->result == WAIT_ABANDONED))
            ReleaseMutex(j->object);
        return 0;
    };
    Handle thread(CreateThread(nullptr, 0, run, &job, 0, nullptr));
    EXPECT_EQ(WaitForSingleObject(thread, kSafety), static_cast<DWORD>(WAIT_OBJECT_0));
    return job.result;
}

TEST(Mutexes, OwnershipIsRecursiveAndOnlyTheOwnerReleases)
{
    Handle mutex(CreateMutexA(nullptr, TRUE, nullptr));
    ASSERT_NE(mutex.value, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_OBJECT_0));  // count 2
    EXPECT_EQ(WaitElsewhere(mutex, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    ASSERT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitElsewhere(mutex, 0), static_cast<DWORD>(WAIT_TIMEOUT));  // still held once
    ASSERT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitElsewhere(mutex, 0, true), static_cast<DWORD>(WAIT_OBJECT_0));
    SetLastError(0);
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
}

TEST(Mutexes, AnOwnerThatEndsAbandonsItsMutex)
{
    Handle mutex(CreateMutexA(nullptr, FALSE, nullptr));
    EXPECT_EQ(WaitElsewhere(mutex, 0), static_cast<DWORD>(WAIT_OBJECT_0));  // ends holding it
    EXPECT_EQ(WaitForSingleObject(mutex, kSafety), static_cast<DWORD>(WAIT_ABANDONED));
    ASSERT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_OBJECT_0));  // reported once
    ASSERT_TRUE(ReleaseMutex(mutex));
}

TEST(Events, NamedEventsAreRefusedUntilTheSessionKeepsThem)
{
    SetLastError(0);
    EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, "QLN"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST(Events, AutoResetGivesOneWaitManualResetStaysSignalled)
{
    Handle automatic(CreateEventA(nullptr, FALSE, TRUE, nullptr));
    Handle manual(CreateEventA(nullptr, TRUE, TRUE, nullptr));
    EXPECT_EQ(WaitElsewhere(automatic, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitElsewhere(automatic, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(WaitElsewhere(manual, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitElsewhere(manual, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    ASSERT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    ASSERT_TRUE(SetEvent(automatic));
    EXPECT_EQ(WaitForSingleObject(automatic, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(automatic, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(Interlocked, ResultsAreTheDocumentedOnes)
{
    LONG value = 5;
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&value, 10), 5);  // the previous value
    EXPECT_EQ(value, 15);
    EXPECT_EQ(InterlockedExchange(&value, 3), 15);
    EXPECT_EQ(InterlockedCompareExchange(&value, 9, 4), 3);  // no match: unchanged
    EXPECT_EQ(value, 3);
    EXPECT_EQ(InterlockedCompareExchange(&value, 9, 3), 3);
    EXPECT_EQ(value, 9);
    LONGLONG big = 0xFFFFFFFFLL;
    EXPECT_EQ(InterlockedIncrement64(&big), 0x100000000LL);
    EXPECT_EQ(InterlockedCompareExchange64(&big, 1, 0x100000000LL), 0x100000000LL);
    EXPECT_EQ(big, 1);
    int a = 0, b = 0;
    PVOID slot = &a;
    EXPECT_EQ(InterlockedCompareExchangePointer(&slot, &b, &a), &a);
    EXPECT_EQ(slot, &b);
    EXPECT_EQ(InterlockedExchangePointer(&slot, nullptr), &b);
}

TEST(Interlocked, IncrementsFromManyThreadsAreNotLost)
{
    static LONG counter;
    counter = 0;
    auto work = [](LPVOID) -> DWORD {
        for (int i = 0; i < 20000; ++i)
            InterlockedIncrement(&counter);
        return 0;
    };
    std::vector<HANDLE> threads;
    for (int i = 0; i < 6; ++i)
        threads.push_back(CreateThread(nullptr, 0, work, nullptr, 0, nullptr));
    for (HANDLE t : threads) {
        EXPECT_EQ(WaitForSingleObject(t, kSafety), static_cast<DWORD>(WAIT_OBJECT_0));
        CloseHandle(t);
    }
    EXPECT_EQ(counter, 6 * 20000);
}

}  // namespace
