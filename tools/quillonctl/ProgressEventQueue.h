// The progress events of a worker, queued for the command's main thread, which plays
// the progress dialog's interface thread.
#pragma once

#include "app/core/ProgressSink.h"

#include <condition_variable>
#include <deque>
#include <mutex>

class ProgressEventQueue : public IProgressSink {
public:
    void PostProgress(UINT event) override;

    // The next event, waiting at most timeoutMs; false when none came.
    bool Next(UINT* event, int timeoutMs);

private:
    std::mutex lock_;
    std::condition_variable posted_;  // signalled with lock_ held after each post
    std::deque<UINT> events_;         // guarded by lock_
};
