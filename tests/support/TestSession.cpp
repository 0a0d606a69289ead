// Per-test state folders: made with mkdtemp, entered through the environment, and at the
// end the folder's session host stopped (found in /proc/locks by its lock on host.lock),
// the process's open hives closed, and both folders removed without a shell.
#include "tests/support/TestSession.h"

#include "platform/advapi32/Hive.h"
#include "platform/host/HostClient.h"
#include "tests/support/TestSupport.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testing_support {
namespace {

constexpr auto kHostEndWait = std::chrono::seconds(20);  // a safety net on a loaded machine

bool g_suiteShares = false;

std::string MakeTemporaryFolder(const char* tag)
{
    std::string pattern = std::string("/tmp/quillon-test-") + tag + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    return buffer.data();
}

std::string Variable(const char* name)
{
    const char* value = getenv(name);
    return value ? value : "";
}

void Restore(const char* name, const std::string& value)
{
    if (value.empty())
        unsetenv(name);
    else
        setenv(name, value.c_str(), 1);
}

// The process holding an exclusive flock on the file, from /proc/locks ("1: FLOCK
// ADVISORY WRITE pid major:minor:inode start end"); 0 when none is listed.
pid_t FlockHolder(const struct stat& file)
{
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        char kind[16], mode[16], access[16];
        int pid = 0;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (line.find("->") != std::string::npos ||
            sscanf(line.c_str(), "%*[^:]: %15s %15s %15s %d %x:%x:%llu", kind, mode, access, &pid,
                   &major, &minor, &inode) != 7)
            continue;
        if (std::string(kind) == "FLOCK" && inode == file.st_ino && major == major(file.st_dev) &&
            minor == minor(file.st_dev))
            return pid;
    }
    return 0;
}

// True once nobody holds the host lock (the host closes it as it ends, and its
// descriptors close when it dies).
bool LockFree(int fd)
{
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return false;
    flock(fd, LOCK_UN);
    return true;
}

// What the process keeps of the folders in force: this thread's host connection and the
// open hives. Both go as a session starts and as it ends, so no call reaches the state of
// another session.
void ForgetCachedState()
{
    host::DisconnectFromHost();
    platform::Hive::CloseProcessHives();
}

}  // namespace

namespace {

// The drives' FUSE mount of a host that was killed stays behind it; the folder could not
// be removed while it does.
void RemoveDrivesMount(const std::string& folder)
{
    if (umount2(folder.c_str(), MNT_DETACH) == 0 || errno != EPERM)
        return;  // removed, or none was there
    pid_t child = fork();
    if (child == 0) {
        execlp("fusermount3", "fusermount3", "-u", "-z", "-q", folder.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    if (child > 0)
        waitpid(child, nullptr, 0);
}

}  // namespace

bool StopSessionHost(const std::string& runtimeFolder)
{
    host::DisconnectFromHost();
    int fd = open((runtimeFolder + "/host.lock").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;  // no host ever served this folder
    auto deadline = std::chrono::steady_clock::now() + kHostEndWait;
    bool ended = LockFree(fd);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        struct stat info;
        pid_t holder = fstat(fd, &info) == 0 ? FlockHolder(info) : 0;
        if (holder > 0 && holder != getpid())
            kill(holder, SIGKILL);
        // A host still starting has no lock yet, a killed one frees it as it dies.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ended = LockFree(fd);
    }
    close(fd);
    if (!ended)
        fprintf(stderr, "test session: the host of %s did not end\n", runtimeFolder.c_str());
    else
        RemoveDrivesMount(runtimeFolder + "/drives");
    return ended;
}

TestSession::TestSession()
    : prefix_(MakeTemporaryFolder("prefix")), runtime_(MakeTemporaryFolder("run")),
      previousPrefix_(Variable("QUILLON_PREFIX")), previousRuntime_(Variable("QUILLON_RUNTIME_DIR"))
{
    ForgetCachedState();
    setenv("QUILLON_PREFIX", prefix_.c_str(), 1);
    setenv("QUILLON_RUNTIME_DIR", runtime_.c_str(), 1);
}

bool TestSession::End()
{
    if (ended_)
        return true;
    ended_ = true;
    bool hostEnded = StopSessionHost(runtime_);
    ForgetCachedState();
    Restore("QUILLON_PREFIX", previousPrefix_);
    Restore("QUILLON_RUNTIME_DIR", previousRuntime_);
    RemoveTree(prefix_);
    RemoveTree(runtime_);
    return hostEnded;
}

void ShareSessionAcrossSuite()
{
    g_suiteShares = true;
}

bool SuiteSharesSession()
{
    return g_suiteShares;
}

void EndSuiteSharing()
{
    g_suiteShares = false;
}

}  // namespace testing_support
