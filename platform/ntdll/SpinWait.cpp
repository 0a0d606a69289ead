// The watch before sleeping: from QUILLON_SPIN_US when set, otherwise from the number of
// processors this process may use, counted once; none while no processor is idle, and none for a
// thread whose recent waits took longer.
#include "platform/ntdll/SpinWait.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr auto kIdleCheckInterval = std::chrono::milliseconds(10);

long ProcessorsOnline()
{
    static const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    return processors;
}

// The processors this process may run on (fewer than are online under an affinity mask
// or in a container that pins it), counted once.
long ProcessorsUsable()
{
    static const long usable = [] {
        cpu_set_t set;
        return sched_getaffinity(0, sizeof(set), &set) == 0 ? static_cast<long>(CPU_COUNT(&set))
                                                            : ProcessorsOnline();
    }();
    return usable;
}

// The tasks that are running or ready to run, from /proc/loadavg ("0.52 0.58 0.59 3/467
// 1234"); -1 when it cannot be read.
long RunnableTasks()
{
    int fd = open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[128];
    ssize_t got = read(fd, text, sizeof(text) - 1);
    close(fd);
    if (got <= 0)
        return -1;
    text[got] = '\0';
    char* at = text;
    for (int field = 0; field < 3 && at; ++field) {
        at = strchr(at, ' ');
        if (at)
            ++at;
    }
    return at ? strtol(at, nullptr, 10) : -1;
}

// A watcher that takes the last idle processor holds up the thread it waits for (and
// every other) until the scheduler's next turn, far longer than a wake-up; so watching
// stops while the machine has no idle processor. Looked at every 10 ms at most.
bool IdleProcessorLikely()
{
    static std::atomic<int64_t> checkedAt{0};
    static std::atomic<bool> idle{true};
    int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
    int64_t last = checkedAt.load(std::memory_order_relaxed);
    if (now - last >= std::chrono::nanoseconds(kIdleCheckInterval).count() &&
        checkedAt.compare_exchange_strong(last, now, std::memory_order_relaxed)) {
        long runnable = RunnableTasks();
        idle.store(runnable < 0 || runnable < ProcessorsOnline(), std::memory_order_relaxed);
    }
    return idle.load(std::memory_order_relaxed);
}

}  // namespace

std::chrono::nanoseconds SpinBeforeSleep()
{
    constexpr unsigned long kLongestMicroseconds = 100000;
    std::chrono::nanoseconds limit =
        ProcessorsUsable() >= 4 ? std::chrono::microseconds(1500) : std::chrono::microseconds(0);
    // Read on every wait, so that a test can choose it for the host it starts.
    if (const char* chosen = getenv("QUILLON_SPIN_US"))
        limit =
            std::chrono::microseconds(std::min(strtoul(chosen, nullptr, 10), kLongestMicroseconds));
    if (limit.count() == 0 || !IdleProcessorLikely())
        return std::chrono::nanoseconds(0);
    return limit;
}

std::chrono::nanoseconds WaitHistory::Watch(std::chrono::nanoseconds limit) const
{
    // The whole watch while waits typically end within it (a watch cut to fit them would
    // miss their stragglers, each costing a wake-up); none once they typically do not.
    return typicalNs_ <= limit.count() ? limit : std::chrono::nanoseconds(0);
}

void WaitHistory::Record(std::chrono::nanoseconds waited)
{
    // A long wait (an idle stretch, a straggler) counts as twice the usual watch: enough
    // that a run of them stops the watch, little enough that one does not, and that the
    // first short waits after an idle stretch soon bring it back.
    constexpr int64_t kLongestSample = 3000000;  // 3 ms
    int64_t sample = std::min<int64_t>(waited.count(), kLongestSample);
    typicalNs_ += (sample - typicalNs_) / 4;
}

}  // namespace platform
