// The zero-run rule of the shrink: every run of zero bytes of 512 bytes or more that a
// non-zero byte ends is handed on as a range to zero; a run crosses block boundaries
// freely, and the run still open at the end of the file is handed on whatever its
// length. The result is exactly that of examining each byte in turn; the blocks are
// examined a word at a time and data is passed over in 256-byte steps.
#pragma once

#include <windows.h>

class IZeroRangeSink {
public:
    virtual ~IZeroRangeSink() = default;
    // Zeroes [start, end); false stops the scan.
    virtual bool ZeroRange(ULONGLONG start, ULONGLONG end) = 0;
};

class ZeroRunScanner {
public:
    static constexpr ULONGLONG kNoRun = ~0ULL;
    static constexpr ULONGLONG kMinimumRun = 512;

    explicit ZeroRunScanner(IZeroRangeSink& sink) : sink_(sink) {}

    // Examines the block that starts at file offset; false when the sink failed.
    bool ScanBlock(const BYTE* block, SIZE_T length, ULONGLONG offset);
    // The end of the file at offset: the open run, of any length, is zeroed.
    bool FinishAt(ULONGLONG offset);

    // The start of the zero run still open, or kNoRun.
    ULONGLONG OpenRunStart() const { return runStart_; }

private:
    bool CloseRun(ULONGLONG end);

    IZeroRangeSink& sink_;
    ULONGLONG runStart_ = kNoRun;
};
