// Word-wise zero-run search. A run of 512 zero bytes or more always holds a whole
// 256-byte chunk of the block (chunks counted from the block's start), so outside a
// run only chunks are tested; a chunk that is all zero is widened backwards to the
// run's true start and forwards to its first non-zero byte. Zeros at the block's end
// that no chunk covered are found by a backward walk, so the state carried to the next
// block is the byte-wise one.
#include "app/tools/ZeroRunScanner.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ZERO_SCAN_SSE2 1
#endif

static_assert(std::endian::native == std::endian::little,
              "byte positions assume little-endian words");

namespace {

constexpr SIZE_T kChunk = 256;
constexpr SIZE_T kWord = sizeof(uint64_t);
constexpr SIZE_T kStride = 8 * kWord;

inline uint64_t LoadWord(const BYTE* p)
{
    uint64_t word;
    memcpy(&word, p, sizeof(word));
    return word;
}

inline SIZE_T FirstNonZeroByteOf(uint64_t word)
{
    return static_cast<SIZE_T>(std::countr_zero(word)) / 8;
}

// True when the 64 bytes at p are all zero.
inline bool IsZeroStride(const BYTE* p)
{
#ifdef ZERO_SCAN_SSE2
    const __m128i* v = reinterpret_cast<const __m128i*>(p);
    __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                               _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
#else
    return (LoadWord(p) | LoadWord(p + 8) | LoadWord(p + 16) | LoadWord(p + 24) | LoadWord(p + 32) |
            LoadWord(p + 40) | LoadWord(p + 48) | LoadWord(p + 56)) == 0;
#endif
}

// The position of the first non-zero byte in [from, length), or length.
SIZE_T FindNonZero(const BYTE* block, SIZE_T from, SIZE_T length)
{
    SIZE_T i = from;
    while (i + 2 * kStride <= length && IsZeroStride(block + i) &&
           IsZeroStride(block + i + kStride))
        i += 2 * kStride;
    while (i + kStride <= length && IsZeroStride(block + i))
        i += kStride;
    while (i + kWord <= length) {
        uint64_t word = LoadWord(block + i);
        if (word)
            return i + FirstNonZeroByteOf(word);
        i += kWord;
    }
    while (i < length && block[i] == 0)
        ++i;
    return i;
}

bool IsZeroChunk(const BYTE* p)
{
    for (SIZE_T i = 0; i < kChunk; i += kStride)
        if (!IsZeroStride(p + i))
            return false;
    return true;
}

// The start of the first all-zero chunk at or after from, or length.
SIZE_T FindZeroChunk(const BYTE* block, SIZE_T from, SIZE_T length)
{
    for (SIZE_T c = (from + kChunk - 1) / kChunk * kChunk; c + kChunk <= length; c += kChunk) {
        // Data rarely opens with a zero word: most chunks are passed after one load.
        if (LoadWord(block + c) == 0 && IsZeroChunk(block + c))
            return c;
    }
    return length;
}

}  // namespace

bool ZeroRunScanner::CloseRun(ULONGLONG end)
{
    ULONGLONG start = runStart_;
    runStart_ = kNoRun;
    return end - start < kMinimumRun || sink_.ZeroRange(start, end);
}

bool ZeroRunScanner::ScanBlock(const BYTE* block, SIZE_T length, ULONGLONG offset)
{
    // Here and after each closed run, block[i] is non-zero or i is 0.
    SIZE_T i = 0;
    if (runStart_ != kNoRun) {
        SIZE_T end = FindNonZero(block, 0, length);
        if (end == length)
            return true;
        if (!CloseRun(offset + end))
            return false;
        i = end;
    }
    for (;;) {
        SIZE_T chunk = FindZeroChunk(block, i, length);
        if (chunk == length)
            break;
        SIZE_T start = chunk;
        while (start > i && block[start - 1] == 0)
            --start;
        runStart_ = offset + start;
        SIZE_T end = FindNonZero(block, chunk + kChunk, length);
        if (end == length)
            return true;
        if (!CloseRun(offset + end))
            return false;
        i = end;
    }
    SIZE_T tail = length;
    while (tail > i && block[tail - 1] == 0)
        --tail;
    if (tail < length)
        runStart_ = offset + tail;
    return true;
}

bool ZeroRunScanner::FinishAt(ULONGLONG offset)
{
    if (runStart_ == kNoRun)
        return true;
    ULONGLONG start = runStart_;
    runStart_ = kNoRun;
    return sink_.ZeroRange(start, offset);
}
