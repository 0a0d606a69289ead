// Test stand-ins for the user and the progress window: a prompt that records every
// message box and answers questions from a list, and a sink that records the progress
// events and can act on one (as another program or a cancel button would).
#pragma once

#include "app/core/ProgressSink.h"
#include "app/core/UserPrompt.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct ShownMessage {
    std::string text;
    UINT type;
};

class RecordingPrompt : public IUserPrompt {
public:
    explicit RecordingPrompt(std::deque<int> answers = {}) : answers_(std::move(answers)) {}

    int MessageBox(const char* text, UINT type) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        shown_.push_back({text, type});
        if ((type & MB_TYPEMASK) != MB_YESNO)
            return IDOK;
        if (answers_.empty()) {
            unexpectedQuestion_ = true;
            return IDNO;
        }
        int answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

    std::vector<ShownMessage> Shown()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return shown_;
    }
    bool UnexpectedQuestion()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return unexpectedQuestion_;
    }

private:
    std::mutex lock_;
    std::deque<int> answers_;        // guarded by lock_
    std::vector<ShownMessage> shown_;  // guarded by lock_
    bool unexpectedQuestion_ = false;  // guarded by lock_
};

class RecordingSink : public IProgressSink {
public:
    // Runs for each event after it is recorded, with the count of ADVANCED so far.
    std::function<void(UINT event, int advancedCount)> onEvent;

    void PostProgress(UINT event) override
    {
        int advanced;
        {
            std::lock_guard<std::mutex> guard(lock_);
            events_.push_back(event);
            advanced = static_cast<int>(std::count(events_.begin(), events_.end(), PROGRESS_ADVANCED));
        }
        if (onEvent)
            onEvent(event, advanced);
    }

    std::vector<UINT> Events()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return events_;
    }

private:
    std::mutex lock_;
    std::vector<UINT> events_;  // guarded by lock_
};
