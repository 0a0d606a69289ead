// A real exFAT file system for tests of volumes without sparse files (exFAT keeps no
// holes, as FAT does not): an image made by mkfs.exfat on a loop device, mounted with
// the exFAT FUSE driver in a folder of its own and taken down at the end. Where the
// tools, loop devices or FUSE are missing (or the test is not root), Mounted() is false
// and the test skips.
#pragma once

#include <string>

namespace testing_support {

class ExFatVolume {
public:
    // Makes and mounts a volume of sizeMiB below folder.
    explicit ExFatVolume(const std::string& folder, int sizeMiB = 64);
    ~ExFatVolume();
    ExFatVolume(const ExFatVolume&) = delete;
    ExFatVolume& operator=(const ExFatVolume&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& MountPoint() const { return mountPoint_; }
    std::string File(const std::string& name) const { return mountPoint_ + "/" + name; }

private:
    std::string image_;
    std::string mountPoint_;
    std::string loopDevice_;
    bool mounted_ = false;
};

}  // namespace testing_support
