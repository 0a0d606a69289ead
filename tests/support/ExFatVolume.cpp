// exFAT volume fixture through mkfs.exfat, losetup and mount.exfat-fuse.
#include "tests/support/ExFatVolume.h"

#include "tests/support/TestSupport.h"

#include <cstdio>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace testing_support {
namespace {

constexpr long kFuseMagic = 0x65735546;

bool IsFuseMount(const std::string& folder)
{
    struct statfs info;
    return statfs(folder.c_str(), &info) == 0 && info.f_type == kFuseMagic;
}

std::string AttachLoopDevice(const std::string& image)
{
    std::string command = "losetup -f --show '" + image + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return std::string();
    char line[256] = "";
    if (!fgets(line, sizeof(line), pipe))
        line[0] = '\0';
    pclose(pipe);
    std::string device(line);
    while (!device.empty() && (device.back() == '\n' || device.back() == '\r'))
        device.pop_back();
    return device;
}

}  // namespace

ExFatVolume::ExFatVolume(const std::string& folder, int sizeMiB)
    : image_(folder + "/exfat.img"), mountPoint_(folder + "/exfat")
{
    if (geteuid() != 0 || !HaveProgram("mkfs.exfat") || !HaveProgram("mount.exfat-fuse") ||
        !HaveProgram("losetup") || access("/dev/fuse", R_OK | W_OK) != 0)
        return;
    mkdir(mountPoint_.c_str(), 0755);
    if (!Shell("truncate -s " + std::to_string(sizeMiB) + "M '" + image_ + "'") ||
        !Shell("mkfs.exfat '" + image_ + "' >/dev/null 2>&1"))
        return;
    loopDevice_ = AttachLoopDevice(image_);
    if (loopDevice_.empty())
        return;
    if (Shell("mount.exfat-fuse '" + loopDevice_ + "' '" + mountPoint_ + "' >/dev/null 2>&1"))
        mounted_ = IsFuseMount(mountPoint_);
}

ExFatVolume::~ExFatVolume()
{
    if (mounted_)
        Shell("umount '" + mountPoint_ + "' 2>/dev/null || umount -l '" + mountPoint_ + "'");
    if (!loopDevice_.empty())
        Shell("losetup -d '" + loopDevice_ + "' 2>/dev/null");
}

}  // namespace testing_support
