// The raw file system of a device without a recognised file system: it mounts on the
// first open and answers volume locking and dismounting as Windows' raw file system
// does. A lock is granted only to the volume's one open handle and keeps other opens
// out; a dismount cuts the other handles off; the lock ends with unlock or with the
// locking handle. Every other request passes to the device. Holders of a volume outside
// the platform (the loop devices Linux has on the drives' files) are asked to let go
// before a lock is judged.
#pragma once

#include "platform/host/IoService.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace host {

// What a lock asks of the volume's holders outside the platform. release is called with
// the device's name before a lock of its volume that other handles keep out is judged,
// and answers whether it let go of some (the lock then waits a moment for their handles
// to close); refused is called when that lock was refused all the same.
struct VolumeHolders {
    std::function<bool(const std::string& device)> release;
    std::function<void(const std::string& device)> refused;
};

// Wraps an opener so that each device's handles share one raw volume.
Opener RawVolumeOpener(Opener deviceOpener, VolumeHolders holders = {});

}  // namespace host
