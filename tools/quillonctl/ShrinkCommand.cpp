// quillonctl shrink PATH: shrinks as the shrink dialog does. The main thread plays the
// progress dialog: it starts the worker, handles its events (the progress line on a
// terminal, throttled as the dialog's updates are) and turns Ctrl-C into the cancel
// request. Status 0 after a shrink, 130 after a cancel, 1 after a failure.
#include "app/tools/ProgressTask.h"
#include "tools/quillonctl/Commands.h"
#include "tools/quillonctl/ConsolePrompt.h"
#include "tools/quillonctl/PathArgument.h"
#include "tools/quillonctl/ProgressEventQueue.h"
#include "tools/quillonctl/ProgressLine.h"

#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

const char kUsage[] = "shrink PATH";
constexpr int kPollMs = 20;  // how soon a Ctrl-C is seen

volatile sig_atomic_t interrupted = 0;

void OnInterrupt(int)
{
    interrupted = 1;
}

// Ctrl-C sets the flag for the main loop while the command runs.
class InterruptGuard {
public:
    InterruptGuard()
    {
        struct sigaction action = {};
        action.sa_handler = OnInterrupt;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previous_);
    }
    ~InterruptGuard() { sigaction(SIGINT, &previous_, nullptr); }

private:
    struct sigaction previous_;
};

int ExitStatusOf(INT_PTR result)
{
    if (result == IDOK)
        return kExitSuccess;
    return result == IDCANCEL ? kExitCancelled : kExitFailed;
}

// The progress dialog's modal run: events until the worker's last one, or a cancel
// after the worker has finished.
INT_PTR RunProgress(ProgressTask& task, ProgressEventQueue& events, ProgressLine& line)
{
    bool cancelRequested = false;
    for (;;) {
        if (interrupted && !cancelRequested) {
            cancelRequested = true;
            if (task.RequestCancel(events))
                return IDCANCEL;
        }
        UINT event = 0;
        if (!events.Next(&event, kPollMs))
            continue;
        ProgressReaction reaction = task.OnProgress(event, GetTickCount());
        if (reaction.pushTexts)
            line.Draw(task);
        if (reaction.endDialog)
            return reaction.result;
    }
}

}  // namespace

int RunShrink(int argc, char** argv)
{
    if (argc != 1 || !*argv[0] || strncmp(argv[0], "--", 2) == 0)
        return Usage(kUsage);
    std::string path;
    if (!ImagePathArgument(argv[0], &path))
        return kExitFailed;

    InterruptGuard interruptGuard;
    ConsolePrompt console;
    ProgressLine line(console, isatty(STDERR_FILENO));
    ProgressEventQueue events;
    ProgressTask task;
    task.SetOperation(OPERATION_SHRINK, path.c_str());
    std::thread worker([&] { task.RunWorker(line, events); });
    INT_PTR result = RunProgress(task, events, line);
    worker.join();
    line.Clear();
    return ExitStatusOf(result);
}
