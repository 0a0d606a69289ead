// A locked queue of progress events.
#include "tools/quillonctl/ProgressEventQueue.h"

#include <chrono>

void ProgressEventQueue::PostProgress(UINT event)
{
    std::lock_guard<std::mutex> guard(lock_);
    events_.push_back(event);
    posted_.notify_one();
}

bool ProgressEventQueue::Next(UINT* event, int timeoutMs)
{
    std::unique_lock<std::mutex> guard(lock_);
    if (!posted_.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                          [this] { return !events_.empty(); }))
        return false;
    *event = events_.front();
    events_.pop_front();
    return true;
}
