// Kernel objects a thread can wait on (threads, events): one lock and one
// condition per object, the signalled test and what a satisfied wait takes from the
// object (a mutex's ownership, an auto-reset event's signal), and the calling thread's
// identifier.
#pragma once

#include "platform/kernel32/HandleTable.h"

#include <condition_variable>
#include <mutex>

namespace platform {

// The calling thread's identifier: a multiple of four, assigned on first use (or by
// CreateThread before the thread starts) and never reused in the process.
DWORD CurrentThreadIdentifier();
// Gives the calling thread an identifier chosen in advance; before any other use.
void AdoptThreadIdentifier(DWORD id);
DWORD NextThreadIdentifier();

class WaitableObject : public KernelObject {
public:
    // WAIT_OBJECT_0, WAIT_ABANDONED or WAIT_TIMEOUT; INFINITE waits without a limit.
    DWORD Wait(DWORD milliseconds) override;

protected:
    // Both are called with lock_ held, for the waiting thread.
    virtual bool IsSignaledFor(DWORD threadId) const = 0;
    // Takes what a satisfied wait takes; returns WAIT_OBJECT_0 or WAIT_ABANDONED.
    virtual DWORD Satisfy(DWORD threadId) = 0;

    // Callers change the state under lock_, then wake the waiters.
    std::mutex lock_;
    std::condition_variable changed_;
};

}  // namespace platform
