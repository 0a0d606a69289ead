// The watch before sleeping, decided once from the number of processors online.
#include "ntdll/SpinWait.h"

#include <unistd.h>

namespace platform {

std::chrono::nanoseconds SpinBeforeSleep()
{
    static const std::chrono::nanoseconds spin =
        sysconf(_SC_NPROCESSORS_ONLN) >= 4 ? std::chrono::microseconds(1500) : std::chrono::nanoseconds(0);
    return spin;
}

} // namespace platform
