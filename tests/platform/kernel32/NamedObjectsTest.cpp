// Named mutexes and paging-file mappings of the session, across real processes (forked
// children talking to the same private host): a mutex waited for by a second process and
// abandoned when its holder is killed, a second create finding the first's object, a
// mapping written by one process and read by the other that is gone once every handle
// (and view) of it is, and the errors Windows gives. Unnamed mutexes are checked beside
// the named ones for ownership by thread.
#include "tests/support/TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A forked process running body, with a pipe each way for telling each other "ready": the
// child's exit code is body's result. Killed and reaped at the end, also on failure.
class Child {
public:
    explicit Child(std::function<int(Child&)> body)
    {
        if (pipe(toParent_) != 0 || pipe(toChild_) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            alarm(30);  // a safety net only
            close(toParent_[0]);
            close(toChild_[1]);
            _exit(body(*this));
        }
        close(toParent_[1]);
        close(toChild_[0]);
        toParent_[1] = toChild_[0] = -1;
    }
    ~Child()
    {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {toParent_[0], toParent_[1], toChild_[0], toChild_[1]})
            if (fd >= 0)
                close(fd);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // In the child: tells the parent it got so far; waits for the parent's word.
    void TellParent(char word) { (void)!write(toParent_[1], &word, 1); }
    char AwaitParent() { return Await(toChild_[0]); }
    // In the parent.
    void TellChild(char word) { (void)!write(toChild_[1], &word, 1); }
    char AwaitChild() { return Await(toParent_[0]); }

    // The child's exit code, or 128 + the signal that ended it.
    int Join()
    {
        int status = 0;
        waitpid(pid_, &status, 0);
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    void Kill()
    {
        kill(pid_, SIGKILL);
        Join();
    }
    bool Started() const { return pid_ > 0; }
    // True when the child sleeps (in a wait, for example), from /proc.
    bool Sleeping() const
    {
        std::string stat = testing_support::FileContents("/proc/" + std::to_string(pid_) + "/stat");
        size_t end = stat.rfind(')');
        return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'S';
    }

private:
    static char Await(int fd)
    {
        char word = 0;
        return read(fd, &word, 1) == 1 ? word : 0;
    }

    pid_t pid_ = -1;
    bool reaped_ = false;
    int toParent_[2] = {-1, -1};
    int toChild_[2] = {-1, -1};
};

// Asks predicate every 10 ms until it holds or the safety limit passes: for what the
// host does on its own time (noticing that a killed process's connection closed).
bool Eventually(const std::function<bool()>& predicate)
{
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool MappingExists(const char* name)
{
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
    if (mapping)
        CloseHandle(mapping);
    return mapping != nullptr;
}

bool MappingGone(const char* name)
{
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
    DWORD error = GetLastError();
    if (mapping)
        CloseHandle(mapping);
    return !mapping && error == ERROR_FILE_NOT_FOUND;
}

class NamedObjects : public ::testing::Test {
protected:
    testing_support::PrivateRuntime runtime_;
};

TEST_F(NamedObjects, MutexHeldByOneProcessIsWaitedForByAnother)
{
    const char* name = "Local\\held";
    HANDLE mutex = CreateMutexA(nullptr, TRUE, name);
    ASSERT_NE(nullptr, mutex);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());

    Child child([name](Child& self) {
        HANDLE other = OpenMutexA(SYNCHRONIZE, FALSE, name);
        if (!other)
            return 1;
        if (ReleaseMutex(other) || GetLastError() != ERROR_NOT_OWNER)
            return 2;
        if (WaitForSingleObject(other, 100) != WAIT_TIMEOUT)
            return 3;
        self.TellParent('t');
        if (WaitForSingleObject(other, INFINITE) != WAIT_OBJECT_0)
            return 4;
        self.TellParent('o');
        self.AwaitParent();
        return ReleaseMutex(other) ? 0 : 5;
    });
    ASSERT_TRUE(child.Started());
    ASSERT_EQ('t', child.AwaitChild()) << "the child's timed wait timed out";
    ASSERT_TRUE(ReleaseMutex(mutex));
    ASSERT_EQ('o', child.AwaitChild()) << "the child's infinite wait returned once released";
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(mutex, 0))
        << "the child owns it now";
    child.TellChild('r');
    EXPECT_EQ(0, child.Join());
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(mutex, 5000))
        << "released by the child, not abandoned";
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(CloseHandle(mutex));
}

TEST_F(NamedObjects, MutexOfAKilledHolderIsAbandonedToTheNextWaiter)
{
    const char* name = "Global\\abandoned";
    Child child([name](Child& self) {
        HANDLE mutex = CreateMutexA(nullptr, TRUE, name);
        if (!mutex)
            return 1;
        self.TellParent('o');
        self.AwaitParent();  // until killed
        return 0;
    });
    ASSERT_TRUE(child.Started());
    ASSERT_EQ('o', child.AwaitChild());
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, name);
    ASSERT_NE(nullptr, mutex);
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(mutex, 20));

    // A waiter already waiting is woken by the abandonment.
    DWORD waited = WAIT_FAILED;
    std::thread waiter([&] {
        waited = WaitForSingleObject(mutex, INFINITE);
        ReleaseMutex(mutex);
    });
    child.Kill();
    waiter.join();
    EXPECT_EQ(static_cast<DWORD>(WAIT_ABANDONED), waited);
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(mutex, 5000))
        << "an abandonment is told once, to the first that takes the mutex";
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(CloseHandle(mutex));
}

// A process killed while it waits does not leave the host waiting on its behalf: its
// connection ends, and with it the handles it held (here, to a mapping).
TEST_F(NamedObjects, WaiterKilledWhileWaitingLetsItsHandlesGo)
{
    HANDLE mutex = CreateMutexA(nullptr, TRUE, "Local\\waited");
    HANDLE mapping =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "waiters");
    ASSERT_NE(nullptr, mutex);
    ASSERT_NE(nullptr, mapping);
    Child child([](Child& self) {
        HANDLE held = OpenFileMappingA(FILE_MAP_READ, FALSE, "waiters");
        HANDLE waited = OpenMutexA(SYNCHRONIZE, FALSE, "Local\\waited");
        if (!held || !waited)
            return 1;
        self.TellParent('w');
        WaitForSingleObject(waited, INFINITE);  // killed in here
        return 2;
    });
    ASSERT_TRUE(child.Started());
    ASSERT_EQ('w', child.AwaitChild());
    // After its word the child sleeps only in its wait for the host's answer.
    ASSERT_TRUE(Eventually([&] { return child.Sleeping(); }));
    child.Kill();
    EXPECT_TRUE(CloseHandle(mapping));
    EXPECT_TRUE(Eventually([] { return MappingGone("waiters"); }));
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

TEST_F(NamedObjects, SecondCreateOpensTheExistingMutexWithoutOwningIt)
{
    const char* name = "second";
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
    ASSERT_NE(nullptr, mutex);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
    Child child([name](Child&) {
        SetLastError(ERROR_GEN_FAILURE);
        HANDLE again = CreateMutexA(nullptr, TRUE, name);
        if (!again || GetLastError() != ERROR_ALREADY_EXISTS)
            return 1;
        if (ReleaseMutex(again) || GetLastError() != ERROR_NOT_OWNER)
            return 2;  // the initial ownership asked for is not given
        if (WaitForSingleObject(again, 5000) != WAIT_OBJECT_0)
            return 3;
        return ReleaseMutex(again) && CloseHandle(again) ? 0 : 4;
    });
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(0, child.Join());

    HANDLE same = CreateMutexA(nullptr, FALSE, "Local\\second");
    ASSERT_NE(nullptr, same);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError())
        << "a plain name lies in the session's directory, as Local\\ names do";
    EXPECT_NE(mutex, same);
    ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(same, 0));
    EXPECT_TRUE(ReleaseMutex(mutex)) << "both handles name one mutex";
    CloseHandle(same);
    CloseHandle(mutex);
}

TEST_F(NamedObjects, NamesAndTheirErrors)
{
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "Local\\taken");
    HANDLE mapping =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "mapped");
    ASSERT_NE(nullptr, mutex);
    ASSERT_NE(nullptr, mapping);
    struct Case {
        const char* what;
        std::function<HANDLE()> open;
        DWORD error;  // ERROR_SUCCESS: opens
    } cases[] = {
        {"a mapping's name for a mutex", [] { return CreateMutexA(nullptr, FALSE, "mapped"); },
         ERROR_INVALID_HANDLE},
        {"a mapping's name opened as a mutex",
         [] { return OpenMutexA(SYNCHRONIZE, FALSE, "Local\\mapped"); }, ERROR_INVALID_HANDLE},
        {"a mutex's name for a mapping",
         [] {
             return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096,
                                       "taken");
         },
         ERROR_INVALID_HANDLE},
        {"a mutex's name opened as a mapping",
         [] { return OpenFileMappingA(FILE_MAP_READ, FALSE, "taken"); }, ERROR_INVALID_HANDLE},
        {"the same name in the global directory",
         [] { return OpenMutexA(SYNCHRONIZE, FALSE, "Global\\taken"); }, ERROR_FILE_NOT_FOUND},
        {"names are told apart by case", [] { return OpenMutexA(SYNCHRONIZE, FALSE, "TAKEN"); },
         ERROR_FILE_NOT_FOUND},
        {"a name in a directory that does not exist",
         [] { return OpenMutexA(SYNCHRONIZE, FALSE, "Local\\no\\taken"); }, ERROR_PATH_NOT_FOUND},
        {"a create in a directory that does not exist",
         [] { return CreateMutexA(nullptr, FALSE, "nowhere\\new"); }, ERROR_PATH_NOT_FOUND},
        {"no name to open", [] { return OpenMutexA(SYNCHRONIZE, FALSE, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"the mutex by its own name", [] { return OpenMutexA(SYNCHRONIZE, FALSE, "taken"); },
         ERROR_SUCCESS},
    };
    for (const Case& c : cases) {
        SetLastError(ERROR_SUCCESS);
        HANDLE opened = c.open();
        DWORD error = GetLastError();
        if (c.error == ERROR_SUCCESS) {
            EXPECT_NE(nullptr, opened) << c.what;
        } else {
            EXPECT_EQ(nullptr, opened) << c.what;
            EXPECT_EQ(c.error, error) << c.what;
        }
        if (opened)
            CloseHandle(opened);
    }
    CloseHandle(mapping);
    CloseHandle(mutex);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(nullptr, OpenMutexA(SYNCHRONIZE, FALSE, "taken"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError())
        << "the name went with the last handle";
}

// Ownership is the thread's: recursion counts for the owner, other threads cannot
// release it, and a thread that ends owning it abandons it.
class MutexOwnership : public NamedObjects, public ::testing::WithParamInterface<const char*> {
protected:
    HANDLE Create(BOOL initialOwner)
    {
        return CreateMutexA(nullptr, initialOwner, *GetParam() ? GetParam() : nullptr);
    }
};

TEST_P(MutexOwnership, RecursionCountsForTheOwningThread)
{
    HANDLE mutex = Create(TRUE);
    ASSERT_NE(nullptr, mutex);
    ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(mutex, 0));
    DWORD otherWait = 0;
    BOOL otherRelease = TRUE;
    DWORD otherError = 0;
    std::thread other([&] {
        otherWait = WaitForSingleObject(mutex, 30);
        otherRelease = ReleaseMutex(mutex);
        otherError = GetLastError();
    });
    other.join();
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), otherWait);
    EXPECT_FALSE(otherRelease);
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_OWNER), otherError);

    EXPECT_TRUE(ReleaseMutex(mutex));
    DWORD stillOwned = 0;
    std::thread stillOther([&] { stillOwned = WaitForSingleObject(mutex, 0); });
    stillOther.join();
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), stillOwned) << "owned once more";
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_OWNER), GetLastError());
    CloseHandle(mutex);
}

TEST_P(MutexOwnership, ThreadThatEndsOwningItAbandonsIt)
{
    HANDLE mutex = Create(FALSE);
    ASSERT_NE(nullptr, mutex);
    DWORD taken = WAIT_FAILED;
    std::thread owner([&] { taken = WaitForSingleObject(mutex, 0); });
    owner.join();
    ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), taken);
    EXPECT_EQ(static_cast<DWORD>(WAIT_ABANDONED), WaitForSingleObject(mutex, 10000));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(mutex, 0));
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

INSTANTIATE_TEST_SUITE_P(NamedAndUnnamed, MutexOwnership, ::testing::Values("Local\\owned", ""),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return *info.param ? std::string("Named") : std::string("Unnamed");
                         });

TEST_F(NamedObjects, WaitOnWhatIsNoMutex)
{
    EXPECT_EQ(static_cast<DWORD>(WAIT_FAILED),
              WaitForSingleObject(reinterpret_cast<HANDLE>(0x7ff0), 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    HANDLE mapping =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr);
    ASSERT_NE(nullptr, mapping);
    EXPECT_EQ(static_cast<DWORD>(WAIT_FAILED), WaitForSingleObject(mapping, 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    EXPECT_FALSE(ReleaseMutex(mapping));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    CloseHandle(mapping);
}

TEST_F(NamedObjects, MappingWrittenByOneProcessIsReadByTheOther)
{
    const char* name = "Local\\shared";
    const DWORD size = 3 * 65536;
    HANDLE mapping =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
    ASSERT_NE(nullptr, mapping);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
    auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(0, view[size - 1]) << "a new mapping reads as zeros";
    strcpy(view, "from the parent");

    Child child([name](Child&) {
        HANDLE other = OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name);
        if (!other)
            return 1;
        // A view at the second granule, to the end.
        auto* second = static_cast<char*>(MapViewOfFile(other, FILE_MAP_WRITE, 0, 65536, 0));
        auto* first = static_cast<char*>(MapViewOfFile(other, FILE_MAP_READ, 0, 0, 64));
        if (!second || !first)
            return 2;
        if (strcmp(first, "from the parent") != 0)
            return 3;
        strcpy(second + 65536, "from the child");
        return UnmapViewOfFile(first) && UnmapViewOfFile(second) && CloseHandle(other) ? 0 : 4;
    });
    ASSERT_TRUE(child.Started());
    ASSERT_EQ(0, child.Join());
    EXPECT_STREQ("from the child", view + 2 * 65536);

    SetLastError(ERROR_SUCCESS);
    HANDLE again = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    auto* whole = static_cast<char*>(MapViewOfFile(again, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(nullptr, whole) << "the existing mapping keeps its size";
    EXPECT_STREQ("from the child", whole + 2 * 65536);
    EXPECT_TRUE(UnmapViewOfFile(whole + 100)) << "an address inside the view names it";
    CloseHandle(again);

    EXPECT_TRUE(CloseHandle(mapping));
    EXPECT_TRUE(MappingExists(name)) << "a view holds the mapping as a handle does";
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_TRUE(MappingGone(name));
}

// A program's static objects still reach the session's objects as the process ends (as
// the single-instance holder closes its mapping then), after the thread's own
// thread-local state is gone: here one opens the parent's mapping and writes to it.
struct WritesAtExit {
    const char* name = nullptr;
    ~WritesAtExit()
    {
        HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name);
        char* view =
            mapping ? static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
        if (view != nullptr) {
            strcpy(view, "written at exit");
            UnmapViewOfFile(view);
        }
        if (mapping != nullptr)
            CloseHandle(mapping);
    }
};

TEST_F(NamedObjects, StaticObjectsReachTheSessionAsTheProcessEnds)
{
    const char* name = "Local\\atExit";
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, name);
    ASSERT_NE(nullptr, mapping);
    auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(nullptr, view);
    Child child([name](Child&) {
        static WritesAtExit writer;
        writer.name = name;
        if (!MappingExists(name))  // the child's connection is made before the exit
            return 1;
        exit(0);  // static destructors run, unlike _exit
    });
    ASSERT_TRUE(child.Started());
    ASSERT_EQ(0, child.Join());
    EXPECT_STREQ("written at exit", view);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
}

TEST_F(NamedObjects, MappingGoesWhenEveryHolderIsKilledOrCloses)
{
    const char* name = "Global\\dying";
    auto holder = [name](Child& self) {
        HANDLE mapping =
            CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, name);
        auto* view =
            mapping ? static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
        if (!view)
            return 1;
        strcpy(view, "kept");
        self.TellParent('m');
        self.AwaitParent();  // until killed
        return 0;
    };
    Child first(holder);
    ASSERT_TRUE(first.Started());
    ASSERT_EQ('m', first.AwaitChild());
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
    ASSERT_NE(nullptr, mapping);
    first.Kill();
    auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(nullptr, view);
    EXPECT_STREQ("kept", view) << "this process's handle keeps it";
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_TRUE(CloseHandle(mapping));
    EXPECT_TRUE(Eventually([name] { return MappingGone(name); }))
        << "gone with the last handle, once the host has seen the holder die";

    Child second(holder);
    ASSERT_TRUE(second.Started());
    ASSERT_EQ('m', second.AwaitChild());
    EXPECT_TRUE(MappingExists(name));
    second.Kill();
    EXPECT_TRUE(Eventually([name] { return MappingGone(name); }))
        << "the killed holder's handles went with its connection";
}

TEST_F(NamedObjects, MappingArgumentErrors)
{
    HANDLE readOnly =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 2 * 65536, nullptr);
    ASSERT_NE(nullptr, readOnly);
    HANDLE shared =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, "args");
    ASSERT_NE(nullptr, shared);
    HANDLE readHandle = OpenFileMappingA(FILE_MAP_READ, FALSE, "args");
    ASSERT_NE(nullptr, readHandle);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    struct Case {
        const char* what;
        std::function<void*()> call;
        DWORD error;
    } cases[] = {
        {"no size",
         [] {
             return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0,
                                       nullptr);
         },
         ERROR_INVALID_PARAMETER},
        {"no page protection",
         [] { return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, 0, 0, 4096, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"a view of a mutex", [&] { return MapViewOfFile(mutex, FILE_MAP_READ, 0, 0, 0); },
         ERROR_INVALID_HANDLE},
        {"an offset off the granularity",
         [&] { return MapViewOfFile(readOnly, FILE_MAP_READ, 0, 4096, 0); },
         ERROR_MAPPED_ALIGNMENT},
        {"a view beyond the end",
         [&] { return MapViewOfFile(readOnly, FILE_MAP_READ, 0, 65536, 65537); },
         ERROR_ACCESS_DENIED},
        {"an offset at the end",
         [&] { return MapViewOfFile(readOnly, FILE_MAP_READ, 0, 2 * 65536, 0); },
         ERROR_ACCESS_DENIED},
        {"a writable view of a read-only mapping",
         [&] { return MapViewOfFile(readOnly, FILE_MAP_WRITE, 0, 0, 0); }, ERROR_ACCESS_DENIED},
        {"a writable view through a handle opened for reading",
         [&] { return MapViewOfFile(readHandle, FILE_MAP_WRITE, 0, 0, 0); }, ERROR_ACCESS_DENIED},
        {"a view that asks for nothing", [&] { return MapViewOfFile(shared, 0, 0, 0, 0); },
         ERROR_INVALID_PARAMETER},
        {"a mapping never made", [] { return OpenFileMappingA(FILE_MAP_READ, FALSE, "never"); },
         ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SetLastError(ERROR_SUCCESS);
        void* result = c.call();
        EXPECT_EQ(nullptr, result) << c.what;
        EXPECT_EQ(c.error, GetLastError()) << c.what;
    }
    int onTheStack = 0;
    EXPECT_FALSE(UnmapViewOfFile(&onTheStack));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_ADDRESS), GetLastError());

    // A copy-on-write view writes to itself only.
    auto* view = static_cast<char*>(MapViewOfFile(shared, FILE_MAP_WRITE, 0, 0, 0));
    auto* copy = static_cast<char*>(MapViewOfFile(readHandle, FILE_MAP_COPY, 0, 0, 0));
    ASSERT_NE(nullptr, view);
    ASSERT_NE(nullptr, copy);
    copy[0] = 'c';
    EXPECT_EQ(0, view[0]);
    view[8192] = 'v';
    EXPECT_EQ('v', copy[8192]) << "pages not written through the copy are shared";
    EXPECT_TRUE(UnmapViewOfFile(copy));
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_FALSE(UnmapViewOfFile(view)) << "already unmapped";
    for (HANDLE handle : {readOnly, shared, readHandle, mutex})
        CloseHandle(handle);
}

}  // namespace
