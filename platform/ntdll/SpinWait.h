// How long a thread about to sleep for an answer first watches for it.
#pragma once

#include <chrono>

namespace platform {

// Waking a sleeping thread costs tens of microseconds on a virtual machine, often more
// than the answer takes (a request the disk serves in a millisecond), so a waiting thread
// watches for that long first. Only with four or more processors: with fewer, the
// watcher would hold up the very thread it waits for. QUILLON_SPIN_US sets it (in
// microseconds, up to 100000; 0 sleeps at once).
std::chrono::nanoseconds SpinBeforeSleep();

} // namespace platform
