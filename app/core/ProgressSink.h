// The progress events a worker posts to its progress window, and the interface
// through which it posts them (the progress dialog posts WM_OPERATION_PROGRESS to its
// window; quillonctl queues them for its progress line).
#pragma once

#include <windows.h>

#define WM_OPERATION_PROGRESS (WM_APP + 2)

// wParam of WM_OPERATION_PROGRESS.
#define PROGRESS_STARTED 0
#define PROGRESS_ADVANCED 1
#define PROGRESS_FINISHING 2
#define PROGRESS_COMPLETED 3
#define PROGRESS_FAILED 4

class IProgressSink {
public:
    virtual ~IProgressSink() = default;
    // Posts the event and returns at once; never waits for the window.
    virtual void PostProgress(UINT event) = 0;
};
