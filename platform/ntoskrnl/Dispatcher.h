// Dispatcher objects of the stand-in (events and threads) share one lock; these are the
// calls other kernel modules use on them.
#pragma once

#include <ntddk.h>

namespace platform::kernel {

// Sets the object signalled for good (a thread that has ended).
void SignalObject(DISPATCHER_HEADER* header);
// Waits until the object is signalled; a synchronization event is reset by the wait.
NTSTATUS WaitForObject(DISPATCHER_HEADER* header, const LARGE_INTEGER* timeout);

}  // namespace platform::kernel
