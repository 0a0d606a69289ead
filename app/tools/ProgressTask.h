// What the progress dialog does apart from its window: the operation kind and path,
// the running and cancel flags shared with the worker, the meter, the worker's body,
// the reaction to each progress event with the 100 ms throttle, the cancel request,
// and the texts the dialog pushes to its controls. The dialog and quillonctl's
// progress line both drive it.
#pragma once

#include "app/core/ErrorMessage.h"
#include "app/core/ProgressSink.h"
#include "app/core/UserPrompt.h"
#include "app/tools/ProgressMeter.h"

#include <atomic>
#include <string>

#define OPERATION_SHRINK 1

#define PROGRESS_UPDATE_INTERVAL 100  // ms between two updates of the figures

struct ProgressReaction {
    bool pushTexts = false;  // the texts, title and bar position changed
    bool endDialog = false;
    INT_PTR result = 0;  // with endDialog: IDOK, IDCANCEL or -1
};

class ProgressTask {
public:
    // Before the worker starts; path stays the caller's and must outlive the run.
    void SetOperation(int kind, const char* path);

    // The worker thread's body: waits 100 ms, runs the operation, clears the running
    // flag, then posts PROGRESS_COMPLETED or PROGRESS_FAILED.
    void RunWorker(IUserPrompt& prompt, IProgressSink& sink);

    // Interface thread: one WM_OPERATION_PROGRESS, at tick count now.
    ProgressReaction OnProgress(WPARAM event, DWORD now);

    // Interface thread: Cancel, Esc or the close box. Posts PROGRESS_FINISHING; true
    // when the worker has finished and the dialog closes now with IDCANCEL, false when
    // the worker was asked to stop and the dialog waits for its last event.
    bool RequestCancel(IProgressSink& sink);

    bool Running() const { return running_.load(std::memory_order_acquire) != 0; }
    bool CancelRequested() const { return cancel_.load(std::memory_order_relaxed) != 0; }
    const ErrorMessage& Error() const { return error_; }
    ProgressMeter& Meter() { return meter_; }

    const std::string& Title() const { return title_; }
    const std::string& DoneText() const { return doneText_; }
    const std::string& RateText() const { return rateText_; }
    const std::string& ActionText() const { return actionText_; }
    const std::string& TimeText() const { return timeText_; }
    int BarPosition() const { return barPosition_; }

private:
    int RunOperation(IUserPrompt& prompt, IProgressSink& sink);
    void Update(DWORD now);

    int kind_ = 0;
    const char* path_ = "";
    std::atomic<LONG> running_{1};  // written by the worker, read by the cancel request
    std::atomic<LONG> cancel_{0};   // written by the interface thread, read by the worker
    ProgressMeter meter_;
    ErrorMessage error_;  // written by the worker before its last event

    // The interface thread's alone.
    std::string title_;
    std::string doneText_;
    std::string rateText_;
    std::string actionText_;
    std::string timeText_;
    int barPosition_ = 0;
};
