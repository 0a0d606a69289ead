// Worker threads of the class library and its synchronisation objects: AfxBeginThread's
// priority, suspended start and exit code, a thread object that deletes itself, mutexes
// and single locks guarding a shared count between threads, a lock that times out while
// another thread holds the mutex, events, and the named mutex refused until the session
// keeps named objects.
#include <afxmt.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr DWORD kSafety = 10000;  // milliseconds; only a failing test waits this long

struct Shared {
    CMutex mutex;
    int count = 0;  // guarded by mutex
    int rounds = 0;
};

UINT CountUnderTheLock(LPVOID parameter)
{
    auto* shared = static_cast<Shared*>(parameter);
    for (int i = 0; i < shared->rounds; ++i) {
        CSingleLock lock(&shared->mutex, TRUE);
        if (!lock.IsLocked())
            return 1;
        ++shared->count;
    }
    return 0;
}

CWinThread* StartWaitable(AFX_THREADPROC proc, LPVOID parameter,
                          int priority = THREAD_PRIORITY_NORMAL)
{
    CWinThread* thread = AfxBeginThread(proc, parameter, priority, 0, CREATE_SUSPENDED);
    if (thread != nullptr) {
        thread->m_bAutoDelete = FALSE;
        thread->ResumeThread();
    }
    return thread;
}

DWORD Finish(CWinThread* thread)
{
    EXPECT_EQ(::WaitForSingleObject(thread->m_hThread, kSafety), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    EXPECT_TRUE(::GetExitCodeThread(thread->m_hThread, &code));
    delete thread;
    return code;
}

TEST(WorkerThreads, PriorityExitCodeAndSuspendedStart)
{
    int ran = 0;
    CWinThread* thread = AfxBeginThread(
        [](LPVOID p) -> UINT {
            ++*static_cast<int*>(p);
            return 17;
        },
        &ran, THREAD_PRIORITY_BELOW_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    thread->m_bAutoDelete = FALSE;
    EXPECT_EQ(thread->GetThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
    EXPECT_EQ(::WaitForSingleObject(thread->m_hThread, 30), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(ran, 0);
    EXPECT_NE(thread->m_nThreadID, 0u);
    thread->ResumeThread();
    EXPECT_EQ(Finish(thread), 17u);
    EXPECT_EQ(ran, 1);
}

TEST(WorkerThreads, AThreadObjectDeletesItselfWhenItsFunctionReturns)
{
    // The object is not touched after the start; the leak checker of the sanitizer build
    // reports it if the thread never deleted it.
    CEvent done(FALSE, TRUE);
    CWinThread* thread = AfxBeginThread(
        [](LPVOID p) -> UINT {
            static_cast<CEvent*>(p)->SetEvent();
            return 0;
        },
        &done);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(done.Lock(kSafety));
}

TEST(SyncObjects, SingleLocksKeepTheCountWhole)
{
    Shared shared;
    shared.rounds = 2000;
    std::vector<CWinThread*> threads;
    for (int i = 0; i < 4; ++i)
        threads.push_back(StartWaitable(CountUnderTheLock, &shared));
    for (CWinThread* thread : threads)
        EXPECT_EQ(Finish(thread), 0u);
    CSingleLock lock(&shared.mutex, TRUE);
    EXPECT_EQ(shared.count, 4 * 2000);
}

UINT TryTheLockBriefly(LPVOID parameter)
{
    CSingleLock lock(static_cast<CMutex*>(parameter));
    return lock.Lock(20) ? 1 : 0;
}

TEST(SyncObjects, ALockWaitsForTheOwnerAndReleasesOnDestruction)
{
    CMutex mutex(TRUE);  // owned by this thread from the start
    EXPECT_EQ(Finish(StartWaitable(TryTheLockBriefly, &mutex)), 0u);
    {
        CSingleLock again(&mutex, TRUE);  // the owner may lock it again
        EXPECT_TRUE(again.IsLocked());
        EXPECT_TRUE(again.Unlock());
        EXPECT_FALSE(again.IsLocked());
        EXPECT_TRUE(again.Lock());
    }
    EXPECT_TRUE(mutex.Unlock());  // the initial ownership
    EXPECT_EQ(Finish(StartWaitable(TryTheLockBriefly, &mutex)), 1u);
    CSingleLock none(nullptr);
    EXPECT_FALSE(none.Lock());
}

// A named mutex is the session's: a second one of the name is the same object, which the
// program's single-instance check reads from the last error.
TEST(SyncObjects, ASecondNamedMutexOfANameFindsTheFirst)
{
    CMutex first(TRUE, "QLN");
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    CMutex second(FALSE, "QLN");
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CSingleLock lock(&second);
    EXPECT_TRUE(lock.Lock(0)) << "the owner thread takes it again";
    lock.Unlock();
    EXPECT_TRUE(first.Unlock());
}

TEST(SyncObjects, AutoResetReleasesOneWait)
{
    CEvent event;
    EXPECT_FALSE(event.Lock(0));
    event.SetEvent();
    EXPECT_TRUE(event.Lock(0));
    EXPECT_FALSE(event.Lock(0));
    CEvent manual(TRUE, TRUE);
    EXPECT_TRUE(manual.Lock(0));
    EXPECT_TRUE(manual.Lock(0));
    manual.ResetEvent();
    EXPECT_FALSE(manual.Lock(0));
}

}  // namespace
