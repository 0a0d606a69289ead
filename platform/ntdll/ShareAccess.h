// Windows share modes across every process of the platform. Each open that reads,
// writes or deletes holds shared byte-range locks (open file description locks, far
// beyond any data) that say what it does and what it refuses to share; a new open
// checks them before it proceeds. The kernel drops the locks when the descriptor is
// closed or its process dies, so no holder outlives its open.
#pragma once

#include <winternl.h>

namespace platform {

class ShareLock {
public:
    ShareLock() = default;
    ShareLock(const ShareLock&) = delete;
    ShareLock& operator=(const ShareLock&) = delete;
    ShareLock(ShareLock&& other) noexcept;
    ShareLock& operator=(ShareLock&& other) noexcept;
    ~ShareLock();

    // Takes the locks of an open with the given file access and share mode on fd (any
    // access mode). STATUS_SHARING_VIOLATION when another open conflicts.
    NTSTATUS Acquire(int fd, ACCESS_MASK access, ULONG shareAccess);
    void Release();

private:
    int lockFd_ = -1;  // descriptor the locks belong to (owned)
};

}  // namespace platform
