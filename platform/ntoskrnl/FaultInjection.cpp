// The fault switches: one countdown per kind, armed by a test and consumed by the
// calls of that kind in any thread.
#include "platform/ntoskrnl/FaultInjection.h"

#include <atomic>

namespace platform::kernel {
namespace {

// -1: disarmed; n >= 0: n more calls succeed, then one fails.
std::atomic<long> gCountdown[static_cast<int>(Fault::Count)] = {-1, -1, -1, -1, -1, -1, -1};

}  // namespace

void InjectFault(Fault fault, unsigned skip)
{
    gCountdown[static_cast<int>(fault)].store(static_cast<long>(skip));
}

void ClearFaults()
{
    for (auto& countdown : gCountdown)
        countdown.store(-1);
}

bool ShouldFail(Fault fault)
{
    std::atomic<long>& countdown = gCountdown[static_cast<int>(fault)];
    long value = countdown.load();
    while (value >= 0) {
        if (countdown.compare_exchange_weak(value, value - 1))
            return value == 0;
    }
    return false;
}

}  // namespace platform::kernel
