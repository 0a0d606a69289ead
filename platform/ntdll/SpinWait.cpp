// The watch before sleeping: from QUILLON_SPIN_US when set, otherwise from the number of
// processors online, counted once.
#include "ntdll/SpinWait.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace platform {

std::chrono::nanoseconds SpinBeforeSleep()
{
    constexpr unsigned long kLongestMicroseconds = 100000;
    // Read on every wait, so that a test can choose it for the host it starts.
    if (const char* chosen = getenv("QUILLON_SPIN_US"))
        return std::chrono::microseconds(std::min(strtoul(chosen, nullptr, 10), kLongestMicroseconds));
    static const bool spare = sysconf(_SC_NPROCESSORS_ONLN) >= 4;
    return spare ? std::chrono::microseconds(1500) : std::chrono::microseconds(0);
}

} // namespace platform
