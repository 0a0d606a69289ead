// Helpers for tests that talk to a real session host process: its pid from a handshake,
// raw connections to its socket, what /proc tells of it (alive, descriptors, CPU, mount
// points), quillonctl run with a time limit, and test data.
#pragma once

#include "platform/host/Protocol.h"
#include "tests/support/TestSupport.h"

#include <ntstatus.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>
#include <sys/types.h>

namespace host_testing {

// quillonctl (QUILLONCTL_PATH of the test program) with these arguments, killed when it
// takes far longer than any step does.
testing_support::ProcessResult Ctl(std::vector<std::string> arguments);
// Whether folder is a mount point of this process's namespace.
bool IsMountPoint(const std::string& folder);
// size pseudo-random bytes, the same for the same seed.
std::string Pattern(size_t size, unsigned seed);

// The host's pid from a handshake (the host started first when none runs), or -1 when the
// exchange failed; transport gets the exchange's own status.
pid_t Hello(NTSTATUS* transport = nullptr);

// Alive and not a zombie waiting for a reaper.
bool ProcessAlive(pid_t pid);

// How many descriptors the process holds open.
int OpenDescriptors(pid_t pid);
// The process's count once it equals expected, or its last count after two seconds: the
// host closes what a message brought on its connection thread, which may still be at it
// when the reply has been read.
int OpenDescriptorsSettlingAt(pid_t pid, int expected);
// The highest descriptor number the process holds open, or -1.
int HighestDescriptor(pid_t pid);
// The CPU time (user and system) the process has used, in clock ticks.
long long CpuTicks(pid_t pid);

// A new connection to the host's socket, or -1.
int RawConnect(const std::string& path);
int RawConnect();

// Sends a header, its payload and the descriptors along, in one piece; the second form
// with a well-formed header of the given type.
bool SendCarrying(int socket, const host::MessageHeader& header, const host::Buffer& payload,
                  const std::vector<int>& descriptors);
bool SendCarrying(int socket, uint16_t type, const host::Buffer& payload,
                  const std::vector<int>& descriptors);

// Polls predicate every 20 ms until it holds or the time is up; its last answer.
template <typename Predicate> bool WaitFor(Predicate predicate, int milliseconds)
{
    for (int waited = 0; waited < milliseconds; waited += 20) {
        if (predicate())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return predicate();
}

}  // namespace host_testing
