// The fillable tmpfs fixture: mount(2) with a size limit, a filler written in shrinking
// chunks until ENOSPC, and a lazy unmount at the end.
#include "tests/support/FillableVolume.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testing_support {

FillableVolume::FillableVolume(const std::string& folder, const char* size)
    : path_(folder + "/volume")
{
    mkdir(path_.c_str(), 0700);
    std::string options = std::string("size=") + size + ",mode=0700";
    if (mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
        mounted_ = true;
    else
        error_ = errno;
}

FillableVolume::~FillableVolume()
{
    if (mounted_)
        umount2(path_.c_str(), MNT_DETACH);
}

bool FillableVolume::NotPermitted() const
{
    return !mounted_ && (error_ == EPERM || error_ == EACCES);
}

bool FillableVolume::Fill()
{
    int fd = open(Filler().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    static const char zeros[65536] = {};
    int lastError = 0;
    for (size_t chunk : {sizeof(zeros), size_t(4096), size_t(1)}) {
        while (write(fd, zeros, chunk) == static_cast<ssize_t>(chunk)) {
        }
        lastError = errno;
    }
    close(fd);
    struct statvfs info;
    return lastError == ENOSPC && statvfs(path_.c_str(), &info) == 0 && info.f_bavail == 0;
}

void FillableVolume::Empty()
{
    unlink(Filler().c_str());
}

}  // namespace testing_support
