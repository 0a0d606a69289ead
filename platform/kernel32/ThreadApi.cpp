// Threads: CreateThread over a detached POSIX thread (suspended start, stack size), the
// thread object that a wait on its handle sees signalled when the thread has ended,
// GetExitCodeThread, ExitThread, the thread identifiers and the stored priority. The
// thread's end is recorded by a thread-local guard, so a thread that returns and one
// that calls ExitThread both signal their handle with their exit code.
#include "platform/kernel32/LastError.h"
#include "platform/kernel32/WaitableObject.h"

#include <atomic>
#include <climits>
#include <memory>
#include <pthread.h>

using namespace platform;

namespace {

const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

class ThreadObject : public WaitableObject {
public:
    explicit ThreadObject(DWORD threadId, bool suspended) : id(threadId), suspended_(suspended) {}

    void Finish(DWORD code)
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            exitCode_ = code;
            finished_ = true;
        }
        changed_.notify_all();
    }
    DWORD ExitCode()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return exitCode_;
    }
    // The previous suspend count, as ResumeThread reports it.
    DWORD Resume()
    {
        bool was;
        {
            std::lock_guard<std::mutex> guard(lock_);
            was = suspended_;
            suspended_ = false;
        }
        changed_.notify_all();
        return was ? 1 : 0;
    }
    void WaitUntilResumed()
    {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [this] { return !suspended_; });
    }

    const DWORD id;
    std::atomic<int> priority{THREAD_PRIORITY_NORMAL};

protected:
    bool IsSignaledFor(DWORD) const override { return finished_; }
    DWORD Satisfy(DWORD) override { return WAIT_OBJECT_0; }

private:
    DWORD exitCode_ = STILL_ACTIVE;  // guarded by lock_
    bool finished_ = false;          // guarded by lock_
    bool suspended_;                 // guarded by lock_
};

// Signals the thread's object when the thread ends, however it ends.
struct ThreadEndRecorder {
    std::shared_ptr<ThreadObject> thread;
    DWORD exitCode = 0;
    ~ThreadEndRecorder()
    {
        if (thread != nullptr)
            thread->Finish(exitCode);
    }
};
thread_local ThreadEndRecorder t_end;
thread_local DWORD t_threadId = 0;
std::atomic<DWORD> g_nextThreadId{4};

// The object behind the calling thread; threads that CreateThread did not start get one
// on first use, which never signals while they run.
std::shared_ptr<ThreadObject> CurrentThreadObject()
{
    if (t_end.thread == nullptr)
        t_end.thread = std::make_shared<ThreadObject>(CurrentThreadIdentifier(), false);
    return t_end.thread;
}

std::shared_ptr<ThreadObject> ThreadOfHandle(HANDLE handle)
{
    if (handle == kCurrentThread)
        return CurrentThreadObject();
    return LookupHandleAs<ThreadObject>(handle);
}

struct StartRecord {
    std::shared_ptr<ThreadObject> thread;
    LPTHREAD_START_ROUTINE routine;
    LPVOID parameter;
};

void* ThreadTrampoline(void* argument)
{
    std::unique_ptr<StartRecord> start(static_cast<StartRecord*>(argument));
    AdoptThreadIdentifier(start->thread->id);
    t_end.thread = start->thread;
    start->thread->WaitUntilResumed();
    t_end.exitCode = start->routine(start->parameter);
    return nullptr;
}

// The stack size to ask for: at least the system's minimum, in whole pages.
size_t StackSize(SIZE_T requested)
{
    const size_t minimum = static_cast<size_t>(PTHREAD_STACK_MIN);
    size_t size = requested < minimum ? minimum : requested;
    const size_t page = 4096;
    return (size + page - 1) / page * page;
}

}  // namespace

namespace platform {

DWORD NextThreadIdentifier()
{
    return g_nextThreadId.fetch_add(4);
}

DWORD CurrentThreadIdentifier()
{
    if (t_threadId == 0)
        t_threadId = NextThreadIdentifier();
    return t_threadId;
}

void AdoptThreadIdentifier(DWORD id)
{
    t_threadId = id;
}

}  // namespace platform

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize,
                           LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                           DWORD dwCreationFlags, LPDWORD lpThreadId)
{
    if (lpStartAddress == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto thread = std::make_shared<ThreadObject>(NextThreadIdentifier(),
                                                 (dwCreationFlags & CREATE_SUSPENDED) != 0);
    auto start = std::make_unique<StartRecord>(StartRecord{thread, lpStartAddress, lpParameter});
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (dwStackSize != 0)
        pthread_attr_setstacksize(&attributes, StackSize(dwStackSize));
    pthread_t posixThread;
    int error = pthread_create(&posixThread, &attributes, ThreadTrampoline, start.get());
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        SetLastErrnoError(error);
        return nullptr;
    }
    start.release();  // the new thread owns it now
    if (lpThreadId != nullptr)
        *lpThreadId = thread->id;
    return InsertHandle(thread);
}

void WINAPI ExitThread(DWORD dwExitCode)
{
    t_end.exitCode = dwExitCode;
    pthread_exit(nullptr);
}

BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode)
{
    std::shared_ptr<ThreadObject> thread = ThreadOfHandle(hThread);
    if (thread == nullptr || lpExitCode == nullptr) {
        SetLastError(thread == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpExitCode = thread->ExitCode();
    return TRUE;
}

DWORD WINAPI ResumeThread(HANDLE hThread)
{
    std::shared_ptr<ThreadObject> thread = ThreadOfHandle(hThread);
    if (thread == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(-1);
    }
    return thread->Resume();
}

HANDLE WINAPI GetCurrentThread(void)
{
    return kCurrentThread;
}

DWORD WINAPI GetCurrentThreadId(void)
{
    return CurrentThreadIdentifier();
}

DWORD WINAPI GetThreadId(HANDLE Thread)
{
    std::shared_ptr<ThreadObject> thread = ThreadOfHandle(Thread);
    if (thread == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return thread->id;
}

// The priority is kept and reported; the scheduler is not asked, as an unprivileged
// Linux process cannot raise it.
BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority)
{
    std::shared_ptr<ThreadObject> thread = ThreadOfHandle(hThread);
    bool known = nPriority == THREAD_PRIORITY_IDLE || nPriority == THREAD_PRIORITY_TIME_CRITICAL ||
                 (nPriority >= THREAD_PRIORITY_LOWEST && nPriority <= THREAD_PRIORITY_HIGHEST);
    if (thread == nullptr || !known) {
        SetLastError(thread == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    thread->priority = nPriority;
    return TRUE;
}

int WINAPI GetThreadPriority(HANDLE hThread)
{
    std::shared_ptr<ThreadObject> thread = ThreadOfHandle(hThread);
    if (thread == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    return thread->priority;
}
