// The thread object of the stand-in: a dispatcher object signalled when the thread has
// ended, with its priority and the token it impersonates. System threads run their
// start routine on a Linux thread; any other thread that calls into the kernel gets a
// thread object on first use.
#pragma once

#include <ntddk.h>

#include <atomic>

struct _KTHREAD {
    DISPATCHER_HEADER Header;
    std::atomic<KPRIORITY> Priority{8};
    bool SystemThread = false;
    PACCESS_TOKEN ImpersonationToken = nullptr;  // touched only by the thread itself
    PKSTART_ROUTINE StartRoutine = nullptr;
    PVOID StartContext = nullptr;
};

namespace platform::kernel {

// The calling thread's object (created for a thread the kernel did not start).
PKTHREAD CurrentThread();

}  // namespace platform::kernel
