// The event protocol between a worker and its progress dialog. The time of the last
// update is one value for the whole process, touched only by interface threads.
#include "app/tools/ProgressTask.h"

#include "app/tools/ShrinkOperation.h"
#include "app/tools/SizeFormat.h"

namespace {

DWORD lastUpdateTick = 0;  // interface threads only

}  // namespace

void ProgressTask::SetOperation(int kind, const char* path)
{
    kind_ = kind;
    path_ = path ? path : "";
}

int ProgressTask::RunOperation(IUserPrompt& prompt, IProgressSink& sink)
{
    switch (kind_) {
    case OPERATION_SHRINK: return ShrinkOperation(error_, prompt, meter_, sink, cancel_).Run(path_);
    default: return -1;
    }
}

void ProgressTask::RunWorker(IUserPrompt& prompt, IProgressSink& sink)
{
    Sleep(100);  // the dialog is on screen by then
    int result = RunOperation(prompt, sink);
    running_.store(0, std::memory_order_release);
    sink.PostProgress(result == 0 ? PROGRESS_COMPLETED : PROGRESS_FAILED);
}

void ProgressTask::Update(DWORD now)
{
    lastUpdateTick = now;
    ProgressFigures figures = meter_.Figures(now);
    barPosition_ = static_cast<int>(figures.percent);
    title_ = "Progress [" + FormatPercent(figures.percent) + "]";
    doneText_ = figures.doneText;
    rateText_ = figures.rateText;
    timeText_ = figures.timeText;
    if (kind_ == OPERATION_SHRINK)
        actionText_ = std::string("Shrinking file ") + path_;
}

ProgressReaction ProgressTask::OnProgress(WPARAM event, DWORD now)
{
    ProgressReaction reaction;
    switch (event) {
    case PROGRESS_STARTED:
        actionText_ = "Preparing...";
        reaction.pushTexts = true;
        break;
    case PROGRESS_ADVANCED:
        // Compared as a difference, so the wrap of the tick count never stops updates.
        if (now - lastUpdateTick >= PROGRESS_UPDATE_INTERVAL) {
            Update(now);
            reaction.pushTexts = true;
        }
        break;
    case PROGRESS_FINISHING:
        Update(now);
        actionText_ = "Finishing...";
        reaction.pushTexts = true;
        break;
    case PROGRESS_COMPLETED:
        reaction.endDialog = true;
        reaction.result = CancelRequested() ? IDCANCEL : IDOK;
        break;
    case PROGRESS_FAILED:
        reaction.endDialog = true;
        reaction.result = -1;
        break;
    default: break;
    }
    return reaction;
}

bool ProgressTask::RequestCancel(IProgressSink& sink)
{
    sink.PostProgress(PROGRESS_FINISHING);
    if (Running()) {
        cancel_.store(1, std::memory_order_relaxed);
        return false;
    }
    return true;
}
