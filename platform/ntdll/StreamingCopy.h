// Copies of whole transfers (hundreds of KiB and up) whose destination is read next by
// another processor or by a device, not by the copying thread.
#pragma once

#include <cstddef>

namespace platform {

// Below this a plain memcpy is as fast and keeps the bytes cached for the copier.
constexpr size_t kStreamingCopyThreshold = 256u << 10;

// Copies length bytes, writing the destination around the caches once it is large enough.
// Regular stores would first pull every destination line into this processor's cache,
// taking it from whichever processor or device touched it last; streaming stores do not.
void StreamingCopy(void* destination, const void* source, size_t length);

}  // namespace platform
