// A small tmpfs of a test's own, mounted in a folder below the test's temporary folder,
// that the test can fill to the last byte and empty again: a real file system with no
// free space. Mounting needs root (CAP_SYS_ADMIN); where it is refused, Mounted() is
// false and Error() says why, so the test can skip.
#pragma once

#include <string>

namespace testing_support {

class FillableVolume {
public:
    explicit FillableVolume(const std::string& folder, const char* size = "1m");
    ~FillableVolume();
    FillableVolume(const FillableVolume&) = delete;
    FillableVolume& operator=(const FillableVolume&) = delete;

    bool Mounted() const { return mounted_; }
    int Error() const { return error_; }  // errno of the refused mount
    // True when the mount was refused for want of privilege, not for a fault.
    bool NotPermitted() const;
    const std::string& Path() const { return path_; }

    // Writes a filler file until the volume refuses another byte; true when it is full.
    bool Fill();
    // Removes the filler again.
    void Empty();

private:
    std::string Filler() const { return path_ + "/filler"; }

    std::string path_;
    bool mounted_ = false;
    int error_ = 0;
};

}  // namespace testing_support
