// Streaming stores for large copies, with a plain memcpy for small ones and where the
// processor has no SSE2.
#include "platform/ntdll/StreamingCopy.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

void StreamingCopy(void* destination, const void* source, size_t length)
{
#if defined(__SSE2__)
    if (length < kStreamingCopyThreshold) {
        memcpy(destination, source, length);
        return;
    }
    auto* to = static_cast<uint8_t*>(destination);
    auto* from = static_cast<const uint8_t*>(source);
    // Streaming stores need a 16-byte aligned destination; the bytes before it go plainly.
    size_t head = (16 - (reinterpret_cast<uintptr_t>(to) & 15)) & 15;
    memcpy(to, from, head);
    to += head;
    from += head;
    length -= head;
    for (size_t lines = length / 64; lines; --lines, to += 64, from += 64) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(to), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + 48), d);
    }
    // Streaming stores are weakly ordered: fence them before anyone is told the copy is done.
    _mm_sfence();
    memcpy(to, from, length % 64);
#else
    memcpy(destination, source, length);
#endif
}

}  // namespace platform
