// The raw file system of a device without a recognised file system: it mounts on the
// first open and answers volume locking and dismounting as Windows' raw file system
// does. A lock is granted only to the volume's one open handle and keeps other opens
// out; a dismount cuts the other handles off; the lock ends with unlock or with the
// locking handle. Every other request passes to the device.
#pragma once

#include "platform/host/IoService.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace host {

// Wraps an opener so that each device's handles share one raw volume.
Opener RawVolumeOpener(Opener deviceOpener);

}  // namespace host
