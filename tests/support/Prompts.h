// Test stand-ins for the user: a message box that records what it was shown and answers
// questions from a list, a partition chooser that records what it offered and answers as
// told, and a progress window that records the events posted to it.
#pragma once

#include "app/core/PartitionChooser.h"
#include "app/core/ProgressSink.h"
#include "app/core/UserPrompt.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

// A message box as the operation asked for it.
struct ShownMessage {
    std::string text;
    UINT type;  // MB_* buttons and icon
};

// Records every message box. One with only an OK button is answered IDOK; any other takes
// the next of the answers given, and when they have run out gets its refusing button
// (IDNO, IDCANCEL or IDABORT) and counts as an unexpected question. Messages may come
// from any thread (the workers of the operations show them too).
class RecordingPrompt : public IUserPrompt {
public:
    explicit RecordingPrompt(std::deque<int> answers = {}) : answers_(std::move(answers)) {}

    int MessageBox(const char* text, UINT type) override;

    std::vector<ShownMessage> Shown() const;
    // The texts alone, in order.
    std::vector<std::string> Texts() const;
    // Every text, a line each, for failure output.
    std::string All() const;
    void Clear();
    // True when a question came with no answer left for it.
    bool UnexpectedQuestion() const;

    // Runs as each message shows, before it is answered, so a test can check what holds
    // at that moment (say, that the image file is closed). Set it before the operation.
    std::function<void(const ShownMessage&)> onShow;

private:
    mutable std::mutex lock_;
    std::deque<int> answers_;          // guarded by lock_
    std::vector<ShownMessage> shown_;  // guarded by lock_
    bool unexpectedQuestion_ = false;  // guarded by lock_
};

// Records each time it is asked and the four entry texts it offered; answers the entry
// in answer, or cancels while answer is negative (as it is at first).
class RecordingChooser : public IPartitionChooser {
public:
    bool ChoosePartition(const std::string (&texts)[4], int* chosen) override;

    int answer = -1;
    int asked = 0;
    std::string offered[4];
};

// Records the progress events; onEvent runs for each after it is recorded (as another
// program or a cancel button would act), with the count of PROGRESS_ADVANCED so far.
class RecordingSink : public IProgressSink {
public:
    std::function<void(UINT event, int advancedCount)> onEvent;

    void PostProgress(UINT event) override;
    std::vector<UINT> Events() const;

private:
    mutable std::mutex lock_;
    std::vector<UINT> events_;  // guarded by lock_
};

}  // namespace testing_support
