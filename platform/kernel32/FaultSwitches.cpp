// The fault switches: one countdown per kind, armed by a test and consumed by the calls
// of that kind in any thread, and the last error each kind's failure sets.
#include "platform/kernel32/FaultSwitches.h"

#include <atomic>
#include <iterator>

namespace platform::faults {
namespace {

constexpr int kKinds = static_cast<int>(Fault::Count);

// 0: disarmed; n > 0: the n-th call from now fails (static storage starts disarmed).
std::atomic<unsigned long> gCountdown[kKinds];

const DWORD kErrors[] = {
    ERROR_DISK_FULL,                  // WriteDiskFull
    ERROR_READ_FAULT,                 // ReadFault
    ERROR_SEEK,                       // Seek
    ERROR_DISK_FULL,                  // SetEndOfFile
    ERROR_INVALID_FUNCTION,           // SetSparse
    ERROR_IO_DEVICE,                  // SetZeroData
    ERROR_GEN_FAILURE,                // DriveControl
    ERROR_ACCESS_DENIED,              // DefineDosDevice
    ERROR_ACCESS_DENIED,              // OpenSCManager
    ERROR_ACCESS_DENIED,              // CreateService
    ERROR_ACCESS_DENIED,              // OpenService
    ERROR_SERVICE_DISABLED,           // StartService
    ERROR_INVALID_SERVICE_CONTROL,    // ControlService
    ERROR_SERVICE_MARKED_FOR_DELETE,  // DeleteService
    ERROR_ACCESS_DENIED,              // CreateFile
    ERROR_ACCESS_DENIED,              // MoveFile
    ERROR_SHARING_VIOLATION,          // DeleteFile
    ERROR_NOT_READY,                  // DiskFreeSpace
    ERROR_NOT_READY,                  // VolumeInfo
    ERROR_NOT_ENOUGH_MEMORY,          // ProgramMemory
    ERROR_NO_SYSTEM_RESOURCES,        // ProgramLimit
    ERROR_NOT_ENOUGH_MEMORY,          // MapView
};
static_assert(std::size(kErrors) == kKinds, "one last error per switch");

bool IsSwitch(Fault fault)
{
    int index = static_cast<int>(fault);
    return index >= 0 && index < kKinds;
}

}  // namespace

void InjectFault(Fault fault, unsigned skip)
{
    if (IsSwitch(fault))
        gCountdown[static_cast<int>(fault)].store(static_cast<unsigned long>(skip) + 1);
}

void ClearFaults()
{
    for (auto& countdown : gCountdown)
        countdown.store(0);
}

bool ShouldFail(Fault fault)
{
    if (!IsSwitch(fault))
        return false;
    std::atomic<unsigned long>& countdown = gCountdown[static_cast<int>(fault)];
    unsigned long value = countdown.load();
    while (value > 0) {
        if (countdown.compare_exchange_weak(value, value - 1))
            return value == 1;
    }
    return false;
}

bool FailCall(Fault fault)
{
    if (!ShouldFail(fault))
        return false;
    SetLastError(FaultError(fault));
    return true;
}

DWORD FaultError(Fault fault)
{
    return IsSwitch(fault) ? kErrors[static_cast<int>(fault)] : ERROR_SUCCESS;
}

}  // namespace platform::faults
