// How long a thread about to sleep for an answer first watches for it.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

// Waking a sleeping thread costs tens of microseconds on a virtual machine, often more
// than the answer takes (a request the disk serves in a millisecond), so a waiting thread
// may watch for that long first. Only with four or more processors to run on: with
// fewer, the watcher would hold up the very thread it waits for. QUILLON_SPIN_US sets it
// (in microseconds, up to 100000; 0 sleeps at once).
std::chrono::nanoseconds SpinBeforeSleep();

// What one thread's waits of one kind have taken, and so how long its next one watches.
// Watching pays only when the answer usually comes within the watch: a peer gone idle,
// or processors so busy that the thread that answers cannot run while this one watches,
// make waits long, and then the thread sleeps at once until waits are short again.
// Watches until ready() holds or the watch runs out; true when it held. The processor is
// told it is waiting, which spares the sibling thread of its core.
template <typename Ready> bool WatchFor(std::chrono::nanoseconds watch, Ready ready)
{
    auto until = std::chrono::steady_clock::now() + watch;
    for (;;) {
        if (ready())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

class WaitHistory {
public:
    // How long the next wait watches before it sleeps: limit, or nothing.
    std::chrono::nanoseconds Watch(std::chrono::nanoseconds limit) const;
    std::chrono::nanoseconds Watch() const { return Watch(SpinBeforeSleep()); }
    // Records how long a wait took, watched or slept, from its start to its answer.
    void Record(std::chrono::nanoseconds waited);

private:
    int64_t typicalNs_ = 0;  // a running average, recent waits weighing most
};

}  // namespace platform
