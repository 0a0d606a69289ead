// posix_spawn with the child set up as ProcessSpawn.h describes, waits on a child through
// a pidfd (a poll loop where the kernel has none), and the reaper threads.
#include "platform/kernel32/ProcessSpawn.h"

#include "platform/kernel32/FaultSwitches.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

// The file actions and attributes of one spawn, released however the spawn ends.
class SpawnSetup {
public:
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // Standard input from /dev/null, output to the pipe when given, nothing else of ours.
    int Prepare(const SpawnOptions& options, int outputPipe)
    {
        int rc = posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
        if (rc == 0 && outputPipe >= 0)
            rc = posix_spawn_file_actions_adddup2(&actions_, outputPipe, 1);
        if (rc == 0)
            rc = posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
        if (rc == 0 && !options.directory.empty())
            rc = posix_spawn_file_actions_addchdir_np(&actions_, options.directory.c_str());
        if (rc != 0)
            return rc;
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes_, &none);
        posix_spawnattr_setsigdefault(&attributes_, &all);
        return posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                          POSIX_SPAWN_SETSIGDEF);
    }

    const posix_spawn_file_actions_t* Actions() const { return &actions_; }
    const posix_spawnattr_t* Attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

std::vector<char*> ArgumentPointers(const std::vector<std::string>& argv)
{
    std::vector<char*> pointers;
    for (const std::string& argument : argv)
        pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

bool Reap(pid_t pid, int options, int* status)
{
    pid_t result;
    do {
        result = waitpid(pid, status, options);
    } while (result < 0 && errno == EINTR);
    return result == pid;
}

// Waits through a pidfd, which becomes readable when the child ends.
bool WaitWithPidfd(int pidfd, std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd entry{pidfd, POLLIN, 0};
        int ready = poll(&entry, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

bool WaitByPolling(pid_t pid, std::chrono::milliseconds limit, int* status)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!Reap(pid, WNOHANG, status)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void ReadUntilEnd(int fd, std::chrono::steady_clock::time_point deadline, std::string* output)
{
    char buffer[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        pollfd entry{fd, POLLIN, 0};
        int ready = poll(&entry, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return;
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        output->append(buffer, static_cast<size_t>(got));
    }
}

}  // namespace

int SpawnProgram(const std::string& program, const std::vector<std::string>& argv,
                 const SpawnOptions& options, SpawnedProcess* process)
{
    if (faults::ShouldFail(faults::Fault::ProgramMemory))
        return ENOMEM;
    if (faults::ShouldFail(faults::Fault::ProgramLimit))
        return EAGAIN;
    int pipeEnds[2] = {-1, -1};
    if (options.captureOutput && pipe2(pipeEnds, O_CLOEXEC) != 0)
        return errno;
    SpawnSetup setup;
    int rc = setup.Prepare(options, pipeEnds[1]);
    std::vector<char*> pointers = ArgumentPointers(argv);
    pid_t pid = -1;
    if (rc == 0) {
        rc = options.searchPath ? posix_spawnp(&pid, program.c_str(), setup.Actions(),
                                               setup.Attributes(), pointers.data(), environ)
                                : posix_spawn(&pid, program.c_str(), setup.Actions(),
                                              setup.Attributes(), pointers.data(), environ);
    }
    if (pipeEnds[1] >= 0)
        close(pipeEnds[1]);
    if (rc != 0) {
        if (pipeEnds[0] >= 0)
            close(pipeEnds[0]);
        return rc;
    }
    process->pid = pid;
    process->output = pipeEnds[0];
    return 0;
}

bool WaitForExit(pid_t pid, std::chrono::milliseconds limit, int* status)
{
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0)
        return WaitByPolling(pid, limit, status);
    bool ended = WaitWithPidfd(pidfd, limit);
    close(pidfd);
    return ended && Reap(pid, 0, status);
}

void ReapWhenDone(pid_t pid)
{
    try {
        std::thread([pid] {
            int status;
            Reap(pid, 0, &status);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child stays a zombie until this process ends.
    }
}

bool RunForOutput(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                  std::string* output)
{
    SpawnOptions options;
    options.searchPath = true;
    options.captureOutput = true;
    SpawnedProcess process;
    if (argv.empty() || SpawnProgram(argv[0], argv, options, &process) != 0)
        return false;
    auto deadline = std::chrono::steady_clock::now() + limit;
    ReadUntilEnd(process.output, deadline, output);
    close(process.output);
    int status = 0;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (!WaitForExit(process.pid, std::max(left, std::chrono::milliseconds(0)), &status)) {
        kill(process.pid, SIGKILL);
        Reap(process.pid, 0, &status);
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform
