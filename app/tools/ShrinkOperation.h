// The shrink operation run by the progress dialog's worker: marks the image file
// sparse and hands every run of 512 or more zero bytes back to the file system as a
// zeroed range, without changing a byte of the contents; reports the space on disk
// before and after. Messages go through the prompt before Run returns.
#pragma once

#include "app/core/OperationPrompt.h"
#include "app/core/ProgressSink.h"
#include "app/tools/ProgressMeter.h"

#include <atomic>

#define SHRINK_BLOCK_SIZE 1048576

// Run results: 0 (also after a cancel) or the failure, whose message has been shown.
#define SHRINK_OK 0
#define SHRINK_SIZE_ON_DISK_FAILED (-1)
#define SHRINK_OPEN_FAILED (-2)
#define SHRINK_FILE_SIZE_FAILED (-3)
#define SHRINK_SPARSE_FAILED (-4)
#define SHRINK_NO_MEMORY (-5)
#define SHRINK_READ_FAILED (-6)
#define SHRINK_ZERO_FAILED (-7)
#define SHRINK_SIZE_CHANGED (-8)  // the file grew or shrank while it was examined

class ShrinkOperation : private OperationPrompt {
public:
    ShrinkOperation(ErrorMessage& error, IUserPrompt& prompt, ProgressMeter& meter,
                    IProgressSink& sink, const std::atomic<LONG>& cancel)
        : OperationPrompt(error, prompt), meter_(meter), sink_(sink), cancel_(cancel)
    {
    }

    int Run(const char* path);

private:
    class ZeroRangeOnFile;

    int ScanFile(const char* path, HANDLE file, ULONGLONG fileSize, BYTE* block);
    // Every failure of the shrink releases what is open (file, block; either may be
    // absent) between composing its message and showing it.
    int Fail(int result, DWORD code, const char* format, const char* path, HANDLE file,
             BYTE* block);

    ProgressMeter& meter_;
    IProgressSink& sink_;
    const std::atomic<LONG>& cancel_;
};
