// Share access by open-file-description locks: one lock byte per kind of access held
// and one per kind of access denied to others, all taken shared, and tested with a
// probe that reports any holder other than ourselves.
#include "platform/ntdll/ShareAccess.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>

namespace platform {
namespace {

// Far beyond the data of any file, so the locks never meet a program's own locks.
constexpr off_t kLockBase = (static_cast<off_t>(1) << 62);

enum Kind { kRead, kWrite, kDelete, kKinds };

constexpr off_t HasByte(int kind)
{
    return kLockBase + kind;
}
constexpr off_t DeniesByte(int kind)
{
    return kLockBase + kKinds + kind;
}

bool Wants(ACCESS_MASK access, int kind)
{
    switch (kind) {
    case kRead: return access & (FILE_READ_DATA | FILE_EXECUTE);
    case kWrite: return access & (FILE_WRITE_DATA | FILE_APPEND_DATA);
    default: return access & DELETE;
    }
}

bool Shares(ULONG shareAccess, int kind)
{
    static const ULONG bits[kKinds] = {FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE};
    return shareAccess & bits[kind];
}

bool LockByte(int fd, off_t at, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = at;
    lock.l_len = 1;
    while (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// True when an open file description other than fd's holds a lock on the byte.
bool HeldByOther(int fd, off_t at)
{
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = at;
    probe.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &probe) != 0)
        return false;
    return probe.l_type != F_UNLCK;
}

// A descriptor of the same file that may carry shared locks (needs read access).
int OpenLockDescriptor(int fd)
{
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) != O_WRONLY && !(flags & O_PATH))
        return fcntl(fd, F_DUPFD_CLOEXEC, 0);
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    return open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

}  // namespace

ShareLock::ShareLock(ShareLock&& other) noexcept : lockFd_(other.lockFd_)
{
    other.lockFd_ = -1;
}

ShareLock& ShareLock::operator=(ShareLock&& other) noexcept
{
    if (this != &other) {
        Release();
        lockFd_ = other.lockFd_;
        other.lockFd_ = -1;
    }
    return *this;
}

ShareLock::~ShareLock()
{
    Release();
}

void ShareLock::Release()
{
    if (lockFd_ >= 0)
        close(lockFd_);
    lockFd_ = -1;
}

NTSTATUS ShareLock::Acquire(int fd, ACCESS_MASK access, ULONG shareAccess)
{
    Release();
    bool participates = false;
    for (int kind = 0; kind < kKinds; ++kind)
        participates |= Wants(access, kind);
    if (!participates)
        return STATUS_SUCCESS;  // attribute-only opens neither conflict nor block

    // A descriptor of a file we may not read cannot carry shared locks; such an open
    // is not tracked (it also cannot be part of a reader/writer conflict we could see).
    int lockFd = OpenLockDescriptor(fd);
    if (lockFd < 0)
        return STATUS_SUCCESS;

    // Locks are taken before the probe, so of two racing conflicting opens at least one
    // sees the other; a loser retries after a short random pause, so a pure race does
    // not fail both.
    static thread_local std::minstd_rand random(static_cast<unsigned>(getpid()) ^
                                                static_cast<unsigned>(gettid()));
    for (int attempt = 0; attempt < 3; ++attempt) {
        for (int kind = 0; kind < kKinds; ++kind) {
            if (Wants(access, kind))
                LockByte(lockFd, HasByte(kind), F_RDLCK);
            if (!Shares(shareAccess, kind))
                LockByte(lockFd, DeniesByte(kind), F_RDLCK);
        }
        bool conflict = false;
        for (int kind = 0; kind < kKinds && !conflict; ++kind) {
            conflict = (Wants(access, kind) && HeldByOther(lockFd, DeniesByte(kind))) ||
                       (!Shares(shareAccess, kind) && HeldByOther(lockFd, HasByte(kind)));
        }
        if (!conflict) {
            lockFd_ = lockFd;
            return STATUS_SUCCESS;
        }
        for (int kind = 0; kind < kKinds; ++kind) {
            LockByte(lockFd, HasByte(kind), F_UNLCK);
            LockByte(lockFd, DeniesByte(kind), F_UNLCK);
        }
        usleep(500 + random() % 2000);
    }
    close(lockFd);
    return STATUS_SHARING_VIOLATION;
}

}  // namespace platform
